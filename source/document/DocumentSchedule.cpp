/*
 * Turns a timeline into performed notes and a beat-ordered list of note-ons and note-offs, then
 * swaps both into the document. The slow rendering and sorting happen before stateMutex is taken;
 * the methods ending in Locked expect the caller to hold it already.
 */
#include "document/KorvuDocument.h"

#include <algorithm>

namespace Korvu
{

KorvuDocument::PreparedSchedule KorvuDocument::prepareSchedule (const Timeline& timeline, std::uint32_t patternSeed) const
{
    PreparedSchedule prepared;
    const auto params = store.gatherPerformanceParams (patternSeed);
    prepared.notes = performanceEngine.renderPerformance (timeline, params);

    // Counts four beats to the bar: a length of four bars gives 16 beats, so no note starts after
    // 15.98.
    const double phraseLength = 4.0 * clampLengthBars (params.lengthBars);
    const double maxStart = phraseLength - 0.02;
    const double maxEnd = phraseLength - 0.002;  // every note of a loop ends before it restarts

    prepared.events.reserve (prepared.notes.size() * 2);
    for (const auto& note : prepared.notes)
    {
        const double start = std::clamp (note.startBeat, 0.0, maxStart);
        double end = start + note.lengthBeats;
        end = end < start + 0.03 ? start + 0.03 : std::min (end, maxEnd);

        prepared.events.push_back ({ start, note.pitch, note.velocity, true, note.stem });
        prepared.events.push_back ({ end, note.pitch, 0, false, note.stem });
    }

    // By beat; at the same beat (within a millionth) a note-off goes first, so
    // a repeated pitch restarts cleanly. Sorting exactly and then ordering each
    // cluster of near-equal beats keeps the comparison a strict ordering.
    auto& list = prepared.events;
    std::stable_sort (list.begin(), list.end(),
                      [] (const ScheduledNoteEvent& a, const ScheduledNoteEvent& b) { return a.beat < b.beat; });
    for (size_t first = 0; first < list.size();)
    {
        // Each beat is compared with its neighbour, not with the cluster's first, so 1.0,
        // 1.0000008 and 1.0000016 form one cluster though the ends are further apart than the
        // limit.
        size_t last = first + 1;
        while (last < list.size() && list[last].beat - list[last - 1].beat < 0.000001)
            ++last;
        std::stable_partition (list.begin() + (std::ptrdiff_t) first, list.begin() + (std::ptrdiff_t) last,
                               [] (const ScheduledNoteEvent& e) { return ! e.isNoteOn; });
        first = last;
    }
    return prepared;
}

void KorvuDocument::rebuildScheduledMidiLocked (PreparedSchedule& prepared, bool flushSounding)
{
    // Swapping copies no notes under the lock and leaves the old lists in the caller's object,
    // which rebuildSchedule() declares before its lock so that they are freed after it is
    // released.
    performedNotes.swap (prepared.notes);
    scheduledEvents.swap (prepared.events);
    ++contentRevision;
    if (listener != nullptr)
        listener->scheduleReplacedLocked (flushSounding);
}

void KorvuDocument::installProgressionLocked (Timeline& timeline, PreparedSchedule& prepared)
{
    events.swap (timeline);
    rebuildScheduledMidiLocked (prepared);
}

void KorvuDocument::rebuildSchedule (bool flushSounding)
{
    const EditLock edit (editMutex);
    // Only editMutex is held while rendering; it keeps events and currentSeed from changing under
    // other edits until the result is installed.
    auto schedule = prepareSchedule (events, currentSeed);
    const std::lock_guard<TimedMutex> lock (stateMutex);
    rebuildScheduledMidiLocked (schedule, flushSounding);
}

} // namespace Korvu
