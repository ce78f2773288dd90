/*
 * Renders single bass slots in each style and compares pitch, timing, velocity and draw count with
 * hand-worked tables. Each case builds a context, a slot view and the slot that follows, peeks at
 * the coming uniform draws, then calls renderBassStem and matches note i to draw i. Twenty seeds
 * per case show that the seed affects velocity but not the notes chosen. The final test goes
 * through the whole engine to check how the last slot finds its successor.
 */
#include "PerformanceTestSupport.h"

#include <gtest/gtest.h>

using namespace Korvu;
using namespace Korvu::PerformanceDetail;
using namespace Korvu::PerformanceTesting;

namespace
{
struct BassNote
{
    int pitch;
    double start;
    double length;
};

struct BassCase
{
    const char* name;
    BassStyle style;
    KeyRoot key;
    ScaleType scale;
    float motion;
    float feel;
    double start;
    double length;
    int bass;
    int nextBass;           // the following slot's bass; -1 for a next slot without notes
    std::vector<BassNote> expected;
};

// Found by GoogleTest through argument-dependent lookup, so a failing case is reported by its
// name.
void PrintTo (const BassCase& c, std::ostream* os) { *os << c.name; }

class BassStem : public ::testing::TestWithParam<BassCase> {};

TEST_P (BassStem, PlaysTheStylesNotesWithOneVelocityDrawPerNote)
{
    const auto& c = GetParam();
    PerformanceParams params;
    params.bassStyle = c.style;
    params.key = c.key;
    params.scale = c.scale;
    params.motion = c.motion;
    params.feel = c.feel;
    // Sixteen bars are 64 beats, far beyond the latest note in the tables, so trimming at the
    // phrase end cannot alter the expected lengths.
    params.lengthBars = 16;

    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        auto ctx = makeContext (params, seed);
        const auto slot = makeSlotView (ctx, makeSlot (0, c.start, c.length, c.bass, { 60, 64, 67 }), 0);
        auto next = makeSlot (1, c.start + c.length, 4.0, c.nextBass, { 60, 64, 67 });
        // The bass given as -1 was still added as a note by makeSlot, so the list has to be
        // emptied to get a slot without notes.
        if (c.nextBass < 0)
            next.notes.clear();
        const auto u = peekUniforms (ctx.rng, 8);
        const auto before = ctx.rng;

        renderBassStem (ctx, slot, next);

        // The first draw is the slot's bass velocity, whatever the style plays.
        const int draws = std::max<int> (1, (int) c.expected.size());
        EXPECT_EQ (drawsBetween (before, ctx.rng), draws);
        ASSERT_EQ (ctx.notes.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            const auto& n = ctx.notes[i];
            const auto& e = c.expected[i];
            EXPECT_EQ (n.pitch, e.pitch) << "note " << i;
            EXPECT_NEAR (n.startBeat, e.start, 1e-9) << "note " << i;
            EXPECT_NEAR (n.lengthBeats, e.length, 1e-9) << "note " << i;
            EXPECT_EQ (n.stem, StemType::Bass);
            // The factor 0.96 is the gain of the Flat arc, the default here. A walking approach
            // note therefore has the base 78 * 0.96 = 74.88 before its jitter.
            const float base = (i == 0 ? 92.0f : c.style == BassStyle::Walking ? 78.0f : 74.0f) * 0.96f;
            EXPECT_EQ (n.velocity, expectedVelocity (base, u[i], c.feel)) << "note " << i;
        }
    }
}

const auto C = KeyRoot::C;
const auto Major = ScaleType::Major;

