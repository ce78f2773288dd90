/*
 * Computes the new slot times for each edit of a phrase. The edits work on a copy and leave their
 * input untouched; a refused split, delete, move or boundary drag returns nullopt. Resizing picks
 * between cutting, keeping and lengthening, and only lengthening or an empty phrase calls the fill
 * callback. Edits that add, remove or reorder slots end in renumber, while split, move and
 * boundary drag recompute the anticipated flag from the new start.
 */
#include "phrase/TimelineEdits.h"

#include <algorithm>
#include <cmath>

namespace Korvu::TimelineEdits
{
namespace
{
    /** A start off the beat grid is a pushed chord. */
    bool isOffTheBeatGrid (double beat)
    {
        return std::abs (beat - std::trunc (beat)) > 0.01;
    }

    double roundToHalfBeat (double beat)
    {
        return std::round (beat * 2.0) / 2.0;  // halves away from zero
    }

    bool isValidSlot (const Timeline& timeline, int slot)
    {
        return slot >= 0 && (size_t) slot < timeline.size();
    }

    Timeline shortenedTo (Timeline timeline, double newEnd)
    {
        Timeline kept;
        for (auto& slot : timeline)
            if (slot.startBeat < newEnd - 0.1)
                kept.push_back (std::move (slot));
        // A phrase always keeps at least its first slot, stretched from the start.
        if (kept.empty())
        {
            // When kept is empty the loop above has moved nothing out, so front() is still intact.
            kept.push_back (std::move (timeline.front()));
            kept.back().startBeat = 0.0;
        }
        for (auto& slot : kept)
            if (slot.getEndBeat() > newEnd)
                slot.lengthBeats = newEnd - slot.startBeat;
        // Dropping a slot that starts within 0.1 beats of the new end can leave a hole. With
        // newEnd 8 and a slot at 7.95 dropped, the slot at 4 is stretched from 3.95 to 4 beats.
        kept.back().lengthBeats = newEnd - kept.back().startBeat;
        return kept;
    }

