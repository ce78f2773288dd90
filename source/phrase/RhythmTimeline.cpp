/*
 * Builds a rhythm timeline around the locked slots of the previous one. Locked slots that start
 * inside the new length are copied, fresh slots are generated for all bars, and a cursor then
 * walks the sorted locked slots while fillGap cuts the fresh ones to fit between them. When fresh
 * slots are used, indexes are written last, once the order is final.
 */
#include "phrase/PhraseEngine.h"

#include <algorithm>
#include <cmath>

namespace Korvu
{
namespace
{
    constexpr std::uint32_t kTimelineSeedSalt = 0x9E3779B9u;

    void renumber (Timeline& timeline)
    {
        for (size_t i = 0; i < timeline.size(); ++i)
            timeline[i].index = (int) i;
    }

    /** A passing slot only stays one when it still ends a 16-beat block and stays short. */
    bool stillPassesAfterCut (double length, double end)
    {
        // The remainder past the last multiple of 16 must be near zero: an end at 32 passes, an
        // end at 28 leaves 12 and fails.
        return length <= 1.25 && std::abs (end - 16.0 * std::trunc (end / 16.0)) <= 0.05;
    }
} // namespace

void PhraseEngine::fillGap (Timeline& result, const Timeline& generated, double from, double to)
{
    if (to - from < 0.24)
        return;

    Timeline pieces;
    for (const auto& slot : generated)
    {
        const double start = std::max (slot.startBeat, from);
        const double end = std::min (slot.startBeat + slot.lengthBeats, to);
        // Slivers under half a beat are dropped here; the tiling below gives their time to a
        // neighbour.
        if (end - start < 0.5)
            continue;

        auto piece = slot;
        piece.startBeat = start;
        piece.lengthBeats = end - start;
        if (piece.passing && ! stillPassesAfterCut (piece.lengthBeats, end))
            piece.passing = false;
        pieces.push_back (piece);
    }

    if (pieces.empty())
    {
        ChordEvent filler;
        filler.startBeat = from;
        filler.lengthBeats = to - from;
        result.push_back (filler);
        return;
    }

    // Stretch the pieces so they tile the gap without holes.
    pieces.front().startBeat = from;
    for (size_t i = 0; i + 1 < pieces.size(); ++i)
        pieces[i].lengthBeats = pieces[i + 1].startBeat - pieces[i].startBeat;
    // For a gap 3.75..8 over slots 0..4 and 4..8, the 0.25 overlap is dropped and the second slot,
    // now both front and back, grows to 3.75..8.
    pieces.back().lengthBeats = to - pieces.back().startBeat;

    result.insert (result.end(), pieces.begin(), pieces.end());
}

Timeline PhraseEngine::buildRhythmTimeline (const Timeline& previous, const GenerationParams& params) const
{
    const int bars = clampLengthBars (params.lengthBars);
    const double total = 4.0 * bars;

    Timeline kept;
    for (const auto& slot : previous)
    {
        // The negated less-than also drops a slot whose start is NaN.
        if (! slot.locked || ! (slot.startBeat < total - 0.01))
            continue;

        auto copy = slot;
        if (copy.startBeat + copy.lengthBeats > total)
            copy.lengthBeats = total - copy.startBeat;
        kept.push_back (copy);
    }

    // Everything locked and the phrase length unchanged: nothing to generate.
    if (! previous.empty() && kept.size() == previous.size()
        && std::abs (previous.back().startBeat + previous.back().lengthBeats - total) <= 0.01)
        return kept;

    RandomGenerator rng (RandomDraws::seedOrRandomDevice (params.seed) ^ kTimelineSeedSalt);

    Timeline generated;
    double blockStart = 0.0;
    for (int remaining = bars; remaining > 0;)
    {
        // Ten bars become blocks of 4, 4 and 2, starting at beats 0, 16 and 32.
        const int blockBars = std::min (remaining, 4);
        auto block = generateBlockForBars (params.phrasing, params.spice, blockBars, blockStart, rng);
        generated.insert (generated.end(), block.begin(), block.end());
        remaining -= blockBars;
        blockStart += 4.0 * blockBars;
    }

    if (kept.empty())
    {
        renumber (generated);
        return generated;
    }

    // The cursor walk below needs ascending starts, or gaps would be measured from the wrong slot.
    std::stable_sort (kept.begin(), kept.end(),
                      [] (const ChordEvent& a, const ChordEvent& b) { return a.startBeat < b.startBeat; });

    Timeline result;
    double cursor = 0.0;
    for (const auto& slot : kept)
    {
        if (slot.startBeat > cursor + 0.01)
            fillGap (result, generated, cursor, slot.startBeat);
        result.push_back (slot);
        cursor = slot.startBeat + slot.lengthBeats;
    }
    if (cursor < total - 0.01)
        fillGap (result, generated, cursor, total);

    renumber (result);
    return result;
}

} // namespace Korvu
