/*
 * Fills a timeline with chords in two passes over one random generator. The first pass sorts the
 * non-passing slots into 16-beat blocks and walks them in order, choosing a scale degree from the
 * slot's place in the phrase and the degree before it, then building a chord on it. The second
 * pass fills the passing slots, which need the finished chord after them as a target. Locked slots
 * keep their chords but still steer their neighbours. Both passes share the generator, so adding,
 * dropping or reordering a draw changes all that follows for a given seed.
 */
#include "harmony/HarmonyEngine.h"

#include "harmony/HarmonyRules.h"

#include <cmath>

namespace Korvu
{
namespace
{
    using namespace HarmonyRules;

    /** The scale, its resolved type and the generator of one population. */
    struct HarmonyContext
    {
        // Degrees are indices 0 to 6 into this scale, counted from the tonic. The initialiser in
        // makeContext is positional, so the order of these fields matters.
        ScalePitchClasses scale;
        ScaleType resolved;
        MoodType mood;
        float spice;
    };

    HarmonyContext makeContext (const GenerationParams& params)
    {
        return { HarmonyEngine::getScalePitchClasses (params.key, params.scale, params.mood),
                 HarmonyEngine::resolveScale (params.scale, params.mood),
                 params.mood,
                 params.spice };
    }

    int chooseStartDegree (MoodType mood, RandomGenerator& rng)
    {
        // Moods in the default case start on the tonic without drawing from the generator. The
        // repeated case labels share one set of options, each picked with equal weight.
        switch (moodValue (mood))
        {
            case 0: case 4: { static const int options[] { 3, 0, 5 }; return options[RandomDraws::below (rng, 3)]; }
            case 3: case 6: { static const int options[] { 1, 0, 3 }; return options[RandomDraws::below (rng, 3)]; }
            default: return 0;
        }
    }

    int chooseCadenceDegree (const HarmonyContext& ctx, RandomGenerator& rng)
    {
        // Degrees 4 and 3 are offered in each scale, and the third option depends on the mode. In
        // C major degree 6 is the diminished B triad, so degree 1 is used; in C minor degree 1 is
        // the diminished D triad, so degree 6 is used.
        const bool minorish = ctx.resolved == ScaleType::Minor || ctx.resolved == ScaleType::Phrygian;
        std::vector<int> candidates;
        for (int degree : { 4, 3, minorish ? 6 : 1 })
            if (! isDiminishedDegree (ctx.scale, degree))
                candidates.push_back (degree);

        // Keeps the bound of the draw above zero and the index valid if the filter rejects
        // everything.
        if (candidates.empty())
            candidates = { 4, 3 };

        return candidates[RandomDraws::below (rng, (std::uint32_t) candidates.size())];
    }

    int chooseFreshThirdBlockDegree (const HarmonyContext& ctx, int startDegree, RandomGenerator& rng)
    {
        const std::vector<int> pool = isMinorLike (ctx.resolved) ? std::vector<int> { 5, 3, 2, 6 }
                                                                 : std::vector<int> { 3, 5, 1 };
        std::vector<int> candidates;
        for (int degree : pool)
            if (degree != startDegree && ! isDiminishedDegree (ctx.scale, degree))
                candidates.push_back (degree);

        if (candidates.empty())
            return 3;
        return candidates[RandomDraws::below (rng, (std::uint32_t) candidates.size())];
    }

    /** A degree that moves away from prev, avoiding diminished triads unless the mood likes them. */
    int chooseFreeDegree (const HarmonyEngine& engine, const HarmonyContext& ctx, int prev, RandomGenerator& rng)
    {
        // Mood and spice must both allow it before a diminished degree is accepted at once.
        const bool dissonanceWelcome = isExtendedDissonanceMood (ctx.mood) && ctx.spice > 0.55f;

        int v = prev;
        for (int attempt = 0; attempt < 7; ++attempt)
        {
            v = engine.chooseNextDegree (prev, ctx.mood, ctx.spice, rng);
            if (v != prev && (! isDiminishedDegree (ctx.scale, v) || dissonanceWelcome))
                break;
        }

        // After seven rejected draws v still holds the last one. A repeat always falls back, to
        // degree 3 from the tonic and to the tonic from anywhere else. A diminished degree is kept
        // here if the mood is an extended-dissonance one, even at low spice, so the spice limit
        // above is a preference and not a ban.
        if (v == prev || (isDiminishedDegree (ctx.scale, v) && ! isExtendedDissonanceMood (ctx.mood)))
            v = prev == 0 ? 3 : 0;
        return v;
    }
    /** Non-passing slots grouped into 16-beat blocks; a chord pushed half a
        beat ahead of a block still belongs to it. Numbers the slots too. */
    std::vector<std::vector<size_t>> groupIntoBlocks (Timeline& timeline, int blockCount)
    {
        std::vector<std::vector<size_t>> blocks ((size_t) blockCount);
        for (size_t i = 0; i < timeline.size(); ++i)
        {
            auto& slot = timeline[i];
            slot.index = (int) i;
            if (slot.passing)
                continue;

            // Adding half a beat puts a chord at beat 15.5 into block 1, since 16 / 16 is 1, while
            // one at 15.25 stays in block 0. The clamp is done in double before the cast, so a
            // very late start cannot overflow the int, and negative starts land in block 0.
            const double position = std::floor ((slot.startBeat + 0.5) * 0.0625);
            const int block = position >= 1.0 ? (int) std::min (position, (double) (blockCount - 1)) : 0;
            blocks[(size_t) block].push_back (i);
        }
        return blocks;
    }

