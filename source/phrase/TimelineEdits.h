#pragma once

#include "model/ChordEvent.h"

#include <functional>
#include <optional>

namespace Korvu
{

/**
    The arithmetic of the user's timeline edits: where slots start and end
    after a length change, a split, a delete, a move or a boundary drag.
    Pure functions of their arguments; chords, voicing, history and playback
    are the caller's. An edit that is refused returns no timeline.
*/
namespace TimelineEdits
{
    /** The grid slot edits work on. */
    struct SlotGrid
    {
        double beatsPerBar = 4.0;
        double minSlotBeats = 0.5;  // no edit makes a slot shorter than this
    };

    /** Writes each slot's position into its index. */
    void renumber (Timeline& timeline);

    /** Gives a longer phrase its new bars. It receives the old slots, every one
        locked so generation keeps their chords, and either one empty slot that
        spans the new bar (layOutNewBars false) or nothing after the old end
        (layOutNewBars true: the new bars still need their slots). It returns the
        timeline with chords and notes for the whole phrase. An empty phrase
        comes in empty, with layOutNewBars true. */
    using FillNewBars = std::function<Timeline (Timeline skeleton, bool layOutNewBars)>;

    /** The phrase of oldBars made newBars long. Shorter keeps the slots that start
        before the new end and cuts the last to it (at least the first slot stays,
        moved to the start); longer keeps every slot with its lock flag and lets
        fill add the new bars. The result is renumbered. */
    Timeline resizedToLength (const Timeline& timeline, int oldBars, int newBars,
                              const FillNewBars& fill, const SlotGrid& grid = {});

    /** The slot cut in two on the half-beat grid (4 -> 2 + 2, 3 -> 1.5 + 1.5,
        1.5 -> 1 + 0.5). The second half is unlocked and keeps the chord until the
        caller gives it its own. Refused for a slot shorter than two minimum slots. */
    std::optional<Timeline> withSlotSplit (const Timeline& timeline, int slot, const SlotGrid& grid = {});

    /** The slot removed, its time given to the slot before it (or, for the
        first slot, to the next one, which moves to the start). The merged slot
        keeps its chord and notes. Refused for the only slot. */
    std::optional<Timeline> withSlotDeleted (const Timeline& timeline, int slot);

    struct MovedSlot
    {
        Timeline timeline;
        int position = 0;  // where the moved slot ended up
    };

    /** The slot at from taken out and put in before insertIndex (clamped; the
        slot count puts it last); all slots are laid out again from the start,
        each keeping its length. Refused when the slot would stay where it is. */
    std::optional<MovedSlot> withSlotMoved (const Timeline& timeline, int from, int insertIndex);

    /** The boundary between slot and slot + 1 dragged to beat, snapped to half
        beats and leaving each side at least a minimum slot. Only the times
        change. Refused when nothing would move or there is no room. */
    std::optional<Timeline> withBoundaryMoved (const Timeline& timeline, int slot, double beat,
                                               const SlotGrid& grid = {});
} // namespace TimelineEdits

} // namespace Korvu
