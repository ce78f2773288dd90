/*
 * Carries out the user's edits to single slots of the progression. Most edits take the edit lock,
 * change a copy of events, voice it where needed, render its schedule, and only then take the
 * state lock to swap both in. A history step follows once the state lock is released. Changes to a
 * chord go through commitChordEdit, which also lets the listener sound the new notes. Toggling a
 * lock flips a flag in place, and dragging a boundary installs new times without a history step.
 */
#include "document/KorvuDocument.h"

#include "phrase/TimelineEdits.h"
#include "document/OctaveShift.h"

namespace Korvu
{
bool KorvuDocument::isValidSlot (int slot) const noexcept
{
    return slot >= 0 && (size_t) slot < events.size();
}

// An editedSlot of -1, or one past the end, matches no slot, so no notes are cleared and the whole
// timeline is just voiced and humanised.
Timeline KorvuDocument::revoiceAllUnlockedAndEdited (Timeline timeline, int editedSlot) const
{
    TimelineEdits::renumber (timeline);
    // An edited slot is voiced anew even when it is locked.
    if (editedSlot >= 0 && (size_t) editedSlot < timeline.size())
        timeline[(size_t) editedSlot].notes.clear();
    return voiceAndHumanise (std::move (timeline), store.gatherParams (0));
}

// Expects the caller to hold the edit lock and to have rendered the schedule already, so the state
// lock covers no more than the swap.
void KorvuDocument::installEdit (Timeline& timeline, PreparedSchedule& schedule)
{
    {
        const std::lock_guard<TimedMutex> lock (stateMutex);
        installProgressionLocked (timeline, schedule);
    }
    pushHistorySnapshot();
}

// The slot must be valid for this timeline, since its notes are indexed below without a check.
void KorvuDocument::commitChordEdit (Timeline timeline, int slot)
{
    timeline = revoiceAllUnlockedAndEdited (std::move (timeline), slot);
    auto schedule = prepareSchedule (timeline, currentSeed);
    // Copied before the install, because installing leaves the previous progression in timeline
    // and the old chord would be heard instead.
    auto newNotes = timeline[(size_t) slot].notes;
    shiftIntoPlayableRange (newNotes, store.getOctaveShift());

    {
        const std::lock_guard<TimedMutex> lock (stateMutex);
        installProgressionLocked (timeline, schedule);

        // Let the user hear the new chord, in the octave the phrase plays it in.
        if (listener != nullptr)
            listener->chordEditedLocked (newNotes, slot);
    }
    pushHistorySnapshot();
}

//==============================================================================
void KorvuDocument::toggleSlotLock (int slot)
{
    // The flag is written straight into events, which the audio thread reads under the state lock,
    // so both locks are needed, the edit lock first.
    const EditLock edit (editMutex);
    const std::lock_guard<TimedMutex> lock (stateMutex);
    if (isValidSlot (slot))
        events[(size_t) slot].locked = ! events[(size_t) slot].locked;
}

void KorvuDocument::rerollChordSlot (int slot)
{
    const EditLock edit (editMutex);
    if (! isValidSlot (slot))
        return;

    auto timeline = events;
    harmonyEngine.rerollSingleSlot (timeline, slot, store.gatherParams (0));
    commitChordEdit (std::move (timeline), slot);
}

void KorvuDocument::replaceChordSlot (int slot, const ChordSpec& chord, bool lock)
{
    const EditLock edit (editMutex);
    if (! isValidSlot (slot))
        return;

    auto timeline = events;
    timeline[(size_t) slot].spec = chord;
    // Passing false leaves an existing lock as it was; it does not open the slot.
    if (lock)
        timeline[(size_t) slot].locked = true;
    commitChordEdit (std::move (timeline), slot);
}

void KorvuDocument::splitChordSlot (int slot)
{
    const EditLock edit (editMutex);
    auto split = TimelineEdits::withSlotSplit (events, slot);
    if (! split)
        return;

    // Splitting slot 2 leaves slot 2 its chord and draws a new one for slot 3, which is then also
    // the slot voiced anew.
    harmonyEngine.rerollSingleSlot (*split, slot + 1, store.gatherParams (0));
    auto timeline = revoiceAllUnlockedAndEdited (std::move (*split), slot + 1);
    auto schedule = prepareSchedule (timeline, currentSeed);

    installEdit (timeline, schedule);
}

void KorvuDocument::deleteChordSlot (int slot)
{
    const EditLock edit (editMutex);
    auto timeline = TimelineEdits::withSlotDeleted (events, slot);
    if (! timeline)
        return;

    // The merged slot keeps its chord and notes: nothing is re-voiced.
    auto schedule = prepareSchedule (*timeline, currentSeed);

    installEdit (*timeline, schedule);
}

void KorvuDocument::moveChordSlot (int from, int insertIndex)
{
    const EditLock edit (editMutex);
    auto moved = TimelineEdits::withSlotMoved (events, from, insertIndex);
    if (! moved)
        return;

    // A locked slot keeps its voicing; an unlocked one is voiced for its new neighbours.
    const bool keepsVoicing = moved->timeline[(size_t) moved->position].locked;
    // The lock flag was read beforehand because this call moves the slots out of the result;
    // position is a separate member and stays readable.
    auto timeline = revoiceAllUnlockedAndEdited (std::move (moved->timeline), keepsVoicing ? -1 : moved->position);
    auto schedule = prepareSchedule (timeline, currentSeed);

    installEdit (timeline, schedule);
}

void KorvuDocument::resizeBoundaryBetweenSlots (int slot, double beat)
{
    const EditLock edit (editMutex);
    auto timeline = TimelineEdits::withBoundaryMoved (events, slot, beat);
    if (! timeline)
        return;

    // Only the times change: chords and notes stay, and no snapshot is taken.
    auto schedule = prepareSchedule (*timeline, currentSeed);

    const std::lock_guard<TimedMutex> lock (stateMutex);
    installProgressionLocked (*timeline, schedule);
}

} // namespace Korvu