    Timeline lengthenedTo (const Timeline& timeline, double newEnd, bool byOneBar, const FillNewBars& fill)
    {
        // The existing slots keep their chords (locked for the generation);
        // only the new bars get fresh slots.
        auto skeleton = timeline;
        for (auto& slot : skeleton)
            slot.locked = true;

        if (byOneBar)
        {
            ChordEvent added;
            added.startBeat = timeline.back().getEndBeat();
            added.lengthBeats = newEnd - added.startBeat;
            skeleton.push_back (added);
        }

        auto filled = fill (std::move (skeleton), ! byOneBar);
        // Lock flags are restored by position, so fill must return the old slots first and in
        // their old order. The size checks cover a shorter result.
        for (size_t i = 0; i < filled.size() && i < timeline.size(); ++i)
            filled[i].locked = timeline[i].locked;
        return filled;
    }
} // namespace

void renumber (Timeline& timeline)
{
    for (size_t i = 0; i < timeline.size(); ++i)
        timeline[i].index = (int) i;
}

Timeline resizedToLength (const Timeline& timeline, int oldBars, int newBars,
                          const FillNewBars& fill, const SlotGrid& grid)
{
    const double newEnd = newBars * grid.beatsPerBar;
    Timeline result;
    // back() needs at least one slot, so an empty phrase goes straight to fill.
    if (timeline.empty())
    {
        result = fill ({}, true);
    }
    else
    {
        const double oldEnd = timeline.back().getEndBeat();
        // The choice compares beats with a 0.01 tolerance, not bar counts; oldBars only decides
        // whether the one-bar path is taken.
        if (oldEnd - 0.01 > newEnd)
            result = shortenedTo (timeline, newEnd);
        else if (newEnd > oldEnd + 0.01)
            result = lengthenedTo (timeline, newEnd, newBars == oldBars + 1, fill);
        else
            result = timeline;
    }
    renumber (result);
    return result;
}

std::optional<Timeline> withSlotSplit (const Timeline& timeline, int slot, const SlotGrid& grid)
{
    if (! isValidSlot (timeline, slot))
        return std::nullopt;

    const double length = timeline[(size_t) slot].lengthBeats;
    if (length < 2.0 * grid.minSlotBeats)
        return std::nullopt;

    // Half the length on a half-beat grid.
    double first = std::round (length) / 2.0;
    // A length of 2.5 rounds to 3 and splits into 1.5 and 1. The clamp keeps both halves at the
    // minimum or longer, which the length check above makes possible.
    first = first < grid.minSlotBeats ? grid.minSlotBeats : std::min (first, length - grid.minSlotBeats);

    auto result = timeline;
    auto& original = result[(size_t) slot];
    original.lengthBeats = first;

    // Copied before the insert below, which can reallocate and leave original dangling.
    auto second = original;
    second.startBeat = original.startBeat + first;
    second.lengthBeats = length - first;
    second.locked = false;
    second.anticipated = isOffTheBeatGrid (second.startBeat);
    result.insert (result.begin() + slot + 1, second);
    renumber (result);
    return result;
}

std::optional<Timeline> withSlotDeleted (const Timeline& timeline, int slot)
{
    if (! isValidSlot (timeline, slot) || timeline.size() < 2)
        return std::nullopt;

    auto result = timeline;
    // Refers to the input rather than result, so neither the changes nor the erase touch it.
    const auto& removed = timeline[(size_t) slot];
    if (slot > 0)
    {
        result[(size_t) slot - 1].lengthBeats += removed.lengthBeats;
    }
    else
    {
        auto& next = result[1];
        next.startBeat = removed.startBeat;
        next.lengthBeats += removed.lengthBeats;
        next.anticipated = false;
    }
    result.erase (result.begin() + slot);
    renumber (result);
    return result;
}

std::optional<MovedSlot> withSlotMoved (const Timeline& timeline, int from, int insertIndex)
{
    const int count = (int) timeline.size();
    if (count < 2 || ! isValidSlot (timeline, from))
        return std::nullopt;

    const int destination = std::clamp (insertIndex, 0, count);
    if (destination == from || destination == from + 1)
        return std::nullopt;  // it would stay where it is

    // Erasing the slot shifts later positions down by one: moving slot 1 to insertIndex 3 lands at
    // position 2.
    MovedSlot moved { timeline, destination > from ? destination - 1 : destination };
    auto& result = moved.timeline;
    const auto slot = result[(size_t) from];
    result.erase (result.begin() + from);
    result.insert (result.begin() + moved.position, slot);

    // Lay the slots out again from the start; each keeps its length.
    double start = 0.0;
    for (size_t i = 0; i < result.size(); ++i)
    {
        result[i].startBeat = start;
        result[i].anticipated = i > 0 && isOffTheBeatGrid (start);
        start += result[i].lengthBeats;
    }
    renumber (result);
    return moved;
}

std::optional<Timeline> withBoundaryMoved (const Timeline& timeline, int slot, double beat, const SlotGrid& grid)
{
    // Without the finite check, a NaN beat would get through the clamp and into the slot times.
    if (! isValidSlot (timeline, slot) || ! isValidSlot (timeline, slot + 1) || ! std::isfinite (beat))
        return std::nullopt;

    auto result = timeline;
    auto& a = result[(size_t) slot];
    auto& b = result[(size_t) slot + 1];
    const double start = a.startBeat;
    const double end = b.startBeat + b.lengthBeats;
    if (end - start < 2.0 * grid.minSlotBeats)
        return std::nullopt;  // no room for two minimum slots

    // Snapped first and clamped second, so the minimum wins over the half-beat grid: with a start
    // of 0.75 and a minimum of 0.5, a drag to 1 gives 1.25.
    double boundary = roundToHalfBeat (beat);
    boundary = boundary < start + grid.minSlotBeats ? start + grid.minSlotBeats
                                                    : std::min (boundary, end - grid.minSlotBeats);
    if (std::abs (boundary - b.startBeat) < 0.0001)
        return std::nullopt;

    a.lengthBeats = boundary - start;
    b.startBeat = boundary;
    b.lengthBeats = end - boundary;
    b.anticipated = isOffTheBeatGrid (boundary);
    // Order and count are unchanged, so the indexes still hold.
    return result;
}

} // namespace Korvu::TimelineEdits
