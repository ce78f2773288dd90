#pragma once

#include "document/KorvuDocument.h"
#include "playback/BlockNoteQueue.h"
#include "playback/LiveRecorder.h"
#include "playback/NoteHolds.h"
#include "playback/SlotTriggerKeys.h"
#include "processor/SettingParameters.h"
#include "sound/PreviewSynth.h"
#include "sound/SpaceEffect.h"
#include "transport/TransportFollower.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace Korvu
{

/**
    Korvu's audio processor: hosts one KorvuDocument (the progression, its
    settings and history) and plays its schedule as a sample-accurate MIDI
    loop through the preview synth, following the host's transport, the slot
    triggers and the live take.

    Threads: the document's edits come from the message thread, state saves
    and restores from any thread a host likes; processBlock runs on the audio
    thread. Playback state is shared with the audio thread under the
    document's state lock; what the window reads of it is atomic.
*/
class KorvuAudioProcessor : public juce::AudioProcessor,
                            private DocumentListener,
                            private juce::Timer
{
public:
    KorvuAudioProcessor();
    ~KorvuAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "Korvu"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 2.5; }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // Hosts and validators reject a program without a name.
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    /** The progression, its settings and its history; see KorvuDocument for its threads. */
    KorvuDocument& getDocument() noexcept { return document; }
    const KorvuDocument& getDocument() const noexcept { return document; }

    /** The host parameter of a setting, or nullptr when the setting is not one. */
    juce::RangedAudioParameter* getHostParameter (SettingId id) const noexcept { return hostParameters.find (id); }
    /** A user's gesture on a setting's control (a drag, a menu pick), reported to the host as one edit. */
    void beginSettingGesture (SettingId id) { hostParameters.beginGesture (id); }
    void endSettingGesture (SettingId id) { hostParameters.endGesture (id); }
    /** Renders what host parameter changes from other threads and a new host tempo need.
        Message thread; a timer calls it while a message loop runs. */
    void followHostChanges();

    //==============================================================================
    void setPlaying (bool shouldPlay);
    void triggerPlayFromSlot (int slot);
    void setLooping (bool shouldLoop) { looping.store (shouldLoop); }
    bool isPlaying() const noexcept { return playing.load(); }
    bool isLooping() const noexcept { return looping.load(); }

    void noteOnChordSlot (int slot);
    void noteOffChordSlot (bool shortTap);

    /** What the audio thread last played, for the window. */
    double getDisplayBeat() const noexcept { return displayBeat.load(); }
    int getHighlightedSlot() const noexcept { return highlightedSlot.load(); }
    int getPendingSlot() const noexcept { return pendingSlot.load(); }
    int getHeldSlot() const noexcept { return heldSlot.load(); }
    double getHeldSlotBeat() const noexcept { return heldSlotBeat.load(); }
    double getCpuLoad() const { return loadMeasurer.getLoadAsProportion(); }

    //==============================================================================
    /** Arms, disarms or finishes the live take; a take starts at once while something plays. */
    void toggleMidiRecording();
    LiveRecorder& getRecorder() noexcept { return recorder; }
    const LiveRecorder& getRecorder() const noexcept { return recorder; }
    /** Makes the harmony heard in the live take the progression (see KorvuDocument::adoptHeardProgression). */
    AnalysisProblem takeToProgression();

    //==============================================================================
    /** The longest time any operation has held the state lock, for the benchmarks. */
    double getLongestStateLockHoldMicroseconds() const noexcept { return stateMutex.getLongestHoldMicroseconds(); }
    void resetStateLockStatistics() noexcept { stateMutex.resetLongestHold(); }

private:
    /** The timing of one processBlock call. */
    struct BlockContext
    {
        int numSamples;
        double samplesPerBeat;  // beats convert to samples by multiplying with this, which stays
                                // exact for common tempos and rates where beats per sample is not
        double blockBeats;
        int firstSample = 0;  // where this part of the audio block starts
    };

    /** What one source (the phrase, a held slot, an audition) holds, per stem and pitch. */
    using StemHolds = NoteHolds<4>;

    //==============================================================================
    // What the document's changes ask of playback (DocumentListener).
    void scheduleReplacedLocked (bool flushSounding) override;
    void chordEditedLocked (std::vector<VoicedNote>& notes, int slot) override;
    void settingsChanged (std::uint32_t changedMask, bool toHost) override;
    /** Sync turned off: a host that drove playback lets go of it. */
    void releaseHostTransport();
    /** A host parameter moved: done at once on the message thread, else left to it. Any thread; never allocates. */
    void hostParameterChanged (SettingId id, double value);
    void timerCallback() override;
    static constexpr int kSettingsTimerMs = 15;  // host changes are heard within a block or two

    const SettingsStore& settings() const noexcept { return document.settings(); }

    //==============================================================================
    int samplesForBeats (const BlockContext& block, double beats) const noexcept;
    int channelFor (int stemLane) const noexcept;
    bool emitNoteOn (StemHolds& holds, int pitch, int velocity, int sample, StemType stem, bool takesOverHolder = false);
    void emitNoteOff (StemHolds& holds, int pitch, int sample, StemType stem);
    void releaseOutputNote (int stemLane, int pitch, int sample);
    void silence (StemHolds& holds, int sample);
    void silenceAll (int sample);
    void silencePhrase (int sample);
    void endCarriedNote (StemType stem, int pitch, int sample);
    void adoptStemChannels();
    void renderRange (BlockContext& block, double from, double to, double offsetBeats, StemHolds& holds);
    void catchUpPhraseLocked (double from, double to);
    void renderHeldSlotLocked (BlockContext& block);
    void renderAuditionLocked (BlockContext& block);
    /** Plays held slots and auditions, in parts split at the slot triggers that arrived with the block. */
    void playSlotsLocked (const BlockContext& block);
    void playSlotsBetweenLocked (const BlockContext& block, int from, int to);
    /** Moves the notes that play slots out of the incoming MIDI, into slotTriggerMidi. */
    void takeSlotTriggersLocked (juce::MidiBuffer& midi);
    void applySlotTriggerLocked (const juce::MidiMessage& message);
    void startSlotLocked (int slot, float velocityScale);
    void stopSlotLocked (bool shortTap);
    /** Renders length beats of the phrase from position, which lies offsetBeats after the block's first sample. */
    double renderPhraseLocked (BlockContext& block, double position, double length, double offsetBeats, bool hostRunning);
    double renderHostBlockLocked (BlockContext& block, const HostClockFollower::Block& clock);
    int findSlotAt (double beat) const noexcept;

    //==============================================================================
    SettingParameters hostParameters;
    std::atomic<double> hostTempoSeen { 0.0 };  // a host tempo the performance is not rendered at yet

    KorvuDocument document { this };
    TimedMutex& stateMutex;  // the document's state lock, which the audio thread shares
    const Timeline& events;  // the document's progression and schedule: read under stateMutex
    const std::vector<ScheduledNoteEvent>& scheduledEvents;

    PreviewSynth previewSynth;
    SpaceEffect spaceEffect;
    double sampleRate = 44100.0;
    juce::AudioProcessLoadMeasurer loadMeasurer;

    //==============================================================================
    std::atomic<bool> playing { false };
    std::atomic<bool> looping { true };

    double playheadBeat = 0.0;
    std::atomic<double> displayBeat { 0.0 };
    std::atomic<int> highlightedSlot { -1 };
    std::atomic<int> pendingSlot { -1 };
    bool flushAllPending = false;
    TransportFollower transport;  // under stateMutex

    std::atomic<int> heldSlot { -1 };
    std::atomic<double> heldSlotBeat { -1.0 };
    bool slotPerformanceActive = false;
    bool slotFlushPending = false;
    int slotPerformanceSlot = -1;
    double slotPerformanceBeat = 0.0;
    int slotReleaseCountdown = 0;
    float slotVelocityScale = 1.0f;  // a trigger note's velocity scales the slot's notes
    SlotTriggerKeys slotTriggerKeys;
    int activeSlotTriggerChoice = 0;
    juce::MidiBuffer slotTriggerMidi, passedMidi;  // sized in prepareToPlay
    StemHolds slotHolds;
    StemHolds phraseHolds;
    StemHolds auditionHolds;
    StemHolds carriedHolds;         // phrase notes sounding from the schedule before a tempo change
    bool carryOverPending = false;  // set under stateMutex when a schedule is swapped without a flush
    NoteHolds<16> outputHolds;  // per MIDI channel: what the output has sounding
    BlockNoteQueue noteQueue;   // this block's notes, sent in time order
    std::array<int, 4> activeChannels { 1, 1, 1, 1 };  // the channel of each stem, as this block plays it

    bool auditionPending = false;
    bool auditionHold = false;
    bool auditionReleasePending = false;
    std::vector<VoicedNote> auditionNotes;
    int auditionRemainingSamples = 0;

    LiveRecorder recorder { stateMutex };

    juce::MidiBuffer generatedMidi;  // block-local output, sized in prepareToPlay

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvuAudioProcessor)
};

} // namespace Korvu