    /** Where one slot sits in the phrase's blocks, and what the phrase is. */
    struct SlotPlace
    {
        // Block and indexInBlock count from 0. The field bars is the clamped length, lengthBars
        // the value as requested.
        int block, indexInBlock, slotsInBlock, blockCount, bars, lengthBars;
    };

    /** The degree a slot gets, and whether it leads into a cadence or ends the phrase. */
    struct DegreeChoice
    {
        int degree = 0;
        bool cadenceApproach = false;
        bool finalChord = false;
    };

    DegreeChoice chooseSlotDegree (const HarmonyEngine& engine, const HarmonyContext& ctx, const SlotPlace& at,
                                   const Timeline& timeline, const std::vector<std::vector<size_t>>& blocks,
                                   int startDegree, int prev, RandomGenerator& rng)
    {
        const int b = at.block, j = at.indexInBlock, m = at.slotsInBlock;
        // A block is short if it has fewer than two slots or the phrase ends inside it. With 6
        // bars, block 1 would need 8, so it gets neither a cadence nor a final chord.
        const bool isShort = m < 2 || 4 * b + 4 > at.bars;
        const bool lastFull = ! isShort && b == at.blockCount - 1;
        // For 8 bars the first test picks block 0 of two, and for 16 bars block 1 of four. Block 2
        // always qualifies.
        const bool halfCadence = (b == at.blockCount / 2 - 1 && at.lengthBars >= 6) || b == 2;
        const bool isLast = j == m - 1;

        if (b == 0 && j == 0)
            return { startDegree };
        if (b == 2 && j == 0)
            return { chooseFreshThirdBlockDegree (ctx, startDegree, rng) };
        // The order of these tests decides which rule wins, and this one comes before the cadence.
        // In an 8-bar phrase with four slots in block 1, slots 0 and 1 echo, slot 2 is chosen
        // freely as the lead-in, and slot 3 ends the phrase. Block 0 has been filled by now
        // because blocks are visited in ascending order.
        if ((b == 1 || b == 3) && j <= 1 && j < (int) blocks[0].size() && ! ((isLast && lastFull) || (m >= 3 && j == m - 2)))
        {
            // Echo the opening's degree; the chord itself is built anew.
            const int g = timeline[blocks[0][(size_t) j]].spec.degree;
            // A locked opening chord may carry degree -1, which cannot be built on, so the start
            // degree stands in.
            return { (g < 0 || isDiminishedDegree (ctx.scale, g)) ? startDegree : g };
        }
        if (isLast && halfCadence && ! isShort)
            return { chooseCadenceDegree (ctx, rng), true, false };
        if (isLast && b == at.blockCount - 1 && at.lengthBars >= 4 && ! isShort)
        {
            DegreeChoice ending { 0, false, true };
            // The draw gives 0 to 99, so 30 values out of 100 pass. At lower spice the condition
            // short-circuits and nothing is drawn.
            if (ctx.spice > 0.72f && RandomDraws::below (rng, 100) <= 29)
                ending.degree = ctx.resolved == ScaleType::Minor ? 5 : 3;  // a deceptive ending
            return ending;
        }
        return { chooseFreeDegree (engine, ctx, prev, rng) };
    }
} // namespace

void HarmonyEngine::populateHarmony (Timeline& timeline, const GenerationParams& params) const
{
    if (timeline.empty())
        return;

    RandomGenerator rng (RandomDraws::seedOrRandomDevice (params.seed));
    const auto ctx = makeContext (params);

    const int bars = clampLengthBars (params.lengthBars);
    // Rounds up to whole four-bar blocks: 5 to 8 bars give two, 9 bars give three. The result is
    // at least 1 for short phrases, which the clamp in groupIntoBlocks relies on.
    const int blockCount = params.lengthBars < 5 ? 1 : (bars + 3) / 4;
    const auto blocks = groupIntoBlocks (timeline, blockCount);

    const int startDegree = chooseStartDegree (ctx.mood, rng);
    int prev = startDegree;

    for (int b = 0; b < blockCount; ++b)
    {
        const auto& block = blocks[(size_t) b];
        for (int j = 0; j < (int) block.size(); ++j)
        {
            auto& slot = timeline[block[(size_t) j]];
            if (slot.locked)
            {
                // A locked chord without a degree leaves prev at the last known one, so the next
                // slot still moves away from a real degree.
                if (slot.spec.degree >= 0)
                    prev = slot.spec.degree;
                continue;
            }

            const SlotPlace at { b, j, (int) block.size(), blockCount, bars, params.lengthBars };
            const auto choice = chooseSlotDegree (*this, ctx, at, timeline, blocks, startDegree, prev, rng);
            slot.spec = buildChordForDegree (choice.degree, ctx.scale, ctx.resolved, ctx.mood, ctx.spice,
                                             choice.cadenceApproach, choice.finalChord, rng);
            prev = choice.degree;
        }
    }

    // Passing slots last: each approaches the chord after it, the last one the first.
    for (size_t i = 0; i < timeline.size(); ++i)
    {
        auto& slot = timeline[i];
        if (slot.passing && ! slot.locked)
            slot.spec = createPassingChord (timeline[(i + 1) % timeline.size()].spec, params, rng);
    }
}

ChordSpec HarmonyEngine::createPassingChord (const ChordSpec& target, const GenerationParams& params, RandomGenerator& rng) const
{
    const auto ctx = makeContext (params);
    const int mood = moodValue (ctx.mood);

    // Chromatic approach chords need high spice, or moderate spice in an extended-dissonance mood.
    // They carry degree -1 because they are built from the target's root and not from the scale.
    if ((isExtendedDissonanceMood (ctx.mood) && ctx.spice >= 0.42f) || ctx.spice >= 0.62f)
    {
        ChordSpec chord;
        chord.degree = -1;
        chord.borrowed = true;

        const int targetRoot = wrapPitchClass (target.root);
        const float u = RandomDraws::uniformFloat (rng);

        // One draw serves both tests. For moods 3 and 6 above 0.5 spice, values below 0.45 give
        // the substitution, those above 0.72 the diminished seventh, and the rest the dominant.
        // Towards a target on D (2), the roots are Eb (3), C# (13 wrapped to 1) and A (9).
        if ((mood == 6 || mood == 3) && ctx.spice > 0.5f && u < 0.45f)
        {
            chord.root = wrapPitchClass (targetRoot + 1);  // tritone substitution
            chord.quality = ctx.spice > 0.68f ? ChordQuality::Dominant9 : ChordQuality::Dominant7;
        }
        else if (mood == 8 || u > 0.72f)
        {
            chord.root = wrapPitchClass (targetRoot + 11);  // leading-tone diminished seventh
            chord.quality = ChordQuality::Diminished7;
        }
        else
        {
            chord.root = wrapPitchClass (targetRoot + 7);  // secondary dominant
            chord.quality = ctx.spice > 0.55f ? ChordQuality::Dominant7Sus4 : ChordQuality::Dominant7;
        }
        chord.bass = chord.root;
        return chord;
    }

    int g = 0;
    // The milder route stays in the scale. Before the tonic it uses degree 4, or in minor-like
    // scales degree 6 in about 55 of 100 cases. Any other target, including one with degree -1,
    // takes the else branch.
    if (target.degree == 0)
    {
        g = 4;
        if (isMinorLike (ctx.resolved))
            g = RandomDraws::uniformFloat (rng) < 0.55f ? 6 : 4;
    }
    else
    {
        g = isMinorLike (ctx.resolved) ? 6 : 3;
    }

    if (isDiminishedDegree (ctx.scale, g))
        g = 3;

    auto chord = buildChordForDegree (g, ctx.scale, ctx.resolved, ctx.mood, ctx.spice, false, false, rng);
    chord.borrowed = false;
    return chord;
}

} // namespace Korvu
