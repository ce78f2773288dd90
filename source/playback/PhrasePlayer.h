#pragma once

#include "document/KorvuDocument.h"
#include "playback/BlockNoteQueue.h"
#include "playback/LiveRecorder.h"
#include "playback/NoteHolds.h"
#include "playback/SlotTriggerKeys.h"
#include "transport/TransportFollower.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace Korvu
{

/**
    Plays a document's schedule as a sample-accurate MIDI loop: on its own
    clock or the host's transport, with held and triggered slots, auditions of
    edited chords and the live take. No plug-in or window code: the processor
    and the command-line tool's offline render drive one the same way.

    Threads: renderBlock runs on the audio thread; everything else on the
    thread that owns the document. Both sides share the document's state lock;
    what a window reads is atomic. As the document's listener it learns of
    every new schedule, chord edit and setting change.
*/
class PhrasePlayer : public DocumentListener
{
public:
    explicit PhrasePlayer (const KorvuDocument& document);

    /** Sizes what the audio thread needs, so it never allocates. Not on the audio thread. */
    void prepare (double sampleRate);
    /** One block. midi brings the host's input and leaves with what Korvu plays:
        the notes that did not play slots, then the phrase's, the slots' and the
        auditions' notes on the stems' channels. Audio thread; never allocates. */
    void renderBlock (int numSamples, const HostTransport& host, bool syncToHost, juce::MidiBuffer& midi);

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

    /** Arms, disarms or finishes the live take; a take starts at once while something plays. */
    void toggleRecording();
    LiveRecorder& getRecorder() noexcept { return recorder; }
    const LiveRecorder& getRecorder() const noexcept { return recorder; }

    /** A tempo the host reported that the performance is not rendered at yet, or 0. */
    double takeReportedTempo() noexcept { return hostTempoSeen.exchange (0.0); }

    //==============================================================================
    // DocumentListener
    void scheduleReplacedLocked (bool flushSounding) override;
    void chordEditedLocked (std::vector<VoicedNote>& notes, int slot) override;
    void settingsChanged (std::uint32_t changedMask, bool toHost) override;

private:
    /** The timing of one block, or of a part of it. */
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

    const SettingsStore& settings() const noexcept { return document.settings(); }
    /** Sync turned off: a host that drove playback lets go of it. */
    void releaseHostTransport();
    /** Everything sounding ends at the next block (a new instrument). */
    void endEverythingSounding();
    /** Applies what the host's transport says about this block to the play state, and returns it. */
    TransportFollower::Decision followTransportLocked (const HostTransport& host, bool syncToHost, int numSamples);
    void flushPendingLocked();
    void renderPhraseBlockLocked (BlockContext& block, const TransportFollower::Decision& step);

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
    const KorvuDocument& document;
    TimedMutex& stateMutex;  // the document's state lock, which the audio thread shares
    const Timeline& events;  // the document's progression and schedule: read under stateMutex
    const std::vector<ScheduledNoteEvent>& scheduledEvents;
    double sampleRate = 44100.0;

    std::atomic<bool> playing { false };
    std::atomic<bool> looping { true };
    std::atomic<double> hostTempoSeen { 0.0 };  // a host tempo the performance is not rendered at yet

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
    juce::MidiBuffer slotTriggerMidi, passedMidi;  // sized in prepare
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
    juce::MidiBuffer generatedMidi;  // block-local output, sized in prepare
};

} // namespace Korvu
