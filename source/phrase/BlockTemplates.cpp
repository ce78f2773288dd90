/*
 * Lays out the chord slots of a block of one to four bars, giving each slot its time and its flags
 * but no harmony. generateBlockForBars copies a template to the block's place in the phrase and
 * may then push chords ahead of the bar line and add a passing chord at the end. Both passes edit
 * neighbouring slots together, so the block keeps its total length and has no gaps or overlaps.
 */
#include "phrase/PhraseEngine.h"

#include <algorithm>
#include <cmath>

namespace Korvu
{
namespace
{
    struct TemplateSlot
    {
        // Counted in beats from the start of the block; toSlots adds the block's own start.
        double start;
        double length;
        // Marks a chord the template already places ahead of the bar line, so the anticipation
        // pass leaves it where it is.
        bool anticipated;
    };

    using Template = std::vector<TemplateSlot>;

    Template simpleTemplate (int bars)
    {
        Template slots;
        for (int bar = 0; bar < bars; ++bar)
            slots.push_back ({ 4.0 * bar, 4.0, false });
        return slots;
    }

    // Templates for one to three bars. Three bars use the same layout in every mode.
    Template shortTemplate (PhrasingMode mode, int bars)
    {
        switch (bars)
        {
            case 1:
                if (mode == PhrasingMode::Cinematic)
                    return { { 0, 2, false }, { 2, 2, false } };
                return { { 0, 2.5, false }, { 2.5, 1.5, true } };
            case 2:
                if (mode == PhrasingMode::Cinematic)
                    return { { 0, 6, false }, { 6, 2, false } };
                return { { 0, 4, false }, { 4, 2, false }, { 6, 2, false } };
            default:
                return { { 0, 4, false }, { 4, 4, false }, { 8, 2, false }, { 10, 2, false } };
        }
    }

    // Uses one raw random number to pick a layout. The slots of each must follow on without gaps
    // and fill 16 beats, as the later passes only move borders between them.
    Template fourBarTemplate (PhrasingMode mode, std::uint32_t u)
    {
        switch (mode)
        {
            case PhrasingMode::Syncopated:
                switch (u % 3)
                {
                    case 0: return { { 0, 4, false }, { 4, 4, false }, { 8, 2, false }, { 10, 2, false }, { 12, 4, false } };
                    case 1: return { { 0, 8, false }, { 8, 4, false }, { 12, 2.5, false }, { 14.5, 1.5, true } };
                    default: return { { 0, 2.5, false }, { 2.5, 1.5, true }, { 4, 4, false }, { 8, 4, false }, { 12, 4, false } };
                }
            case PhrasingMode::Cinematic:
                switch (u % 3)
                {
                    case 0: return { { 0, 8, false }, { 8, 2, false }, { 10, 2, false }, { 12, 4, false } };
                    case 1: return { { 0, 6, false }, { 6, 2, false }, { 8, 4, false }, { 12, 4, false } };
                    default: return { { 0, 4, false }, { 4, 6, false }, { 10, 2, false }, { 12, 4, false } };
                }
            default:  // Groove
                // Two layouts, chosen by the lowest bit: one pushes the chord of bar 2, the other
                // that of bar 4.
                if ((u & 1u) == 0)
                    return { { 0, 3.5, false }, { 3.5, 4.5, true }, { 8, 2, false }, { 10, 2, false }, { 12, 4, false } };
                return { { 0, 4, false }, { 4, 2, false }, { 6, 2, false }, { 8, 3.5, false }, { 11.5, 4.5, true } };
        }
    }

    Timeline toSlots (const Template& slots, double blockStart)
    {
        Timeline timeline;
        // The extra place is for the passing chord that may be appended later.
        timeline.reserve (slots.size() + 1);
        for (const auto& t : slots)
        {
            ChordEvent slot;
            slot.startBeat = blockStart + t.start;
            slot.lengthBeats = t.length;
            slot.anticipated = t.anticipated;
            timeline.push_back (slot);
        }
        return timeline;
    }

    bool isOnBarLine (double beatInBlock)
    {
        return std::abs (beatInBlock - 4.0 * std::trunc (beatInBlock / 4.0)) < 0.001;
    }

