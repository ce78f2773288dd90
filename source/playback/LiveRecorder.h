#pragma once

#include "document/TimedMutex.h"
#include "performance/PerformanceTypes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

namespace Korvu
{

/**
    The live take: what the user plays into Korvu, and what Korvu plays while
    recording, as notes in beats from the take's first note.

    idle -> armed (waits for the first note) -> recording -> idle; a take that
    fills its room stops by itself (full) until the user finishes it.

    Threads: the owning thread (the message thread in a plug-in) arms, finishes
    and clears; the audio thread records, with the lock it shares with the
    owner held (the "Locked" calls). Room for a take is made when it is armed,
    so recording never allocates. The state and the take's length are atomics.
*/
class LiveRecorder
{
public:
    static constexpr int kIdle = 0;
    static constexpr int kArmed = 1;
    static constexpr int kActive = 2;
    static constexpr int kFull = 3;
    static constexpr std::size_t kMaxNotes = 65536;
    static constexpr std::size_t kMaxOpenNotes = 512;

    explicit LiveRecorder (TimedMutex& sharedLock);

    /** Arms a take (or starts it at once when somethingPlaysLocked says so, asked with
        the lock held), disarms an armed one, or finishes one that is running. */
    void toggle (const std::function<bool()>& somethingPlaysLocked);
    void clear();

    int getState() const noexcept { return recordingState.load(); }
    double getRecordedSeconds() const noexcept { return recordedSecondsShared.load(); }
    double getRecordedBeats() const noexcept { return recordedBeatsShared.load(); }
    bool hasTake() const noexcept { return hasRecordedTake.load(); }
    std::vector<PerformedNote> getTakeNotesSnapshot() const;
    /** The take's length in whole bars, 1..64. */
    int getTakeBars() const;

    //==============================================================================
    /** The recorder's view of one audio block. */
    struct Block
    {
        int state = kIdle;
        int numSamples = 0;
        double samplesPerBeat = 1.0;
        int startOffset = -1;  // where in this block the take began, if it did
    };

    Block beginBlockLocked (int numSamples, double samplesPerBeat) const noexcept;
    void recordNoteOnLocked (Block& block, int pitch, int velocity, int sample, StemType stem);
    void recordNoteOffLocked (Block& block, int pitch, int sample);
    void recordIncomingMidiLocked (Block& block, const juce::MidiBuffer& midi);
    void advanceClockLocked (const Block& block, double sampleRate);

private:
    /** A note of the take that has started and not ended yet. */
    struct OpenNote
    {
        int pitch = 60;
        int velocity = 100;
        StemType stem = StemType::Chords;
        double startBeat = 0.0;
    };

    void finish();
    void replaceTakeLocked (std::vector<OpenNote>& open, std::vector<PerformedNote>& take);
    void appendNoteLocked (const OpenNote& open, double length);
    void closeOpenNotesLocked (int pitch, double position, double minimumLength);
    double takePositionAt (const Block& block, int sample) const noexcept;

    TimedMutex& stateLock;
    std::atomic<int> recordingState { kIdle };
    std::atomic<double> recordedSecondsShared { 0.0 };
    std::atomic<double> recordedBeatsShared { 0.0 };
    std::atomic<bool> hasRecordedTake { false };
    std::vector<OpenNote> openNotes;
    std::vector<PerformedNote> recordedTake;
    double recordedBeats = 0.0;
    double recordedSeconds = 0.0;
};

} // namespace Korvu
