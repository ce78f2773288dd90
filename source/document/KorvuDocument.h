#pragma once

#include "analysis/AnalysisResult.h"
#include "document/ProgressionCode.h"
#include "document/ProgressionHistory.h"
#include "document/ScheduledNoteEvent.h"
#include "document/SettingsStore.h"
#include "document/TimedMutex.h"
#include "harmony/HarmonyEngine.h"
#include "performance/PerformanceEngine.h"
#include "phrase/PhraseEngine.h"
#include "phrase/VoiceLeader.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <type_traits>
#include <vector>

namespace Korvu
{

/** What changes of a document ask of whoever plays it. */
class DocumentListener
{
public:
    virtual ~DocumentListener() = default;

    /** A new schedule is in place; flushSounding says whether what sounds must end
        at the next block. Called with the state lock held, so it must be quick. */
    virtual void scheduleReplacedLocked (bool flushSounding) = 0;
    /** A chord edit's new notes, in the octave the phrase plays them, for the user to
        hear; the listener may keep them by swapping. Called with the state lock held. */
    virtual void chordEditedLocked (std::vector<VoicedNote>& notes, int slot) = 0;
    /** Settings changed, by bit of SettingId. toHost is false when the host made the
        change itself. Called by whoever changed them, with the edit lock held. */
    virtual void settingsChanged (std::uint32_t changedMask, bool toHost) = 0;
};

/**
    A progression and everything that shapes it: the settings, generation, the
    slot edits, the undo history, the rendered performance and its note
    schedule, and the saved state. No plug-in or window code: the command-line
    tool and the tests use it as it is, and the processor owns one.

    Threads: edits come from whoever owns the document (the message thread in
    a plug-in; hosts may save and restore from threads of their own). Edits,
    the history and the state hold the edit lock, so they never run at once.
    The progression and the schedule are shared with the audio thread under
    the state lock, but new ones are computed from copies outside it and only
    swapped in under it, so the audio thread never waits for a generation.
    Settings are atomics and may be read from any thread.
*/
class KorvuDocument
{
public:
    /** The seed of the phrase a new instance opens with. */
    static constexpr std::uint32_t kFirstPhraseSeed = 1337;

    /** Starts with every setting at its default and no progression. */
    explicit KorvuDocument (DocumentListener* listener = nullptr);
    ~KorvuDocument();

    /** Who hears of changes from now on (nullptr: nobody). Set before the document is shared. */
    void setListener (DocumentListener* newListener) noexcept { listener = newListener; }
    const SettingsStore& settings() const noexcept { return store; }

    //==============================================================================
    /** Sets any setting of the table: clamped, stored and rendered as its row says. */
    void setSetting (SettingId id, double value);
    template <typename Choice, std::enable_if_t<std::is_enum_v<Choice>, int> = 0>
    void setSetting (SettingId id, Choice value) { setSetting (id, (double) value); }
    /** The MIDI channel (1..16) a stem's notes go out on; StemType::All sets all three. */
    void setStemChannel (StemType stem, int channel);
    /** A host moved a setting's parameter: rendered now on the thread that owns the
        document, else stored and left for applyPendingSettingChanges. Any thread; never allocates. */
    void takeHostSetting (SettingId id, double value, bool onOwningThread);
    /** Renders what host changes from other threads need. The owning thread. */
    void applyPendingSettingChanges();
    /** Renders the performance at a tempo the host reported, keeping what sounds. */
    void followTempo (double bpm);

    //==============================================================================
    /** A new progression; seed 0 draws a fresh seed. Locked slots survive. */
    void generateNewPhrase (std::uint32_t seed);
    /** Starts over as a new instance would: default settings, the first phrase, a
        history of its own. Host sync, the MIDI channels, the slot triggers and the
        view options stay. */
    void startNewProgression();
    /** Changes one to three unlocked slots. */
    void mutateCurrentPhrase();
    /** Voices and humanises the progression again (after a spread change). */
    void revoiceCurrentPhrase();
    /** A new performance pattern for the same chords. */
    void rerollPerformancePattern();
    /** Makes the harmony heard in a MIDI file or a take the progression: locked slots
        in the key and scale the notes suggest, as one step of the history. On a
        problem nothing changes. */
    AnalysisProblem adoptHeardProgression (const AnalysisResult& heard);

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
    /** Where the user is in the undo history. */
    struct HistoryPosition
    {
        int oneBased = 0;  // 1 for the oldest step; 0 when the history is empty
        int count = 0;
        bool canStepBack = false;
        bool canStepForward = false;
    };
    void stepHistoryBack();
    void stepHistoryForward();
    HistoryPosition getHistoryPosition() const;