    /** Pushes chords that land on a bar line half a beat (Groove: sometimes a
        quarter) ahead of it, so the block breathes like a played part. */
    void applyAnticipationPass (Timeline& block, PhrasingMode mode, float spice, double blockStart, RandomGenerator& rng)
    {
        // Cinematic blocks are pushed only with enough spice; blocks left out here take no draws.
        const bool runs = mode == PhrasingMode::Syncopated || mode == PhrasingMode::Groove
                       || (mode == PhrasingMode::Cinematic && spice > 0.45f);
        if (! runs || block.size() < 2)
            return;

        const float probability = mode == PhrasingMode::Syncopated ? 0.6f
                                : mode == PhrasingMode::Groove     ? 0.5f
                                                                   : 0.28f;
        // Remembers any push so far, including those built into the template, for the fallback on
        // the last chord.
        bool pushed = false;

        // Starts at the second slot because a push takes its time from the slot before.
        for (size_t i = 1; i < block.size(); ++i)
        {
            auto& slot = block[i];
            auto& previous = block[i - 1];

            if (slot.anticipated)
            {
                pushed = true;
                continue;
            }

            // The previous chord needs two beats so that it keeps at least 1.5 after giving up
            // half a beat.
            if (! isOnBarLine (slot.startBeat - blockStart) || previous.lengthBeats < 2.0)
                continue;

            bool push = RandomDraws::uniformFloat (rng) < probability;
            // The fallback reaches the last chord only if it passed the test above, that is, if it
            // starts on a bar line after a chord of two beats or more.
            if (! push && ! pushed && mode != PhrasingMode::Cinematic && i == block.size() - 1)
                push = true;  // a syncopated block always ends with at least one push

            if (! push)
                continue;

            double amount = 0.5;
            // Groove takes this second draw only for chords that are pushed.
            if (mode == PhrasingMode::Groove)
                amount = RandomDraws::uniformFloat (rng) < 0.4f ? 0.25 : 0.5;

            // Moves the border between the two chords: with 0 to 4 and 4 to 8, a push of 0.5 gives
            // 0 to 3.5 and 3.5 to 8.
            previous.lengthBeats -= amount;
            slot.startBeat -= amount;
            slot.lengthBeats += amount;
            slot.anticipated = true;
            pushed = true;
        }
    }

    /** Sometimes steals the last beat of a four-bar block for a passing chord. */
    void applyPassingChordPass (Timeline& block, PhrasingMode mode, float spice, int bars, RandomGenerator& rng)
    {
        if (block.empty())
            return;

        // Stays 0 for short blocks and low spice. The draw below is still made if the last chord
        // is long enough, and cannot succeed, since it is at least 0.
        float probability = 0.0f;
        if (bars >= 4 && spice >= 0.18f)
        {
            // Maps spice 0.18..1 to 0..1: spice 0.59 gives t = 0.5, and so 0.455 in Groove.
            const float t = std::max (spice - 0.18f, 0.0f) / 0.82f;
            probability = mode == PhrasingMode::Groove       ? 0.18f + 0.55f * t
                        : mode == PhrasingMode::Syncopated   ? 0.14f + 0.48f * t
                                                             : 0.08f + 0.32f * t;
        }

        auto& last = block.back();
        // The last chord must keep at least two beats after the passing chord takes one.
        if (last.lengthBeats < 3.0)
            return;

        if (RandomDraws::uniformFloat (rng) < probability)
        {
            last.lengthBeats -= 1.0;
            ChordEvent passing;
            // Uses the shortened length, so the passing chord begins where the last chord now
            // ends: 12 to 16 becomes 12 to 15 plus 15 to 16.
            passing.startBeat = last.startBeat + last.lengthBeats;
            passing.lengthBeats = 1.0;
            passing.passing = true;
            block.push_back (passing);
        }
    }
} // namespace

Timeline PhraseEngine::generateBlockForBars (PhrasingMode mode, float spice, int bars, double blockStart, RandomGenerator& rng) const
{
    bars = std::clamp (bars, 1, 4);
    const int modeNumber = static_cast<int> (mode);
    if (modeNumber < 1 || modeNumber >= kNumPhrasingModes)
        return toSlots (simpleTemplate (bars), blockStart);  // Simple (and unknown modes): one chord per bar

    // One-bar blocks skip both passes and leave the generator untouched.
    if (bars == 1)
        return toSlots (shortTemplate (mode, 1), blockStart);

    // Only four-bar blocks draw a number for the layout.
    auto block = bars == 4 ? toSlots (fourBarTemplate (mode, rng()), blockStart)
                           : toSlots (shortTemplate (mode, bars), blockStart);

    // The pushes come first because they can lengthen the last chord, and the passing chord pass
    // decides by that length.
    applyAnticipationPass (block, mode, spice, blockStart, rng);
    applyPassingChordPass (block, mode, spice, bars, rng);
    return block;
}

} // namespace Korvu
