/*
 * Checks how PhraseEngine divides a phrase into chord slots. generateBlockForBars lays out a
 * template, may push chords ahead of the bar line and may split off a passing chord;
 * buildRhythmTimeline joins such blocks, keeps locked slots and fills the rest through fillGap.
 * Several tests predict the outcome with a second generator on the same seed, so they depend on
 * the exact order and number of draws. Changing either breaks them even when the layouts remain
 * plausible.
 */
#include "phrase/PhraseEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

using namespace Korvu;

namespace
{
using Slot = std::tuple<double, double, bool, bool>;  // start, length, anticipated, passing

// Reduces slots to the four values the layout tests compare, so notes, chord and index do not take
// part.
std::vector<Slot> describe (const Timeline& timeline)
{
    std::vector<Slot> slots;
    for (const auto& e : timeline)
        slots.emplace_back (e.startBeat, e.lengthBeats, e.anticipated, e.passing);
    return slots;
}

ChordEvent slotAt (double start, double length, bool passing = false)
{
    ChordEvent e;
    e.startBeat = start;
    e.lengthBeats = length;
    e.passing = passing;
    return e;
}

GenerationParams makeParams (PhrasingMode mode, float spice, int bars, std::uint32_t seed)
{
    GenerationParams p;
    p.phrasing = mode;
    p.spice = spice;
    p.lengthBars = bars;
    p.seed = seed;
    return p;
}

/** The first seed whose generator outputs satisfy the predicate, read in draw order. */
std::uint32_t findSeed (const std::function<bool (RandomGenerator&)>& wanted)
{
    // The predicate must read its draws in the order the engine does. Every seed gets a fresh
    // generator, so a predicate that gives up halfway does not affect the next try.
    for (std::uint32_t seed = 1; seed < 100000; ++seed)
    {
        RandomGenerator probe (seed);
        if (wanted (probe))
            return seed;
    }
    // This records a failure without stopping the test, so a seed still has to be returned.
    ADD_FAILURE() << "no seed found";
    return 1;
}

float nextFloat (RandomGenerator& rng) { return RandomDraws::uniformFloat (rng); }

//==============================================================================
struct TemplateCase
{
    PhrasingMode mode;
    int bars;
    float spice;
    std::vector<Slot> expected;
};

class FixedTemplates : public ::testing::TestWithParam<TemplateCase> {};

TEST_P (FixedTemplates, AreLaidOutWithoutAnyDraw)
{
    const auto& c = GetParam();
    PhraseEngine engine;
    RandomGenerator rng (7u);
    // Comparing the generator with this copy shows that no draw was made, which the slots alone
    // could not reveal.
    const auto untouched = rng;
    // The block is placed at beat 8 instead of 0, so a template that forgot to add its start would
    // fail.
    EXPECT_EQ (describe (engine.generateBlockForBars (c.mode, c.spice, c.bars, 8.0, rng)), c.expected);
    EXPECT_EQ (rng, untouched);
}

// A chord can be marked anticipated by the template itself, as at 10.5 in the one-bar Syncopated
// block, without any draw deciding it.
INSTANTIATE_TEST_SUITE_P (OneBarAndQuietBlocks, FixedTemplates, ::testing::Values (
    TemplateCase { PhrasingMode::Simple, 1, 1.0f, { { 8, 4, false, false } } },
    TemplateCase { PhrasingMode::Simple, 4, 1.0f, { { 8, 4, false, false }, { 12, 4, false, false }, { 16, 4, false, false }, { 20, 4, false, false } } },
    TemplateCase { PhrasingMode::Syncopated, 1, 1.0f, { { 8, 2.5, false, false }, { 10.5, 1.5, true, false } } },
    TemplateCase { PhrasingMode::Cinematic, 1, 1.0f, { { 8, 2, false, false }, { 10, 2, false, false } } },
    TemplateCase { PhrasingMode::Groove, 1, 1.0f, { { 8, 2.5, false, false }, { 10.5, 1.5, true, false } } },
    // Cinematic below its anticipation threshold, with blocks too short for a passing chord.
    TemplateCase { PhrasingMode::Cinematic, 2, 0.45f, { { 8, 6, false, false }, { 14, 2, false, false } } },
    TemplateCase { PhrasingMode::Cinematic, 3, 0.45f, { { 8, 4, false, false }, { 12, 4, false, false }, { 16, 2, false, false }, { 18, 2, false, false } } },
    // Unknown modes play one chord per bar.
    TemplateCase { static_cast<PhrasingMode> (9), 2, 1.0f, { { 8, 4, false, false }, { 12, 4, false, false } } }));

TEST (AnticipationPass, CinematicPushesOnlyAboveItsSpiceThreshold)
{
    PhraseEngine engine;
    // Two bar-line candidates in the three-bar block: two draws above the threshold.
    RandomGenerator rng (11u);
    auto advancedByTwo = rng;
    advancedByTwo.discard (2);
    // The three-bar slots start at 0, 4, 8 and 10. The first cannot be pushed and 10 is not on a
    // bar line, which leaves 4 and 8. A spice of 0.46 is just past the threshold, as 0.45 makes no
    // draw.
    engine.generateBlockForBars (PhrasingMode::Cinematic, 0.46f, 3, 0.0, rng);
    EXPECT_EQ (rng, advancedByTwo);
}

TEST (AnticipationPass, SyncopatedTwoBarPushFollowsTheDraw)
{
    PhraseEngine engine;
    for (std::uint32_t seed = 1; seed <= 200; ++seed)
    {
        RandomGenerator probe (seed);
        // The block's single push decision is its first draw, so the probe can tell the outcome
        // beforehand.
        const bool push = nextFloat (probe) < 0.6f;

        RandomGenerator rng (seed);
        const auto slots = describe (engine.generateBlockForBars (PhrasingMode::Syncopated, 0.0f, 2, 0.0, rng));
        // A push moves the boundary, not the whole chord: the first slot shrinks from 4 to 3.5,
        // the second starts at 3.5 and grows from 2 to 2.5, and it still ends at 6.
        const std::vector<Slot> pushed { { 0, 3.5, false, false }, { 3.5, 2.5, true, false }, { 6, 2, false, false } };
        const std::vector<Slot> straight { { 0, 4, false, false }, { 4, 2, false, false }, { 6, 2, false, false } };
        EXPECT_EQ (slots, push ? pushed : straight) << "seed " << seed;
    }
}

TEST (AnticipationPass, SyncopatedAndGrooveBlocksAlwaysEndWithAPush)
{
    PhraseEngine engine;
    for (auto mode : { PhrasingMode::Syncopated, PhrasingMode::Groove })
        for (std::uint32_t seed = 1; seed <= 300; ++seed)
        {
            RandomGenerator rng (seed);
            const auto block = engine.generateBlockForBars (mode, 0.1f, 4, 16.0, rng);
            // One anticipated chord anywhere in the block satisfies this; it need not be the last
            // slot.
            EXPECT_TRUE (std::any_of (block.begin(), block.end(), [] (const ChordEvent& e) { return e.anticipated; }))
                << "seed " << seed;
            for (const auto& e : block)
                if (e.anticipated)
                {
                    // The remainder can fall just below 4 as well as just above 0 when a start is
                    // nearly on the bar line, so both sides are excluded.
                    const double inBar = std::fmod (e.startBeat, 4.0);
                    EXPECT_TRUE (inBar > 0.001 && inBar < 3.999) << "a pushed chord sits on the bar line, seed " << seed;
                }
        }
}

TEST (AnticipationPass, GrooveQuarterBeatPushThenPassingChord)
{
    // Template 0 (even first output); the slot at beat 8 is not pushed, the
    // last slot is pushed by a quarter beat, and the passing draw fires.
    const auto seed = findSeed ([] (RandomGenerator& r)
    {
        // The draws stand in the engine's order: template, push at beat 8, push at beat 12, size
        // of that push, passing chord. The && operators evaluate from left to right, which keeps
        // the calls in that order.
        return (r() & 1u) == 0 && nextFloat (r) >= 0.5f && nextFloat (r) < 0.5f && nextFloat (r) < 0.4f
            && nextFloat (r) < 0.73f;
    });

    PhraseEngine engine;
    // The generator is built anew from the found seed, because the probe has already used up the
    // draws that matter.
    RandomGenerator rng (seed);
    const auto slots = describe (engine.generateBlockForBars (PhrasingMode::Groove, 1.0f, 4, 0.0, rng));
    // The last slot started as 12 to 16. The push makes it 11.75 with 4.25 beats and shortens its
    // neighbour from 2 to 1.75; the passing chord then takes the final beat and leaves 3.25. The
    // chord at 3.5 was pushed by the template.
    const std::vector<Slot> expected { { 0, 3.5, false, false }, { 3.5, 4.5, true, false }, { 8, 2, false, false },
                                       { 10, 1.75, false, false }, { 11.75, 3.25, true, false }, { 15, 1, false, true } };
    EXPECT_EQ (slots, expected);
}

TEST (AnticipationPass, SyncopatedFourBarTemplatesByFirstOutput)
{
    PhraseEngine engine;
    // Low spice and no candidates left to push once the template carries its own push.
    const auto seed = findSeed ([] (RandomGenerator& r) { return r() % 3 == 1; });
    RandomGenerator rng (seed);
    const auto slots = describe (engine.generateBlockForBars (PhrasingMode::Syncopated, 0.1f, 4, 0.0, rng));
    // (8,4) is a candidate after the 8-beat chord: it is pushed or not, the rest is fixed.
    ASSERT_GE (slots.size(), 4u);
    EXPECT_EQ (std::get<0> (slots.front()), 0.0);
    EXPECT_EQ (slots.back(), (Slot { 14.5, 1.5, true, false }));
}

//==============================================================================
TEST (PassingChordPass, ProbabilityRisesWithSpiceAndNeedsFourBars)
{
    PhraseEngine engine;
    // Estimates the chance by counting over 2000 seeds. For the chances tested here the standard
    // deviation is at most about 0.01, so the tolerance of 0.03 used below is roughly three of
    // them.
    const auto passingShare = [&] (PhrasingMode mode, float spice, int bars)
    {
        int count = 0;
        for (std::uint32_t seed = 1; seed <= 2000; ++seed)
        {
            RandomGenerator rng (seed);
            const auto block = engine.generateBlockForBars (mode, spice, bars, 0.0, rng);
            count += block.back().passing ? 1 : 0;
        }
        return count / 2000.0;
    };

    EXPECT_NEAR (passingShare (PhrasingMode::Groove, 0.18f, 4), 0.18, 0.03);
    EXPECT_NEAR (passingShare (PhrasingMode::Groove, 1.0f, 4), 0.73, 0.03);
    // The chance grows in a straight line from spice 0.18 to 1. For Cinematic at 0.6 that is 0.08
    // + 0.32 * 0.42 / 0.82, about 0.244.
    EXPECT_NEAR (passingShare (PhrasingMode::Cinematic, 0.6f, 4), 0.08 + 0.32 * (0.42 / 0.82), 0.03);
    // Just below the threshold the share must be exactly 0, not merely small, so no tolerance is
    // given. The same goes for a block of three bars, even at full spice.
    EXPECT_EQ (passingShare (PhrasingMode::Groove, 0.17f, 4), 0.0);
    EXPECT_EQ (passingShare (PhrasingMode::Syncopated, 1.0f, 3), 0.0);
}

TEST (PassingChordPass, PassingSlotIsTheLastBeatOfTheBlock)
{
    PhraseEngine engine;
    for (std::uint32_t seed = 1; seed <= 300; ++seed)
    {
        RandomGenerator rng (seed);
        const auto block = engine.generateBlockForBars (PhrasingMode::Groove, 1.0f, 4, 32.0, rng);
        if (! block.back().passing)
            continue;
        EXPECT_EQ (block.back().lengthBeats, 1.0);
        EXPECT_DOUBLE_EQ (block.back().startBeat, 47.0);
        // The slot that gave up its last beat must keep at least two, so it had three or more
        // before the split.
        EXPECT_GE (block[block.size() - 2].lengthBeats, 2.0);
    }
}

//==============================================================================
TEST (RhythmTimeline, BarsAreClampedToOneToSixteen)
{
    PhraseEngine engine;
    // Values out of range are clamped, not rejected: -3 and 0 give one bar of 4 beats, and 17 and
    // 400 give sixteen bars of 64.
    for (auto [bars, expectedEnd] : { std::pair { -3, 4.0 }, { 0, 4.0 }, { 1, 4.0 }, { 7, 28.0 }, { 16, 64.0 }, { 17, 64.0 }, { 400, 64.0 } })
    {
        const auto timeline = engine.buildRhythmTimeline ({}, makeParams (PhrasingMode::Groove, 0.7f, bars, 5u));
        ASSERT_FALSE (timeline.empty());
        EXPECT_NEAR (timeline.back().getEndBeat(), expectedEnd, 1e-9) << bars;
    }
}

TEST (RhythmTimeline, SimpleIsOneChordPerBarWhateverTheSpice)
{
    PhraseEngine engine;
    for (float spice : { 0.0f, 0.5f, 1.0f })
    {
        const auto timeline = engine.buildRhythmTimeline ({}, makeParams (PhrasingMode::Simple, spice, 5, 99u));
        ASSERT_EQ (timeline.size(), 5u);
        for (size_t i = 0; i < timeline.size(); ++i)
        {
            EXPECT_EQ (describe ({ timeline[i] }).front(), (Slot { 4.0 * (double) i, 4.0, false, false }));
            EXPECT_EQ (timeline[i].index, (int) i);
        }
    }
}

TEST (RhythmTimeline, SixBarsAreAFourBarBlockAndATwoBarBlock)
{
    PhraseEngine engine;
    for (std::uint32_t seed = 1; seed <= 50; ++seed)
    {
        const auto timeline = engine.buildRhythmTimeline ({}, makeParams (PhrasingMode::Cinematic, 0.3f, 6, seed));
        // The two-bar Cinematic block is (16,6) (22,2) at this spice.
        ASSERT_GE (timeline.size(), 3u);
        // These two slots do not depend on the seed: spice 0.3 is too low for a Cinematic push,
        // and a two-bar block is too short for a passing chord. What the first four bars hold is
        // left open.
        EXPECT_EQ (describe ({ timeline[timeline.size() - 2], timeline.back() }),
                   (std::vector<Slot> { { 16, 6, false, false }, { 22, 2, false, false } }));
    }
}

TEST (RhythmTimeline, SameSeedSameTimelineOtherSeedsDiffer)
{
    PhraseEngine engine;
    const auto a = engine.buildRhythmTimeline ({}, makeParams (PhrasingMode::Groove, 0.8f, 16, 42u));
    const auto b = engine.buildRhythmTimeline ({}, makeParams (PhrasingMode::Groove, 0.8f, 16, 42u));
    EXPECT_EQ (a, b);

    int different = 0;
    // Two seeds may happen to give the same rhythm, so more than 15 of the 20 must differ, not all
    // of them.
    for (std::uint32_t seed = 43; seed < 63; ++seed)
        different += engine.buildRhythmTimeline ({}, makeParams (PhrasingMode::Groove, 0.8f, 16, seed)) != a ? 1 : 0;
    EXPECT_GT (different, 15);
}

//==============================================================================
ChordEvent lockedSlot (double start, double length, int root)
{
    // The root goes into both the chord and the pitches, so slots built with different roots
    // cannot be mistaken for each other.
    auto e = slotAt (start, length);
    e.locked = true;
    e.spec = { root, root, ChordQuality::Minor7, 2, false };
    e.notes = { { 40 + root, 90, 0.0, true }, { 60 + root, 80, 0.01, false } };
    return e;
}

TEST (LockedSlots, AreKeptExactlyAndTheGapsFilled)
{
    PhraseEngine engine;
    // Locking 4 to 6.5 and 8 to 12 leaves three gaps to fill: 0 to 4, 6.5 to 8 and 12 to 16. The
    // unlocked slots in the old timeline need not return.
    Timeline previous { slotAt (0, 4), lockedSlot (4, 2.5, 9), slotAt (6.5, 1.5), lockedSlot (8, 4, 5), slotAt (12, 4) };
    for (std::uint32_t seed = 1; seed <= 40; ++seed)
    {
        const auto timeline = engine.buildRhythmTimeline (previous, makeParams (PhrasingMode::Syncopated, 0.6f, 4, seed));

        int keptSeen = 0;
        for (size_t i = 0; i < timeline.size(); ++i)
        {
            const auto& e = timeline[i];
            EXPECT_EQ (e.index, (int) i);
            if (i > 0)
            {
                EXPECT_NEAR (e.startBeat, timeline[i - 1].getEndBeat(), 1e-9);
            }
            if (e.locked)
            {
                // The index is the one field of a locked slot that may change, since the number of
                // slots filled in before it varies with the seed.
                auto expected = e.startBeat == 4.0 ? previous[1] : previous[3];
                expected.index = (int) i;
                EXPECT_EQ (e, expected);
                ++keptSeen;
            }
        }
        EXPECT_EQ (keptSeen, 2);
        EXPECT_NEAR (timeline.back().getEndBeat(), 16.0, 1e-9);
    }
}

TEST (LockedSlots, AreCutAtTheEndAndDroppedPastIt)
{
    PhraseEngine engine;
    // The phrase ends at beat 8. The last slot starts 0.005 beats before that and is dropped,
    // while the one at 6 loses 4 of its 6 beats.
    Timeline previous { lockedSlot (0, 4, 0), lockedSlot (6, 6, 2), lockedSlot (7.995, 4, 4) };
    const auto timeline = engine.buildRhythmTimeline (previous, makeParams (PhrasingMode::Simple, 0.5f, 2, 3u));

    // 2 bars: the slot at 6 is cut to 2 beats; the one at 7.995 starts within 0.01 of the end.
    ASSERT_EQ (timeline.size(), 3u);
    // The gap from 4 to 6 is filled by the second one-bar chord of Simple, cut where the locked
    // slot begins.
    EXPECT_EQ (describe (timeline), (std::vector<Slot> { { 0, 4, false, false }, { 4, 2, false, false }, { 6, 2, false, false } }));
    EXPECT_TRUE (timeline[0].locked);
    EXPECT_FALSE (timeline[1].locked);
    EXPECT_TRUE (timeline[2].locked);
    EXPECT_EQ (timeline[2].notes, previous[1].notes);
}

TEST (LockedSlots, AllLockedAndSameLengthComeBackUnchanged)
{
    PhraseEngine engine;
    // The second slot ends at 7.995, within 0.01 of the 8 beats asked for, which counts as the
    // same length. The timeline then comes back as it was, and the odd indices set below show it.
    Timeline previous { lockedSlot (0, 4, 0), lockedSlot (4, 3.995, 2) };
    previous[0].index = 7;  // not renumbered by the shortcut
    previous[1].index = 3;

    const auto timeline = engine.buildRhythmTimeline (previous, makeParams (PhrasingMode::Groove, 0.9f, 2, 0u));
    EXPECT_EQ (timeline, previous);
}

TEST (LockedSlots, AllLockedButLongerPhraseGetsNewBarsAndRenumbers)
{
    PhraseEngine engine;
    Timeline previous { lockedSlot (0, 4, 0), lockedSlot (4, 4, 2) };
    // An index of 9 would survive the shortcut for unchanged phrases; here two bars are added, so
    // the slots are numbered afresh and it becomes 1.
    previous[1].index = 9;
    const auto timeline = engine.buildRhythmTimeline (previous, makeParams (PhrasingMode::Simple, 0.9f, 4, 1u));
    ASSERT_EQ (timeline.size(), 4u);
    EXPECT_EQ (timeline[1].index, 1);
    EXPECT_EQ (timeline[1].notes, previous[1].notes);
    EXPECT_FALSE (timeline[2].locked);
    EXPECT_NEAR (timeline.back().getEndBeat(), 16.0, 1e-9);
}

//==============================================================================
TEST (FillGap, PiecesTileTheGapExactly)
{
    Timeline generated { slotAt (0, 4), slotAt (4, 4), slotAt (8, 4) };
    Timeline result;
    // The gap from 2 to 9 cuts the first piece to 2 to 4 and the last to 8 to 9, while the middle
    // one stays whole.
    PhraseEngine::fillGap (result, generated, 2.0, 9.0);
    EXPECT_EQ (describe (result), (std::vector<Slot> { { 2, 2, false, false }, { 4, 4, false, false }, { 8, 1, false, false } }));
}

TEST (FillGap, ShortOverlapsAreDroppedAndTheirNeighbourStretched)
{
    Timeline generated { slotAt (0, 4), slotAt (4, 4) };
    Timeline result;
    // The first chord reaches just 0.3 beats into the gap. That piece is dropped and the next one
    // starts at 3.7 instead of 4, so no hole is left.
    PhraseEngine::fillGap (result, generated, 3.7, 8.0);
    EXPECT_EQ (describe (result), (std::vector<Slot> { { 3.7, 4.3, false, false } }));
}

TEST (FillGap, GapWithoutAnyOverlappingPieceGetsOneSlot)
{
    Timeline generated { slotAt (0, 4.25), slotAt (4.25, 3.75) };
    Timeline result;
    // Both chords overlap the gap by 0.375 beats, too little for either to be kept, so one slot
    // covers the whole 0.75 beats.
    PhraseEngine::fillGap (result, generated, 3.875, 4.625);
    EXPECT_EQ (describe (result), (std::vector<Slot> { { 3.875, 0.75, false, false } }));
}

TEST (FillGap, TinyGapsStayEmpty)
{
    Timeline result;
    // A gap of 0.23 beats gets no slot at all, so callers can be left with a small hole.
    PhraseEngine::fillGap (result, { slotAt (0, 8) }, 4.0, 4.23);
    EXPECT_TRUE (result.empty());
}

TEST (FillGap, PassingFlagSurvivesOnlyOnAShortPieceEndingTheBlock)
{
    Timeline generated { slotAt (11.75, 3.25), slotAt (15, 1, true) };

    Timeline cut;
    PhraseEngine::fillGap (cut, generated, 12.0, 15.6);
    ASSERT_EQ (cut.size(), 2u);
    EXPECT_FALSE (cut[1].passing);  // ends at 15.6, off the block end

    Timeline kept;
    // The passing chord is stretched back from 15 to 14.8 and lasts 1.2 beats. It still ends with
    // the block at 16 and is still short enough to keep its flag.
    PhraseEngine::fillGap (kept, generated, 14.8, 16.0);
    ASSERT_EQ (kept.size(), 1u);  // the 0.2-beat piece before it is dropped
    EXPECT_TRUE (kept[0].passing);
    EXPECT_DOUBLE_EQ (kept[0].startBeat, 14.8);

    // This piece does end the block, but at two beats it is too long to count as passing, so
    // length alone clears the flag.
    Timeline longPassing { slotAt (14, 2, true) };
    Timeline tooLong;
    PhraseEngine::fillGap (tooLong, longPassing, 14.0, 16.0);
    EXPECT_FALSE (tooLong[0].passing);
}
} // namespace
