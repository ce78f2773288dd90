#pragma once

#include "harmony/HarmonyEngine.h"
#include "performance/PerformanceEngine.h"
#include "phrase/PhraseEngine.h"
#include "phrase/VoiceLeader.h"
#include "analysis/AnalysisResult.h"
#include "document/ProgressionHistory.h"
#include "processor/BlockNoteQueue.h"
#include "transport/TransportFollower.h"
#include "processor/SlotTriggerKeys.h"
#include "processor/NoteHolds.h"
#include "processor/ProgressionCode.h"
#include "processor/SettingParameters.h"
#include "processor/Settings.h"
#include "processor/TimedMutex.h"
#include "sound/PreviewSynth.h"
#include "sound/SpaceEffect.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <mutex>
#include <cstdint>
#include <vector>

namespace Korvu
{

/**
    Korvu's audio processor: owns the progression and every setting,
    generates and edits phrases, renders and schedules the performance, and
    plays it as a sample-accurate MIDI loop through the preview synth.

    Threads: edits come from the message thread, state saves and restores
    from any thread a host likes; processBlock runs on the audio thread.
    Settings and display flags are atomics. Edits, the history and the state
    calls hold editMutex, so they never run at once. The progression,
    schedule and playback state are shared with the audio thread under
    stateMutex, but new progressions, performances and schedules are computed
    from copies outside it and only swapped in under it, so the audio thread
    never waits for a generation. Whoever holds editMutex may read the
    progression without stateMutex, since only edits write it.
*/
class KorvuAudioProcessor : public juce::AudioProcessor,
                            private juce::Timer
{
public:
    /** One note-on or note-off of the schedule, in beats from the phrase start. */
    struct ScheduledNoteEvent
    {
        double beat = 0.0;
        int pitch = 60;
        int velocity = 0;
        bool isNoteOn = false;
        StemType stem = StemType::Chords;
    };

    /** The seed of the phrase a new instance opens with. */
    static constexpr std::uint32_t kFirstPhraseSeed = 1337;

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
    GenerationParams gatherParams (std::uint32_t seed) const;
    PerformanceParams gatherPerformanceParams() const;

    //==============================================================================
    /** Sets any setting of the table: clamped, stored and rendered as its row says, and shown to the host. */
    void setSetting (SettingId id, double value);
    double getSetting (SettingId id) const noexcept { return settingValues[(std::size_t) id].load(); }
    /** Goes up whenever any setting changes, from any thread, so a window knows when its controls are stale. */
    std::uint32_t getSettingsRevision() const noexcept { return settingsRevision.load(); }

    /** The host parameter of a setting, or nullptr when the setting is not one. */
    juce::RangedAudioParameter* getHostParameter (SettingId id) const noexcept { return hostParameters.find (id); }
    /** A user's gesture on a setting's control (a drag, a menu pick), reported to the host as one edit. */
    void beginSettingGesture (SettingId id) { hostParameters.beginGesture (id); }
    void endSettingGesture (SettingId id) { hostParameters.endGesture (id); }
    /** Renders what host parameter changes from other threads need. Message thread; a timer calls it. */
    void applyPendingSettingChanges();

    void setKeyRoot (KeyRoot key) { setSetting (SettingId::key, (double) key); }
    void setScaleType (ScaleType scale) { setSetting (SettingId::scale, (double) scale); }
    void setMoodType (MoodType mood) { setSetting (SettingId::mood, (double) mood); }
    void setPhrasingMode (PhrasingMode mode) { setSetting (SettingId::phrasing, (double) mode); }
    void setLengthBars (int bars);
    void setSpice (float value) { setSetting (SettingId::spice, value); }
    void setSpread (float value) { setSetting (SettingId::spread, value); }
    void setPlayStyle (PlayStyle style) { setSetting (SettingId::playStyle, (double) style); }
    void setArpPattern (ArpPattern pattern) { setSetting (SettingId::arpPattern, (double) pattern); }
    void setBassStyle (BassStyle style) { setSetting (SettingId::bassStyle, (double) style); }
    void setToplineMode (ToplineMode mode) { setSetting (SettingId::toplineMode, (double) mode); }
    void setEnergyArc (EnergyArc arc) { setSetting (SettingId::energyArc, (double) arc); }
    void setMotion (float value) { setSetting (SettingId::motion, value); }
    void setFeel (float value) { setSetting (SettingId::feel, value); }
    void setOctaveShift (int octaves) { setSetting (SettingId::octaveShift, octaves); }
    void setSpace (float value) { setSetting (SettingId::space, value); }
    void setInstrumentPreset (InstrumentPreset preset) { setSetting (SettingId::preset, (double) preset); }
    void setBpm (double value) { setSetting (SettingId::bpm, value); }
    /** Renders the performance at the tempo the host last reported, if it changed.
        Message thread; a timer calls it while a message loop runs. */
    void followHostTempo();
    /** The MIDI channel (1..16) a stem's notes go out on; StemType::All sets all three. */
    void setStemChannel (StemType stem, int channel);

    KeyRoot getKeyRoot() const noexcept { return static_cast<KeyRoot> (settingInt (SettingId::key)); }
    ScaleType getScaleType() const noexcept { return static_cast<ScaleType> (settingInt (SettingId::scale)); }
    MoodType getMoodType() const noexcept { return static_cast<MoodType> (settingInt (SettingId::mood)); }
    PhrasingMode getPhrasingMode() const noexcept { return static_cast<PhrasingMode> (settingInt (SettingId::phrasing)); }
    int getLengthBars() const noexcept { return settingInt (SettingId::lengthBars); }
    float getSpice() const noexcept { return settingFloat (SettingId::spice); }
    float getSpread() const noexcept { return settingFloat (SettingId::spread); }
    float getSpace() const noexcept { return settingFloat (SettingId::space); }
    PlayStyle getPlayStyle() const noexcept { return static_cast<PlayStyle> (settingInt (SettingId::playStyle)); }
    ArpPattern getArpPattern() const noexcept { return static_cast<ArpPattern> (settingInt (SettingId::arpPattern)); }
    BassStyle getBassStyle() const noexcept { return static_cast<BassStyle> (settingInt (SettingId::bassStyle)); }
    ToplineMode getToplineMode() const noexcept { return static_cast<ToplineMode> (settingInt (SettingId::toplineMode)); }
    EnergyArc getEnergyArc() const noexcept { return static_cast<EnergyArc> (settingInt (SettingId::energyArc)); }
    float getMotion() const noexcept { return settingFloat (SettingId::motion); }
    float getFeel() const noexcept { return settingFloat (SettingId::feel); }
    int getOctaveShift() const noexcept { return settingInt (SettingId::octaveShift); }
    InstrumentPreset getInstrumentPreset() const noexcept { return static_cast<InstrumentPreset> (settingInt (SettingId::preset)); }
    double getBpm() const noexcept { return getSetting (SettingId::bpm); }
    int getStemChannel (StemType stem) const noexcept;
    /** The channel of every stem, indexed by StemType (All takes the chords' channel). */
    std::array<int, 4> getStemChannels() const noexcept;

    //==============================================================================
    /** A new progression; seed 0 draws a fresh seed. Locked slots survive. */
    void generateNewPhrase (std::uint32_t seed);
    /** Starts over as a new instance would: default settings, the first
        phrase, a history of its own. Host sync, the MIDI channels, the slot
        triggers and the view options stay. */
    void startNewProgression();
    /** Changes one to three unlocked slots. */
    void mutateCurrentPhrase();
    /** Voices and humanises the progression again (after a spread change). */
    void revoiceCurrentPhrase();
    /** A new performance pattern for the same chords. */
    void rerollPerformancePattern();

    /** Makes the harmony heard in a MIDI file, or in the live take, the
        progression: locked slots in the key and scale the notes suggest, as
        one step of the history. On a problem nothing changes. Message thread. */
    AnalysisProblem importMidiFile (const juce::File& file);
    AnalysisProblem importMidiData (const void* data, std::size_t size);
    AnalysisProblem takeToProgression();

    Timeline getEventsSnapshot() const;
    std::vector<PerformedNote> getPerformedNotesSnapshot() const;
    /** Goes up whenever the progression or its performance changes, from any
        caller (an edit, a host restoring its state), so a window knows when its copies are stale. */
    std::uint32_t getContentRevision() const noexcept { return contentRevision.load(); }
    std::vector<ScheduledNoteEvent> getScheduledEventsSnapshot() const;
    std::vector<ChordSpec> getSuggestedChordsForCurrentKey() const;
    bool preferFlatsForCurrentKey() const;
    std::uint32_t getCurrentSeed() const;

    //==============================================================================
    /** The phrase as a progression code: its seed and every setting that shapes its
        notes, plus its slots when the user changed them (see ProgressionCode). */
    juce::String getProgressionCode() const;
    /** Reproduces a code's phrase and settings as one history step; a code that is
        damaged, foreign or from a newer format changes nothing and says why. The
        performance is rendered for the carried settings, as a reopened project's is.
        Message thread (or whichever thread owns a processor without one, as in korvu-cli). */
    ProgressionCodeResult applyProgressionCode (const juce::String& code);

    //==============================================================================
    void setPlaying (bool shouldPlay);
    void triggerPlayFromSlot (int slot);
    void setLooping (bool shouldLoop) { looping.store (shouldLoop); }
    void setHostSyncEnabled (bool enabled);

    bool isPlaying() const noexcept { return playing.load(); }
    bool isLooping() const noexcept { return looping.load(); }
    bool isHostSyncEnabled() const noexcept { return settingInt (SettingId::hostSync) != 0; }

    /** True when a slot's performance is just its held chord. */
    bool isStaticSustainedPerformance() const;
    void noteOnChordSlot (int slot);
    void noteOffChordSlot (bool shortTap);

    double getDisplayBeat() const noexcept { return displayBeat.load(); }
    int getHighlightedSlot() const noexcept { return highlightedSlot.load(); }
    int getPendingSlot() const noexcept { return pendingSlot.load(); }
    int getHeldSlot() const noexcept { return heldSlot.load(); }
    double getHeldSlotBeat() const noexcept { return heldSlotBeat.load(); }
    double getCpuLoad() const { return loadMeasurer.getLoadAsProportion(); }

    //==============================================================================
    void stepHistoryBack();
    void stepHistoryForward();
    bool canStepHistoryBack() const;
    bool canStepHistoryForward() const;
    int getHistoryPositionOneBased() const;
    int getHistoryCount() const;

    //==============================================================================
    // Slot edits. Invalid slot numbers and impossible edits change nothing.
    void toggleSlotLock (int slot);
    void rerollChordSlot (int slot);
    void replaceChordSlot (int slot, const ChordSpec& chord, bool lock);
    void splitChordSlot (int slot);
    void deleteChordSlot (int slot);
    void moveChordSlot (int from, int insertIndex);
    void resizeBoundaryBetweenSlots (int slot, double beat);

    //==============================================================================
    // Live recording: idle -> armed (waits for the first note) -> recording -> idle;
    // a take that fills its room stops by itself (full) until the user finishes it.
    static constexpr int kRecordingIdle = 0;
    static constexpr int kRecordingArmed = 1;
    static constexpr int kRecordingActive = 2;
    static constexpr int kRecordingFull = 3;
    static constexpr size_t kMaxRecordedNotes = 65536;
    static constexpr size_t kMaxOpenRecordedNotes = 512;

    void toggleMidiRecording();
    void clearRecordedTake();
    int getRecordingState() const noexcept { return recordingState.load(); }
    double getRecordedSeconds() const noexcept { return recordedSecondsShared.load(); }
    double getRecordedBeats() const noexcept { return recordedBeatsShared.load(); }
    bool hasTake() const noexcept { return hasRecordedTake.load(); }
    std::vector<PerformedNote> getRecordedTakeNotesSnapshot() const;
    int getRecordedTakeBars() const;

    //==============================================================================
    /** The longest time any operation has held the state lock, for the benchmarks. */
    double getLongestStateLockHoldMicroseconds() const noexcept { return stateMutex.getLongestHoldMicroseconds(); }
    void resetStateLockStatistics() noexcept { stateMutex.resetLongestHold(); }

private:
    //==============================================================================
    /** A rendered performance and its note events, built outside the lock. */
    struct PreparedSchedule
    {
        std::vector<PerformedNote> notes;
        std::vector<ScheduledNoteEvent> events;
    };

    /** A note of the live take that has started and not ended yet. */
    struct OpenRecordedNote
    {
        int pitch = 60;
        int velocity = 100;
        StemType stem = StemType::Chords;
        double startBeat = 0.0;
    };

    /** The recorder's view of one audio block. */
    struct RecordingBlock
    {
        int state = kRecordingIdle;
        int numSamples = 0;
        double samplesPerBeat = 1.0;
        int startOffset = -1;  // where in this block the take began, if it did
    };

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
    PerformanceParams makePerformanceParams (std::uint32_t patternSeed) const;
    PreparedSchedule prepareSchedule (const Timeline& timeline, std::uint32_t patternSeed) const;
    Timeline voiceAndHumanise (Timeline timeline, const GenerationParams& params) const;

    /** Swaps in a prepared schedule; every rebuild silences what sounds at the next block. */
    void rebuildScheduledMidiLocked (PreparedSchedule& prepared, bool flushSounding = true);
    /** Swaps in a new progression (and its schedule); the old data is left in the arguments. */
    void installProgressionLocked (Timeline& timeline, PreparedSchedule& prepared);
    ProgressionHistory::Snapshot currentHistorySnapshot() const;
    void pushHistorySnapshot();
    /** A history whose only entry is the current progression (after a restore). */
    void startNewHistory();
    /** Every setting from a saved state, clamped to its range; a missing one takes its
        default. Keeping the session's wiring leaves host sync and the MIDI channels as they are. */
    void applySettingsFrom (const juce::ValueTree& state, bool keepSessionWiring);
    /** A new phrase for the current settings that keeps the locked slots of keep. */
    void generatePhraseKeeping (const Timeline& keep, std::uint32_t seed);
    /** The voiced timeline a generation gives; nothing is installed. */
    Timeline composePhrase (const Timeline& keep, const GenerationParams& params) const;
    bool isValidSlot (int slot) const noexcept;
    Timeline revoiceAllUnlockedAndEdited (Timeline timeline, int editedSlot) const;
    void installEdit (Timeline& timeline, PreparedSchedule& schedule);
    AnalysisProblem adoptHeardProgression (const AnalysisResult& heard);
    void commitChordEdit (Timeline timeline, int slot);
    void finishRecording();
    void replaceTakeLocked (std::vector<OpenRecordedNote>& open, std::vector<PerformedNote>& take);
    void appendRecordedNoteLocked (const OpenRecordedNote& open, double length);
    void closeOpenNotesLocked (int pitch, double position, double minimumLength);
    double takePositionAt (const RecordingBlock& block, int sample) const noexcept;
    void recordNoteOn (RecordingBlock& block, int pitch, int velocity, int sample, StemType stem);
    void recordNoteOff (RecordingBlock& block, int pitch, int sample);
    void recordIncomingMidi (RecordingBlock& block, const juce::MidiBuffer& midi);
    void advanceRecordingClock (const RecordingBlock& block);
    void restoreHistoryEntry (ProgressionHistory::Snapshot entry);
    void rebuildSchedule (bool flushSounding = true);
    void applyTempo (double value, bool flushSounding);
    void timerCallback() override;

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
    double getPhraseLengthBeats() const noexcept { return 4.0 * clampLengthBars (getLengthBars()); }
    int settingInt (SettingId id) const noexcept { return (int) getSetting (id); }
    float settingFloat (SettingId id) const noexcept { return (float) getSetting (id); }
    /** Clamps and stores; false when the value did not change (or moved less than the row renders). */
    bool storeSetting (SettingId id, double value) noexcept;
    /** Stores, then does what the changes in the mask need; true when something changed. */
    bool changeSetting (SettingId id, double value);
    void applySettingChanges (std::uint32_t changedMask);
    /** A host parameter moved: done at once on the message thread, else left to it. Any thread; never allocates. */
    void hostParameterChanged (SettingId id, double value);
    static constexpr int kSettingsTimerMs = 15;  // host changes are heard within a block or two

    //==============================================================================
    SettingParameters hostParameters;

    // Every setting, by SettingId; the table says what each holds.
    std::array<std::atomic<double>, kNumSettings> settingValues;
    // Settings a host parameter changed off the message thread, by bit, waiting to be rendered.
    std::atomic<std::uint32_t> pendingSettingChanges { 0 };
    std::atomic<std::uint32_t> settingsRevision { 0 };
    std::atomic<double> hostTempoSeen { 0.0 };  // a host tempo the performance is not rendered at yet

    mutable TimedMutex stateMutex;

    // The progression, its history and every edit belong to whoever holds
    // this: usually the message thread, but hosts may save and restore the
    // state from threads of their own. Taken before stateMutex, never inside
    // it, and never by the audio thread.
    using EditLock = std::lock_guard<std::recursive_mutex>;
    mutable std::recursive_mutex editMutex;

    Timeline events;
    std::vector<PerformedNote> performedNotes;
    std::vector<ScheduledNoteEvent> scheduledEvents;
    ProgressionHistory history;
    std::uint32_t currentSeed = 1337;

    HarmonyEngine harmonyEngine;
    PhraseEngine phraseEngine;
    VoiceLeader voiceLeader;
    PerformanceEngine performanceEngine;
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
    std::atomic<std::uint32_t> contentRevision { 0 };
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

    std::atomic<int> recordingState { kRecordingIdle };
    std::atomic<double> recordedSecondsShared { 0.0 };
    std::atomic<double> recordedBeatsShared { 0.0 };
    std::atomic<bool> hasRecordedTake { false };
    std::vector<OpenRecordedNote> openRecordedNotes;
    std::vector<PerformedNote> recordedTake;
    double recordedBeats = 0.0;
    double recordedSeconds = 0.0;

    juce::MidiBuffer generatedMidi;  // block-local output, sized in prepareToPlay

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvuAudioProcessor)
};

} // namespace Korvu