// Held notes stop 0.02 beats before the slot ends, so 4.0 becomes 3.98. A pedal ignores the slot's
// own bass and plays the key root in a low octave: C gives 36 and A gives 45, but B gives 35
// rather than 47.
INSTANTIATE_TEST_SUITE_P (Held, BassStem, ::testing::Values (
    BassCase { "anchorHoldsTheBass", BassStyle::Anchor, C, Major, 0.9f, 0.9f, 4.0, 4.0, 40, 45, { { 40, 4.0, 3.98 } } },
    BassCase { "strayStyleAnchors", (BassStyle) 7, C, Major, 0.9f, 0.9f, 4.0, 4.0, 40, 45, { { 40, 4.0, 3.98 } } },
    BassCase { "pedalOnC", BassStyle::PedalPoint, C, Major, 0.5f, 0.5f, 4.0, 2.0, 47, 45, { { 36, 4.0, 1.98 } } },
    BassCase { "pedalInAMinorIs45", BassStyle::PedalPoint, KeyRoot::A, ScaleType::Minor, 0.5f, 0.5f, 0.0, 4.0, 40, 45, { { 45, 0.0, 3.98 } } },
    BassCase { "pedalInBDropsTo35", BassStyle::PedalPoint, KeyRoot::B, Major, 0.5f, 0.5f, 0.0, 4.0, 40, 45, { { 35, 0.0, 3.98 } } }));

// The approach note lies one scale step from the next bass, on the side the line comes from: going
// from 40 to 45 it is 43, and going from 40 to 36 it is 38. A next bass of 46 first snaps down to
// 45, which again gives 43. Swing moves the approach by 0.5 * 0.055 = 0.0275 beats, yet the first
// note still ends 0.02 before the unswung position.
INSTANTIATE_TEST_SUITE_P (Walking, BassStem, ::testing::Values (
    BassCase { "calmFourBeatsApproachOnBeatThreeFromBelow", BassStyle::Walking, C, Major, 0.3f, 0.5f, 0.0, 4.0, 40, 45,
               { { 40, 0.0, 2.98 }, { 43, 3.0, 0.98 } } },
    BassCase { "fallingLineApproachesFromAbove", BassStyle::Walking, C, Major, 0.3f, 0.5f, 0.0, 4.0, 40, 36,
               { { 40, 0.0, 2.98 }, { 38, 3.0, 0.98 } } },
    BassCase { "busyFourBeatsApproachOnTheLastEighthSwung", BassStyle::Walking, C, Major, 0.6f, 0.5f, 0.0, 4.0, 40, 45,
               { { 40, 0.0, 3.48 }, { 43, 3.5 + 0.0275, 0.48 } } },
    BassCase { "threeBeatsApproachOnTheOffBeatSwung", BassStyle::Walking, C, Major, 0.3f, 0.5f, 0.0, 3.0, 40, 45,
               { { 40, 0.0, 2.48 }, { 43, 2.5 + 0.0275, 0.48 } } },
    BassCase { "threeBeatsWithoutFeelStayStraight", BassStyle::Walking, C, Major, 0.3f, 0.0f, 0.0, 3.0, 40, 45,
               { { 40, 0.0, 2.48 }, { 43, 2.5, 0.48 } } },
    BassCase { "approachSnapsTheNextBassIntoTheScaleFirst", BassStyle::Walking, C, Major, 0.3f, 0.0f, 0.0, 4.0, 40, 46,
               { { 40, 0.0, 2.98 }, { 43, 3.0, 0.98 } } },
    BassCase { "oneBeatSlotJustHolds", BassStyle::Walking, C, Major, 0.3f, 0.5f, 0.0, 1.0, 40, 45, { { 40, 0.0, 0.98 } } },
    BassCase { "sameNextBassJustHolds", BassStyle::Walking, C, Major, 0.3f, 0.5f, 0.0, 4.0, 40, 40, { { 40, 0.0, 3.98 } } },
    BassCase { "nextSlotWithoutNotesJustHolds", BassStyle::Walking, C, Major, 0.3f, 0.5f, 0.0, 4.0, 40, -1, { { 40, 0.0, 3.98 } } }));

