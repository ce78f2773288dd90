/*
 * Changes the chord timeline one slot at a time. Apart from the lock toggle, which flips a flag in
 * place, an edit holds the edit lock throughout, alters a copy of the events, prepares a schedule
 * from that copy and only then takes the state lock to install both, so the slow work stays
 * outside it. Edits that change a chord or the order of slots also pass through re-voicing before
 * the schedule is prepared, because the schedule is built from the finished timeline.
 */
#include "processor/PluginProcessor.h"

#include "processor/OctaveShift.h"

#include <cmath>

namespace Korvu
{
namespace
{
    /** A start off the beat grid is a pushed chord. */
    bool isOffTheBeatGrid (double beat)
    {
        // Only whole beats are on the grid: 2.5 leaves 0.5 and counts as off, while 3.005 leaves
        // 0.005 and counts as on.
        return std::abs (beat - std::trunc (beat)) > 0.01;
    }

    double roundToHalfBeat (double beat)
    {
        return std::round (beat * 2.0) / 2.0;  // halves away from zero
    }

    // Inserting, erasing or copying a slot leaves stale indices behind; each index must equal the
    // slot's position again before the timeline is installed.
    void renumber (Timeline& timeline)
    {
        for (size_t i = 0; i < timeline.size(); ++i)
            timeline[i].index = (int) i;
    }
} // namespace

bool KorvuAudioProcessor::isValidSlot (int slot) const noexcept
{
    return slot >= 0 && (size_t) slot < events.size();
}

// Pass -1 as editedSlot when no slot is to be forced; the range check then leaves every slot's
// notes in place for the voicing step.
Timeline KorvuAudioProcessor::revoiceAllUnlockedAndEdited (Timeline timeline, int editedSlot) const
{
    renumber (timeline);
    // An edited slot is voiced anew even when it is locked.
    if (editedSlot >= 0 && (size_t) editedSlot < timeline.size())
        timeline[(size_t) editedSlot].notes.clear();
    return voiceAndHumanise (std::move (timeline), gatherParams (0));
}

// The caller holds the edit lock and has prepared the schedule from this same timeline. The inner
// scope releases the state lock before the history snapshot is taken.
void KorvuAudioProcessor::installEdit (Timeline& timeline, PreparedSchedule& schedule)
{
    {
        const std::lock_guard<TimedMutex> lock (stateMutex);
        installProgressionLocked (timeline, schedule);
    }
    pushHistorySnapshot();
}

// Expects the edit lock to be held and slot to be valid, since the slot is indexed here without a
// check.
void KorvuAudioProcessor::commitChordEdit (Timeline timeline, int slot)
{
    timeline = revoiceAllUnlockedAndEdited (std::move (timeline), slot);
    auto schedule = prepareSchedule (timeline, currentSeed);
    // A copy, so the octave shift reaches only the audition and not the notes stored in the
    // timeline.
    auto newNotes = timeline[(size_t) slot].notes;
    shiftIntoPlayableRange (newNotes, getOctaveShift());

    {
        const std::lock_guard<TimedMutex> lock (stateMutex);
        installProgressionLocked (timeline, schedule);

        // Let the user hear the new chord, in the octave the phrase plays it in.
        auditionNotes.swap (newNotes);
        // Set under the same lock as the swapped notes, so a reader holding that lock never sees
        // the flag with the previous chord's notes. The swapped-out notes are freed at the end of
        // the function, after the lock is released.
        auditionPending = true;
        highlightedSlot.store (slot);
    }
    pushHistorySnapshot();
}

//==============================================================================
void KorvuAudioProcessor::toggleSlotLock (int slot)
{
    const EditLock edit (editMutex);
    // This edit writes to the live events rather than to a copy, so it needs the state lock as
    // well. It takes no history snapshot.
    const std::lock_guard<TimedMutex> lock (stateMutex);
    if (isValidSlot (slot))
        events[(size_t) slot].locked = ! events[(size_t) slot].locked;
}

void KorvuAudioProcessor::rerollChordSlot (int slot)
{
    const EditLock edit (editMutex);
    if (! isValidSlot (slot))
        return;

    auto timeline = events;
    harmonyEngine.rerollSingleSlot (timeline, slot, gatherParams (0));
    commitChordEdit (std::move (timeline), slot);
}

void KorvuAudioProcessor::replaceChordSlot (int slot, const ChordSpec& chord, bool lock)
{
    const EditLock edit (editMutex);
    if (! isValidSlot (slot))
        return;

    auto timeline = events;
    timeline[(size_t) slot].spec = chord;
    if (lock)
        timeline[(size_t) slot].locked = true;
    commitChordEdit (std::move (timeline), slot);
}

void KorvuAudioProcessor::splitChordSlot (int slot)
{
    const EditLock edit (editMutex);
    if (! isValidSlot (slot))
        return;

    const double length = events[(size_t) slot].lengthBeats;
    if (length < 1.0)
        return;

    // Half the length on a half-beat grid: 4 -> 2 + 2, 3 -> 1.5 + 1.5, 1.5 -> 1 + 0.5.
    double first = std::round (length) / 2.0;
    // Keeps both parts at least half a beat long. A length of 2.5 rounds to 3, so the first part
    // gets 1.5 and the second 1.
    first = first < 0.5 ? 0.5 : std::min (first, length - 0.5);

    auto timeline = events;
    auto& original = timeline[(size_t) slot];
    original.lengthBeats = first;

    auto second = original;
    second.startBeat = original.startBeat + first;
    second.lengthBeats = length - first;
    second.locked = false;
    second.anticipated = isOffTheBeatGrid (second.startBeat);
    // The insertion can move the whole vector, so the reference to the original slot must not be
    // used from here on.
    timeline.insert (timeline.begin() + slot + 1, second);

    // The second half starts as a copy of the first, so it gets a chord of its own here, before
    // the voicing pass.
    harmonyEngine.rerollSingleSlot (timeline, slot + 1, gatherParams (0));
    timeline = revoiceAllUnlockedAndEdited (std::move (timeline), slot + 1);
    auto schedule = prepareSchedule (timeline, currentSeed);

    installEdit (timeline, schedule);
}

void KorvuAudioProcessor::deleteChordSlot (int slot)
{
    const EditLock edit (editMutex);
    // The last remaining slot cannot be deleted, so a neighbour always exists to take over the
    // freed beats.
    if (! isValidSlot (slot) || events.size() < 2)
        return;

    auto timeline = events;
    const auto removed = timeline[(size_t) slot];
    if (slot > 0)
    {
        timeline[(size_t) slot - 1].lengthBeats += removed.lengthBeats;
    }
    else
    {
        // The first slot has no predecessor, so its successor is stretched back over it. With
        // slots of 4 and 2 beats, the second then starts where the first did and lasts 6.
        auto& next = timeline[1];
        next.startBeat = removed.startBeat;
        next.lengthBeats += removed.lengthBeats;
        next.anticipated = false;
    }
    timeline.erase (timeline.begin() + slot);
    // Needed explicitly because this edit skips the re-voicing step, which otherwise renumbers.
    renumber (timeline);

    // The merged slot keeps its chord and notes: nothing is re-voiced.
    auto schedule = prepareSchedule (timeline, currentSeed);

    installEdit (timeline, schedule);
}

void KorvuAudioProcessor::moveChordSlot (int from, int insertIndex)
{
    const EditLock edit (editMutex);
    const int count = (int) events.size();
    if (count < 2 || ! isValidSlot (from))
        return;

    // The insert index names a gap in the list as it stands before the removal, from 0 (in front)
    // to count (behind the last slot).
    const int destination = std::clamp (insertIndex, 0, count);
    if (destination == from || destination == from + 1)
        return;  // it would stay where it is

    auto timeline = events;
    auto moved = timeline[(size_t) from];
    timeline.erase (timeline.begin() + from);
    // Removing the slot shifts later gaps down by one: moving slot 1 to gap 3 puts it at position
    // 2, while moving slot 3 to gap 1 leaves the target at 1.
    const int newPosition = destination > from ? destination - 1 : destination;
    timeline.insert (timeline.begin() + newPosition, moved);

    // Lay the slots out again from the start; each keeps its length.
    double start = 0.0;
    for (size_t i = 0; i < timeline.size(); ++i)
    {
        timeline[i].startBeat = start;
        timeline[i].anticipated = i > 0 && isOffTheBeatGrid (start);
        start += timeline[i].lengthBeats;
    }

    // A locked slot keeps its voicing; an unlocked one is voiced for its new neighbours.
    timeline = revoiceAllUnlockedAndEdited (std::move (timeline), moved.locked ? -1 : newPosition);
    auto schedule = prepareSchedule (timeline, currentSeed);

    installEdit (timeline, schedule);
}

void KorvuAudioProcessor::resizeBoundaryBetweenSlots (int slot, double beat)
{
    const EditLock edit (editMutex);
    if (! isValidSlot (slot) || ! isValidSlot (slot + 1) || ! std::isfinite (beat))
        return;

    auto timeline = events;
    auto& a = timeline[(size_t) slot];
    auto& b = timeline[(size_t) slot + 1];
    const double start = a.startBeat;
    const double end = b.startBeat + b.lengthBeats;
    if (end - start < 1.0)
        return;  // no room for two half-beat slots

    double boundary = roundToHalfBeat (beat);
    // With slots spanning beats 0 to 8, a request for 5.3 rounds to 5.5, and one for 9 is held at
    // 7.5 so the second slot keeps half a beat.
    boundary = boundary < start + 0.5 ? start + 0.5 : std::min (boundary, end - 0.5);
    if (std::abs (boundary - b.startBeat) < 0.0001)
        return;

    a.lengthBeats = boundary - start;
    b.startBeat = boundary;
    b.lengthBeats = end - boundary;
    b.anticipated = isOffTheBeatGrid (boundary);

    // Only the times change: chords and notes stay, and no snapshot is taken.
    auto schedule = prepareSchedule (timeline, currentSeed);

    // Declared after the timeline and schedule, so the lock is released before those two are
    // destroyed.
    const std::lock_guard<TimedMutex> lock (stateMutex);
    installProgressionLocked (timeline, schedule);
}

} // namespace Korvu