    //==============================================================================
    Timeline getEventsSnapshot() const;
    std::vector<PerformedNote> getPerformedNotesSnapshot() const;
    std::vector<ScheduledNoteEvent> getScheduledEventsSnapshot() const;
    /** Goes up whenever the progression or its performance changes, from any caller
        (an edit, a host restoring its state), so a window knows when its copies are stale. */
    std::uint32_t getContentRevision() const noexcept { return contentRevision.load(); }
    std::uint32_t getCurrentSeed() const;
    std::vector<ChordSpec> getSuggestedChordsForCurrentKey() const;
    bool preferFlatsForCurrentKey() const;

    //==============================================================================
    /** The phrase as a progression code: its seed and every setting that shapes its
        notes, plus its slots when the user changed them (see ProgressionCode). */
    juce::String getProgressionCode() const;
    /** Reproduces a code's phrase and settings as one history step; a code that is
        damaged, foreign or from a newer format changes nothing and says why. */
    ProgressionCodeResult applyProgressionCode (const juce::String& code);

    /** Every setting and the progression, as saved with a host's project. */
    juce::ValueTree saveState() const;
    /** Restores a saved state, starting a history of its own. A state written
        elsewhere may hold anything: values are clamped, and a progression that does
        not check out is replaced by a new phrase for the settings. */
    void restoreState (const juce::ValueTree& state);

    //==============================================================================
    /** What the audio thread reads, under the state lock it shares with the document. */
    struct PlaybackView
    {
        TimedMutex& stateLock;
        const Timeline& timeline;
        const std::vector<ScheduledNoteEvent>& schedule;
    };
    PlaybackView playbackView() const noexcept { return { stateMutex, events, scheduledEvents }; }

private:
    /** A rendered performance and its note events, built outside the lock. */
    struct PreparedSchedule
    {
        std::vector<PerformedNote> notes;
        std::vector<ScheduledNoteEvent> events;
    };

    using EditLock = std::lock_guard<std::recursive_mutex>;

    PreparedSchedule prepareSchedule (const Timeline& timeline, std::uint32_t patternSeed) const;
    Timeline voiceAndHumanise (Timeline timeline, const GenerationParams& params) const;
    /** The voiced timeline a generation gives; nothing is installed. */
    Timeline composePhrase (const Timeline& keep, const GenerationParams& params) const;
    /** A new phrase for the current settings that keeps the locked slots of keep. */
    void generatePhraseKeeping (const Timeline& keep, std::uint32_t seed);
    /** Swaps in a prepared schedule; every rebuild silences what sounds at the next block. */
    void rebuildScheduledMidiLocked (PreparedSchedule& prepared, bool flushSounding = true);
    /** Swaps in a new progression (and its schedule); the old data is left in the arguments. */
    void installProgressionLocked (Timeline& timeline, PreparedSchedule& prepared);
    /** Installs a progression with its seed and records it as a step of the history. */
    void installAsStep (Timeline& timeline, std::uint32_t seed);
    void installEdit (Timeline& timeline, PreparedSchedule& schedule);
    void rebuildSchedule (bool flushSounding = true);

    void setLengthBars (int bars);
    void applyTempo (double value, bool flushSounding);
    /** Stores, then does what the change needs; true when something changed. */
    bool changeSetting (SettingId id, double value, bool toHost);
    void applySettingChanges (std::uint32_t changedMask, bool toHost);
    /** Every setting from a saved state, clamped to its range; a missing one takes its
        default. Keeping the session's wiring leaves host sync and the MIDI channels as they are. */
    void applySettingsFrom (const juce::ValueTree& state, bool keepSessionWiring);

    bool isValidSlot (int slot) const noexcept;
    Timeline revoiceAllUnlockedAndEdited (Timeline timeline, int editedSlot) const;
    void commitChordEdit (Timeline timeline, int slot);

    ProgressionHistory::Snapshot currentHistorySnapshot() const;
    void pushHistorySnapshot();
    /** A history whose only entry is the current progression (after a restore). */
    void startNewHistory();
    void restoreHistoryEntry (ProgressionHistory::Snapshot entry);

    //==============================================================================
    DocumentListener* listener;
    SettingsStore store;

    mutable TimedMutex stateMutex;
    // The progression, its history and every edit belong to whoever holds
    // this. Taken before stateMutex, never inside it, and never by the audio thread.
    mutable std::recursive_mutex editMutex;

    Timeline events;
    std::vector<PerformedNote> performedNotes;
    std::vector<ScheduledNoteEvent> scheduledEvents;
    ProgressionHistory history;
    std::uint32_t currentSeed = kFirstPhraseSeed;
    std::atomic<std::uint32_t> contentRevision { 0 };

    HarmonyEngine harmonyEngine;
    PhraseEngine phraseEngine;
    VoiceLeader voiceLeader;
    PerformanceEngine performanceEngine;
};

} // namespace Korvu
