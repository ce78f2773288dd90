#include "processor/PluginProcessor.h"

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
void KorvuAudioProcessor::toggleMidiRecording()
{
    // The room for a new take is made here, outside the lock, so recording
    // never allocates; whether it is needed is decided under the lock, since
    // the audio thread turns an armed take into a running one at its first note.
    std::vector<OpenRecordedNote> open;
    std::vector<PerformedNote> take;
    if (recordingState.load() == kRecordingIdle)
    {
        open.reserve (kMaxOpenRecordedNotes);
        take.reserve (kMaxRecordedNotes);
    }

    {
        const std::lock_guard<TimedMutex> lock (stateMutex);
        const int state = recordingState.load();
        if (state == kRecordingIdle && take.capacity() >= kMaxRecordedNotes)
        {
            replaceTakeLocked (open, take);
            const bool somethingPlays = playing.load() || slotPerformanceActive;
            recordingState.store (somethingPlays ? kRecordingActive : kRecordingArmed);
            return;
        }
        if (state == kRecordingArmed)
        {
            recordingState.store (kRecordingIdle);
            recordedBeatsShared.store (0.0);
            recordedSecondsShared.store (0.0);
            return;
        }
        if (state == kRecordingIdle)
            return;  // went idle in between without room made: a second press arms it
    }

    finishRecording();
}

void KorvuAudioProcessor::finishRecording()
{
    std::vector<PerformedNote> take;
    double end = 0.0;
    {
        const std::lock_guard<TimedMutex> lock (stateMutex);
        end = std::max (recordedBeats, 0.25);
        for (const auto& open : openRecordedNotes)
            appendRecordedNoteLocked (open, std::max (end - open.startBeat, 0.06));
        openRecordedNotes.clear();
        recordingState.store (kRecordingIdle);
        take.swap (recordedTake);  // sorted below, outside the lock
    }

    sortTake (take);

    const std::lock_guard<TimedMutex> lock (stateMutex);
    recordedTake.swap (take);
    recordedBeatsShared.store (recordedTake.empty() ? 0.0 : end);
    hasRecordedTake.store (! recordedTake.empty());
}

void KorvuAudioProcessor::clearRecordedTake()
{
    std::vector<OpenRecordedNote> open;
    std::vector<PerformedNote> take;

    const std::lock_guard<TimedMutex> lock (stateMutex);
    replaceTakeLocked (open, take);
    recordingState.store (kRecordingIdle);
}

void KorvuAudioProcessor::replaceTakeLocked (std::vector<OpenRecordedNote>& open, std::vector<PerformedNote>& take)
{
    // The old lists go back to the caller, to be freed outside the lock.
    openRecordedNotes.swap (open);
    recordedTake.swap (take);
    recordedBeats = recordedSeconds = 0.0;
    recordedBeatsShared.store (0.0);
    recordedSecondsShared.store (0.0);
    hasRecordedTake.store (false);
}

std::vector<PerformedNote> KorvuAudioProcessor::getRecordedTakeNotesSnapshot() const
{
    const std::lock_guard<TimedMutex> lock (stateMutex);
    return recordedTake;
}

int KorvuAudioProcessor::getRecordedTakeBars() const
{
    const double beats = std::max (recordedBeatsShared.load(), 1.0);
    return std::clamp ((int) std::ceil (beats * 0.25), 1, 64);
}

//==============================================================================
void KorvuAudioProcessor::appendRecordedNoteLocked (const OpenRecordedNote& open, double length)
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

double KorvuAudioProcessor::takePositionAt (const RecordingBlock& block, int sample) const noexcept
{
    return recordedBeats + std::max (sample - std::max (block.startOffset, 0), 0) / block.samplesPerBeat;
}

void KorvuAudioProcessor::closeOpenNotesLocked (int pitch, double position, double minimumLength)
{
    for (auto it = openRecordedNotes.begin(); it != openRecordedNotes.end();)
    {
        if (it->pitch != pitch)
        {
            ++it;
            continue;
        }
        appendRecordedNoteLocked (*it, std::max (position - it->startBeat, minimumLength));
        it = openRecordedNotes.erase (it);
    }
}

void KorvuAudioProcessor::recordNoteOn (RecordingBlock& block, int pitch, int velocity, int sample, StemType stem)
{
    if (block.state == kRecordingIdle)
        return;

    if (block.state == kRecordingArmed)
    {
        // The first note starts the take.
        block.state = kRecordingActive;
        recordingState.store (kRecordingActive);
        recordedBeats = recordedSeconds = 0.0;
        block.startOffset = std::clamp (sample, 0, std::max (block.numSamples - 1, 0));
    }

    const double position = takePositionAt (block, sample);
    closeOpenNotesLocked (pitch, position, 0.04);  // the same pitch struck again ends the earlier note

    // The room was made when recording began. When it runs out, the take ends
    // here, every open note with it, and the user is told; nothing is dropped unseen.
    if (openRecordedNotes.size() >= openRecordedNotes.capacity()
        || recordedTake.size() + openRecordedNotes.size() + 1 > recordedTake.capacity())
    {
        for (const auto& open : openRecordedNotes)
            appendRecordedNoteLocked (open, std::max (position - open.startBeat, 0.05));
        openRecordedNotes.clear();
        block.state = kRecordingFull;
        recordingState.store (kRecordingFull);
        return;
    }
    openRecordedNotes.push_back ({ pitch, velocity, stem, position });
}

void KorvuAudioProcessor::recordNoteOff (RecordingBlock& block, int pitch, int sample)
{
    if (block.state != kRecordingActive)
        return;
    closeOpenNotesLocked (pitch, takePositionAt (block, sample), 0.05);
}

void KorvuAudioProcessor::advanceRecordingClock (const RecordingBlock& block)
{
    if (block.state != kRecordingActive)
        return;

    const int counted = block.startOffset >= 0 ? std::max (block.numSamples - block.startOffset, 0) : block.numSamples;
    recordedBeats += counted / block.samplesPerBeat;
    recordedSeconds += counted / std::max (sampleRate, 1.0);
    recordedSecondsShared.store (recordedSeconds);
    recordedBeatsShared.store (recordedBeats);
}

} // namespace Korvu
