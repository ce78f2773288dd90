#pragma once

#include "model/ChordEvent.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Korvu
{

/**
    The undo history of a progression: a list of steps and the one the user
    is on. A new step after stepping back drops the steps ahead; a full
    history forgets its oldest step. Not thread-safe: the owner locks.
*/
class ProgressionHistory
{
public:
    /** One step: a progression, its length and the seed its performance was drawn with. */
    struct Snapshot
    {
        Timeline events;
        int lengthBars = 8;
        std::uint32_t seed = 1337;
    };

    static constexpr int kDefaultMaxEntries = 30;

    /** maxEntries below one keeps one. */
    explicit ProgressionHistory (int maxEntries = kDefaultMaxEntries);

    /** Records a step after the current one and makes it current. An empty
        progression is not recorded. */
    void push (Snapshot snapshot);
    /** Forgets every step. */
    void clear();

    /** The step before (or after) the current one, which becomes current, or
        nothing at the first (or last) step. current is what the user has now:
        edits that record no step of their own (locks, boundary drags,
        re-voicing) leave it different from the current step, and then it is
        recorded first, so that stepping back to it returns exactly that. */
    std::optional<Snapshot> stepBack (const Snapshot& current);
    std::optional<Snapshot> stepForward (const Snapshot& current);

    bool canStepBack() const noexcept;
    bool canStepForward() const noexcept;
    /** 1 for the oldest step; 0 when the history is empty. */
    int getPositionOneBased() const noexcept;
    int getCount() const noexcept;

private:
    void recordUnsavedChanges (const Snapshot& current);

    std::vector<Snapshot> entries;
    int index = -1;
    int maxEntries;
};

} // namespace Korvu