// Pulses fall 0, 1.5, 2.5 and 3.5 beats into the slot, and motion decides how many are used. A
// pulse lasts 85% of the gap to the next one or to the slot end: 1.5 * 0.85 = 1.275. Octave jumps
// need enough motion and a low bass, so 40 jumps to 52 while 44 stays. A slot of 0.28 beats would
// give 0.238, which is raised to 0.25. The case named slotOf16Beats lasts 1.6 beats.
INSTANTIATE_TEST_SUITE_P (Pulse, BassStem, ::testing::Values (
    BassCase { "halfMotionThreePulsesSecondAnOctaveUp", BassStyle::Pulse, C, Major, 0.5f, 0.0f, 0.0, 4.0, 40, 45,
               { { 40, 0.0, 1.275 }, { 52, 1.5, 0.85 }, { 40, 2.5, 1.275 } } },
    BassCase { "busyFourPulsesJumpOnOneAndThree", BassStyle::Pulse, C, Major, 0.8f, 0.0f, 0.0, 4.0, 40, 45,
               { { 40, 0.0, 1.275 }, { 52, 1.5, 0.85 }, { 40, 2.5, 0.85 }, { 52, 3.5, 0.425 } } },
    BassCase { "highBassNeverJumps", BassStyle::Pulse, C, Major, 0.8f, 0.0f, 0.0, 4.0, 44, 45,
               { { 44, 0.0, 1.275 }, { 44, 1.5, 0.85 }, { 44, 2.5, 0.85 }, { 44, 3.5, 0.425 } } },
    BassCase { "motion045NeverJumps", BassStyle::Pulse, C, Major, 0.45f, 0.0f, 0.0, 4.0, 40, 45,
               { { 40, 0.0, 1.275 }, { 40, 1.5, 0.85 }, { 40, 2.5, 1.275 } } },
    BassCase { "calmTwoPulses", BassStyle::Pulse, C, Major, 0.3f, 0.0f, 0.0, 4.0, 40, 45,
               { { 40, 0.0, 1.275 }, { 40, 1.5, 2.125 } } },
    BassCase { "offBeatPulsesSwing", BassStyle::Pulse, C, Major, 0.8f, 0.5f, 2.0, 4.0, 40, 45,
               { { 40, 2.0, 1.275 }, { 52, 3.5275, 0.85 }, { 40, 4.5275, 0.85 }, { 52, 5.5275, 0.425 } } },
    BassCase { "quarterBeatSlotPlaysNothingButDraws", BassStyle::Pulse, C, Major, 0.8f, 0.0f, 0.0, 0.25, 40, 45, {} },
    BassCase { "slotOf16BeatsPlaysOnlyTheFirstPulse", BassStyle::Pulse, C, Major, 0.8f, 0.0f, 0.0, 1.6, 40, 45,
               { { 40, 0.0, 1.275 } } },
    BassCase { "shortSlotsFirstPulseIsAtLeastAQuarterBeat", BassStyle::Pulse, C, Major, 0.8f, 0.0f, 0.0, 0.28, 40, 45,
               { { 40, 0.0, 0.25 } } }));

TEST (WalkingBass, LastSlotWalksIntoTheFirstAndASingleSlotDoesNotWalk)
{
    PerformanceParams params;
    params.bassStyle = BassStyle::Walking;
    params.motion = 0.3f;
    params.feel = 0.0f;
    params.lengthBars = 2;
    PerformanceEngine engine;

    const Timeline loop { makeSlot (0, 0.0, 4.0, 40, { 55, 60, 64 }), makeSlot (1, 4.0, 4.0, 45, { 57, 60, 64 }) };
    const auto bass = notesOfStem (engine.renderPerformance (loop, params), StemType::Bass);
    ASSERT_EQ (bass.size(), 4u);
    EXPECT_EQ (bass[1].pitch, 43);  // towards A from below
    EXPECT_DOUBLE_EQ (bass[1].startBeat, 3.0);
    EXPECT_EQ (bass[3].pitch, 41);  // back towards the first slot's E, from above
    EXPECT_DOUBLE_EQ (bass[3].startBeat, 7.0);
    // An approach note belongs to the slot in which it sounds, not to the one it leads into.
    EXPECT_EQ (bass[3].slotIndex, 1);

    // The only slot is its own successor, so the next bass equals the current one and the note is
    // simply held for 4.0 - 0.02 beats.
    params.lengthBars = 1;
    const auto single = notesOfStem (engine.renderPerformance ({ makeSlot (0, 0.0, 4.0, 40, { 55, 60 }) }, params), StemType::Bass);
    ASSERT_EQ (single.size(), 1u);
    EXPECT_NEAR (single[0].lengthBeats, 3.98, 1e-12);
}
} // namespace
