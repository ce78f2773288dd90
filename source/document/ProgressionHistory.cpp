/*
 * Keeps undo steps in a vector, with an index on the current one. Adding a step cuts off those
 * ahead of it and, over the cap, drops the oldest, so a new step is last. Both stepping methods
 * first store the caller's present state if it differs from the current step, then move the index
 * and return a copy.
 */
#include "document/ProgressionHistory.h"

#include <algorithm>

namespace Korvu
{

ProgressionHistory::ProgressionHistory (int maxEntriesToKeep)
    : maxEntries (std::max (1, maxEntriesToKeep))
{
    // A push briefly holds one entry over the cap.
    entries.reserve ((size_t) maxEntries + 1);
}

void ProgressionHistory::push (Snapshot snapshot)
{
    if (snapshot.events.empty())
        return;

    // A new edit after stepping back discards the redo branch.
    if (canStepForward())
        entries.erase (entries.begin() + index + 1, entries.end());

    entries.push_back (std::move (snapshot));
    // A push adds one entry, so erasing one restores the cap. The index is set afterwards because
    // erasing the front shifts every position.
    if ((int) entries.size() > maxEntries)
        entries.erase (entries.begin());

    index = (int) entries.size() - 1;
}

void ProgressionHistory::clear()
{
    entries.clear();
    index = -1;
}

void ProgressionHistory::recordUnsavedChanges (const Snapshot& current)
{
    if (index < 0)
        return;
    const auto& entry = entries[(size_t) index];
    if (entry.events != current.events || entry.lengthBars != current.lengthBars || entry.seed != current.seed)
        push (current);
}

std::optional<ProgressionHistory::Snapshot> ProgressionHistory::stepBack (const Snapshot& current)
{
    // This can make a step back possible from the oldest step: with index 0, unsaved edits and a
    // cap above one, the push moves index to 1 and entry 0 is returned.
    recordUnsavedChanges (current);
    if (! canStepBack())
        return std::nullopt;
    --index;
    return entries[(size_t) index];
}

std::optional<ProgressionHistory::Snapshot> ProgressionHistory::stepForward (const Snapshot& current)
{
    // Unsaved edits cut off the steps ahead, so the call then returns nothing.
    recordUnsavedChanges (current);
    if (! canStepForward())
        return std::nullopt;
    ++index;
    return entries[(size_t) index];
}

bool ProgressionHistory::canStepBack() const noexcept
{
    return index > 0;
}

bool ProgressionHistory::canStepForward() const noexcept
{
    return index >= 0 && (size_t) index + 1 < entries.size();
}

int ProgressionHistory::getPositionOneBased() const noexcept
{
    return index >= 0 ? index + 1 : 0;
}

int ProgressionHistory::getCount() const noexcept
{
    return (int) entries.size();
}

} // namespace Korvu
