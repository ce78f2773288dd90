#include "playback/LiveRecorder.h"

#include <algorithm>

#include <cmath>

namespace Korvu
{
namespace
{
    /** Orders a take by start; notes starting within a millionth of a beat by pitch. */
    void sortTake (std::vector<PerformedNote>& take)
    {
        std::stable_sort (take.begin(), take.end(),
                          [] (const PerformedNote& a, const PerformedNote& b) { return a.startBeat < b.startBeat; });
        for (auto runStart = take.begin(); runStart != take.end();)
        {
            const double first = runStart->startBeat;
            const auto runEnd = std::find_if (runStart, take.end(),
                                              [first] (const PerformedNote& n) { return n.startBeat - first >= 0.000001; });
            std::stable_sort (runStart, runEnd, [] (const PerformedNote& a, const PerformedNote& b) { return a.pitch < b.pitch; });
            runStart = runEnd;
        }
    }
} // namespace

//==============================================================================
void LiveRecorder::toggle (const std::function<bool()>& somethingPlaysLocked)
{
    // The room for a new take is made here, outside the lock, so recording
    // never allocates; whether it is needed is decided under the lock, since
    // the audio thread turns an armed take into a running one at its first note.
    std::vector<OpenNote> open;
    std::vector<PerformedNote> take;
    if (recordingState.load() == kIdle)
    {
        open.reserve (kMaxOpenNotes);
        take.reserve (kMaxNotes);
    }

    {
        const std::lock_guard<TimedMutex> guard (stateLock);
        const int state = recordingState.load();
        if (state == kIdle && take.capacity() >= kMaxNotes)
        {
            replaceTakeLocked (open, take);
            const bool somethingPlays = somethingPlaysLocked();
            recordingState.store (somethingPlays ? kActive : kArmed);
            return;
        }
        if (state == kArmed)
        {
            recordingState.store (kIdle);
            recordedBeatsShared.store (0.0);
            recordedSecondsShared.store (0.0);
            return;
        }
        if (state == kIdle)
            return;  // went idle in between without room made: a second press arms it
    }

    finish();
}

void LiveRecorder::finish()
{
    std::vector<PerformedNote> take;
    double end = 0.0;
    {
        const std::lock_guard<TimedMutex> guard (stateLock);
        end = std::max (recordedBeats, 0.25);
        for (const auto& open : openNotes)
            appendNoteLocked (open, std::max (end - open.startBeat, 0.06));
        openNotes.clear();
        recordingState.store (kIdle);
        take.swap (recordedTake);  // sorted below, outside the lock
    }

    sortTake (take);

    const std::lock_guard<TimedMutex> guard (stateLock);
    recordedTake.swap (take);
    recordedBeatsShared.store (recordedTake.empty() ? 0.0 : end);
    hasRecordedTake.store (! recordedTake.empty());
}

void LiveRecorder::clear()
{
    std::vector<OpenNote> open;
    std::vector<PerformedNote> take;

    const std::lock_guard<TimedMutex> guard (stateLock);
    replaceTakeLocked (open, take);
    recordingState.store (kIdle);
}

void LiveRecorder::replaceTakeLocked (std::vector<OpenNote>& open, std::vector<PerformedNote>& take)
{
    // The old lists go back to the caller, to be freed outside the lock.
    openNotes.swap (open);
    recordedTake.swap (take);
    recordedBeats = recordedSeconds = 0.0;
    recordedBeatsShared.store (0.0);
    recordedSecondsShared.store (0.0);
    hasRecordedTake.store (false);
}

std::vector<PerformedNote> LiveRecorder::getTakeNotesSnapshot() const
{
    const std::lock_guard<TimedMutex> guard (stateLock);
    return recordedTake;
}

int LiveRecorder::getTakeBars() const
{
    const double beats = std::max (recordedBeatsShared.load(), 1.0);
    return std::clamp ((int) std::ceil (beats * 0.25), 1, 64);
}

//==============================================================================
void LiveRecorder::appendNoteLocked (const OpenNote& open, double length)
{
    // The room was made when recording began; a take longer than that keeps its first notes.
    if (recordedTake.size() >= recordedTake.capacity())
        return;

    PerformedNote note;
    note.pitch = open.pitch;
    note.velocity = open.velocity;
    note.startBeat = open.startBeat;
    note.lengthBeats = length;
    note.stem = open.stem;
    note.slotIndex = 0;
    recordedTake.push_back (note);
}

LiveRecorder::LiveRecorder (TimedMutex& sharedLock)
    : stateLock (sharedLock)
{
}

LiveRecorder::Block LiveRecorder::beginBlockLocked (int numSamples, double samplesPerBeat) const noexcept
{
    return { recordingState.load(), numSamples, samplesPerBeat, -1 };
}

void LiveRecorder::recordIncomingMidiLocked (Block& block, const juce::MidiBuffer& midi)
{
    if (block.state == kIdle)
        return;

    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        if (message.isNoteOn())
            recordNoteOnLocked (block, message.getNoteNumber(), message.getVelocity(), metadata.samplePosition, StemType::Chords);
        else if (message.isNoteOff())
            recordNoteOffLocked (block, message.getNoteNumber(), metadata.samplePosition);
    }
}

double LiveRecorder::takePositionAt (const Block& block, int sample) const noexcept
{
    return recordedBeats + std::max (sample - std::max (block.startOffset, 0), 0) / block.samplesPerBeat;
}

void LiveRecorder::closeOpenNotesLocked (int pitch, double position, double minimumLength)
{
    for (auto it = openNotes.begin(); it != openNotes.end();)
    {
        if (it->pitch != pitch)
        {
            ++it;
            continue;
        }
        appendNoteLocked (*it, std::max (position - it->startBeat, minimumLength));
        it = openNotes.erase (it);
    }
}

void LiveRecorder::recordNoteOnLocked (Block& block, int pitch, int velocity, int sample, StemType stem)
{
    if (block.state == kIdle)
        return;

    if (block.state == kArmed)
    {
        // The first note starts the take.
        block.state = kActive;
        recordingState.store (kActive);
        recordedBeats = recordedSeconds = 0.0;
        block.startOffset = std::clamp (sample, 0, std::max (block.numSamples - 1, 0));
    }

    const double position = takePositionAt (block, sample);
    closeOpenNotesLocked (pitch, position, 0.04);  // the same pitch struck again ends the earlier note

    // The room was made when recording began. When it runs out, the take ends
    // here, every open note with it, and the user is told; nothing is dropped unseen.
    if (openNotes.size() >= openNotes.capacity()
        || recordedTake.size() + openNotes.size() + 1 > recordedTake.capacity())
    {
        for (const auto& open : openNotes)
            appendNoteLocked (open, std::max (position - open.startBeat, 0.05));
        openNotes.clear();
        block.state = kFull;
        recordingState.store (kFull);
        return;
    }
    openNotes.push_back ({ pitch, velocity, stem, position });
}

void LiveRecorder::recordNoteOffLocked (Block& block, int pitch, int sample)
{
    if (block.state != kActive)
        return;
    closeOpenNotesLocked (pitch, takePositionAt (block, sample), 0.05);
}

void LiveRecorder::advanceClockLocked (const Block& block, double sampleRate)
{
    if (block.state != kActive)
        return;

    const int counted = block.startOffset >= 0 ? std::max (block.numSamples - block.startOffset, 0) : block.numSamples;
    recordedBeats += counted / block.samplesPerBeat;
    recordedSeconds += counted / std::max (sampleRate, 1.0);
    recordedSecondsShared.store (recordedSeconds);
    recordedBeatsShared.store (recordedBeats);
}

} // namespace Korvu
