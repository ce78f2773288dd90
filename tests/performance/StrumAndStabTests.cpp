/*
 * Checks the guitar strum and rhythmic stab renderers: which hits of a pattern sound, when each
 * voice starts, how long it lasts, how loud it is, and how many random numbers are consumed. Each
 * rendering test builds a seeded context, overrides the pattern choice, makes a slot view and
 * renders into the context's note list. Random draws are either counted against a copy of the
 * generator or peeked in advance to predict velocities exactly. Both must happen after the slot
 * view is built and before rendering, so that they line up with the renderer's own draws.
 */
#include "PerformanceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace Korvu;
using namespace Korvu::PerformanceDetail;
using namespace Korvu::PerformanceTesting;

namespace
{
// Must stay in ascending order with four entries: the tests hard-code four notes per hit and treat
// index 3 as the top voice.
const std::vector<int> kVoices { 55, 60, 64, 67 };

/** The notes grouped by the hit (quarter-beat grid point) they belong to. */
std::map<double, std::vector<PerformedNote>> byHit (const std::vector<PerformedNote>& notes, double slotStart)
{
    // Flooring to the quarter beat keeps late voices with their hit: a note 1.53 beats into the
    // slot gives floor(6.12) / 4 = 1.5. The 1e-9 stops a start that rounding left just under a
    // grid line from falling into the previous hit.
    std::map<double, std::vector<PerformedNote>> hits;
    for (const auto& n : notes)
        hits[std::floor ((n.startBeat - slotStart) * 4.0 + 1e-9) / 4.0].push_back (n);
    return hits;
}

std::vector<double> hitOffsets (const std::vector<PerformedNote>& notes, double slotStart)
{
    // The map yields each hit once in ascending order, and quarter-beat keys are exact in binary,
    // so callers can compare the result with plain equality.
    std::vector<double> offsets;
    for (const auto& [offset, notesOfHit] : byHit (notes, slotStart))
        offsets.push_back (offset);
    return offsets;
}

//==============================================================================
struct HitCase
{
    const char* name;
    int pattern;
    float motion;
    double length;
    // Expected hits in beats from the slot start, not from the start of the phrase.
    std::vector<double> offsets;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo (const HitCase& c, std::ostream* os) { *os << c.name; }

class GuitarStrumHits : public ::testing::TestWithParam<HitCase> {};

TEST_P (GuitarStrumHits, PlayThePatternsHitsThatMotionAndTheSlotLengthAllow)
{
    const auto& c = GetParam();
    PerformanceParams params;
    params.motion = c.motion;
    params.feel = 0.0f;
    auto ctx = makeContext (params, 1);
    ctx.strumBase = c.pattern;
    // Starting the slot at beat 8 shows that hits are placed relative to the slot.
    const auto slot = makeSlotView (ctx, makeSlot (0, 8.0, c.length, 40, kVoices), 0);
    const auto before = ctx.rng;

    renderGuitarStrum (ctx, slot);
    EXPECT_EQ (hitOffsets (ctx.notes, 8.0), c.offsets);
    EXPECT_EQ (ctx.notes.size(), 4 * c.offsets.size());
    EXPECT_EQ (drawsBetween (before, ctx.rng), (int) ctx.notes.size()) << "one velocity draw per note, none for the pattern";
}

// Pattern 0 at motion 0.2 keeps the first and third of its six hits, 0.0 and 1.5. In the 3.9 beat
// slot, the hit at 3.75 has only 0.15 beat left and is left out.
INSTANTIATE_TEST_SUITE_P (Strum, GuitarStrumHits, ::testing::Values (
    HitCase { "calmKeepsOnlyEvenHitsBeforeTheFifth", 0, 0.2f, 4.0, { 0.0, 1.5 } },
    HitCase { "motion04LeavesOutTheFifthHitOn", 0, 0.4f, 4.0, { 0.0, 1.0, 1.5, 2.5 } },
    HitCase { "motion05PlaysAllSix", 0, 0.5f, 4.0, { 0.0, 1.0, 1.5, 2.5, 3.0, 3.5 } },
    HitCase { "patternOne", 1, 0.9f, 4.0, { 0.0, 0.75, 1.5, 2.25, 3.5 } },
    HitCase { "patternTwo", 2, 0.9f, 4.0, { 0.0, 1.5, 2.0, 3.25, 3.75 } },
    HitCase { "patternTwoCalm", 2, 0.24f, 4.0, { 0.0, 2.0 } },
    HitCase { "twoBeatSlotStopsBefore18", 0, 0.9f, 2.0, { 0.0, 1.0, 1.5 } },
    HitCase { "longSlotDoesNotRepeatThePattern", 1, 0.9f, 8.0, { 0.0, 0.75, 1.5, 2.25, 3.5 } },
    HitCase { "lastHitNeedsTwoTenthsOfRoom", 2, 0.9f, 3.9, { 0.0, 1.5, 2.0, 3.25 } }));

TEST (GuitarStrum, OddSlotsSometimesAnswerWithTheNextPattern)
{
    int answered = 0;
    for (std::uint32_t seed = 1; seed <= 200; ++seed)
    {
        auto ctx = makeContext ({}, seed);
        ctx.strumBase = (int) (seed % 3);
        // Peeking leaves the generator untouched, so this is the value the odd-slot call below
        // will draw, provided the even-slot call draws nothing.
        const float x = peekUniforms (ctx.rng, 1)[0];
        const auto before = ctx.rng;

        EXPECT_EQ (chooseStrumPattern (ctx, 2), ctx.strumBase);
        EXPECT_EQ (ctx.rng, before);

        // A draw below 0.35 moves on to the next pattern, and the modulo wraps pattern 2 round to
        // 0.
        const int expected = (ctx.strumBase + (x < 0.35f ? 1 : 0)) % 3;
        EXPECT_EQ (chooseStrumPattern (ctx, 3), expected);
        EXPECT_EQ (drawsBetween (before, ctx.rng), 1);
        answered += expected != ctx.strumBase ? 1 : 0;
    }
    // About 0.35 x 200 = 70 answers are expected; the wide bounds only show that both outcomes
    // occur in plausible numbers.
    EXPECT_GT (answered, 40);
    EXPECT_LT (answered, 110);
}

TEST (GuitarStrum, DownStrokesSweepFromTheLowestVoiceAndUpStrokesFromTheHighest)
{
    // Feel 0.5 at 120 bpm: 12 ms per voice, 0.024 beat; off-beats swing by 0.0275.
    PerformanceParams params;
    params.motion = 0.9f;
    params.feel = 0.5f;
    params.bpm = 120.0;
    const double step = 0.024;
    const float gains[] { 1.0f, 0.70f, 0.85f, 0.76f, 0.88f, 0.68f };
    const double offsets[] { 0.0, 1.0, 1.5, 2.5, 3.0, 3.5 };
    const bool down[] { true, false, true, false, true, false };

    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        auto ctx = makeContext (params, seed);
        ctx.strumBase = 0;
        const auto slot = makeSlotView (ctx, makeSlot (0, 0.0, 4.0, 40, kVoices), 0);
        const auto u = peekUniforms (ctx.rng, 24);
        renderGuitarStrum (ctx, slot);

        ASSERT_EQ (ctx.notes.size(), 24u);
        for (size_t hit = 0; hit < 6; ++hit)
        {
            // Only hits whose fraction is within 0.04 of a half beat swing, here 1.5, 2.5 and 3.5.
            const double swung = std::abs (offsets[hit] - std::trunc (offsets[hit]) - 0.5) < 0.04 ? 0.0275 : 0.0;
            const double t = offsets[hit] + swung;
            const double end = hit + 1 < 6 ? offsets[hit + 1] : 4.0;
            for (size_t j = 0; j < 4; ++j)
            {
                const auto& n = ctx.notes[hit * 4 + j];
                // The delay counts from the first voice struck, so on an up-stroke the lowest
                // voice waits 3 x 0.024 = 0.072 beat. Notes are still stored, and velocities
                // drawn, from the lowest voice up, which is why the indices do not depend on
                // direction.
                const double d = (double) (down[hit] ? j : 3 - j) * step;
                EXPECT_EQ (n.pitch, kVoices[j]);
                EXPECT_NEAR (n.startBeat, t + d, 1e-9) << "hit " << hit << " voice " << j;
                // The length runs from the unswung hit to the next one, less the voice's delay and
                // a 0.03 gap. For the lowest voice of the up-stroke at 1.0 that is 0.5 - 0.072 -
                // 0.03 = 0.398, above the 0.25 floor.
                EXPECT_NEAR (n.lengthBeats, std::max (end - offsets[hit] - d - 0.03, 0.25), 1e-9) << "hit " << hit;
                // The accent is rounded before scaling: 84 x 0.70 = 58.8 becomes 59, then 56.64.
                EXPECT_EQ (n.velocity, expectedVelocity (std::round (84.0f * gains[hit]) * 0.96f, u[hit * 4 + j], 0.5f));
                EXPECT_EQ (n.stem, StemType::Chords);
            }
        }

        // The worked example: the hit at 1.5 spans 3 x 12 ms = 0.072 beat, lowest voice first.
        EXPECT_NEAR (ctx.notes[11].startBeat - ctx.notes[8].startBeat, 0.072, 1e-9);
        // The hit at 2.5 is an up-stroke, so the top voice leads and the difference is negative.
        EXPECT_NEAR (ctx.notes[15].startBeat - ctx.notes[12].startBeat, -0.072, 1e-9);
    }
}

//==============================================================================
struct StabCase
{
    const char* name;
    int pattern;
    float motion;
    double length;
    std::vector<double> offsets;
    // Parallel to the offsets: entry i is the length of every voice in hit i.
    std::vector<double> lengths;
};

void PrintTo (const StabCase& c, std::ostream* os) { *os << c.name; }

class RhythmicStabHits : public ::testing::TestWithParam<StabCase> {};

TEST_P (RhythmicStabHits, PlayAsManyHitsAsMotionAllowsAndCutThemAtTheChordEnd)
{
    const auto& c = GetParam();
    PerformanceParams params;
    params.motion = c.motion;
    params.feel = 0.0f;
    auto ctx = makeContext (params, 2);
    ctx.stabPattern = c.pattern;
    const auto slot = makeSlotView (ctx, makeSlot (0, 4.0, c.length, 40, kVoices), 0);
    const auto before = ctx.rng;

    renderRhythmicStabs (ctx, slot);
    EXPECT_EQ (drawsBetween (before, ctx.rng), (int) ctx.notes.size());

    const auto hits = byHit (ctx.notes, 4.0);
    // This has to abort on a mismatch, because the loop below uses the hit count to index the
    // expected lengths.
    ASSERT_EQ (hitOffsets (ctx.notes, 4.0), c.offsets);
    size_t i = 0;
    for (const auto& [offset, notes] : hits)
    {
        ASSERT_EQ (notes.size(), 4u);
        for (const auto& n : notes)
        {
            // Feel 0: every voice of a stab starts together.
            EXPECT_DOUBLE_EQ (n.startBeat, 4.0 + offset);
            EXPECT_NEAR (n.lengthBeats, c.lengths[i], 1e-12) << "hit at " << offset;
        }
        ++i;
    }
}

// Rising motion extends pattern 0 from the front: two, four, then five hits. In the 1.5 beat slot,
// the hit at 1.25 is cut from 0.35 to 0.23, ending 0.02 before the chord does.
INSTANTIATE_TEST_SUITE_P (Stabs, RhythmicStabHits, ::testing::Values (
    StabCase { "calmPlaysTwo", 0, 0.2f, 4.0, { 0.0, 1.5 }, { 0.75, 0.5 } },
    StabCase { "midMotionPlaysFour", 0, 0.5f, 4.0, { 0.0, 1.5, 2.5, 3.0 }, { 0.75, 0.5, 0.4, 0.55 } },
    StabCase { "busyPlaysTheLastStabAt375", 0, 0.65f, 4.0, { 0.0, 1.5, 2.5, 3.0, 3.75 }, { 0.75, 0.5, 0.4, 0.55, 0.22 } },
    StabCase { "patternOneHasFourHits", 1, 1.0f, 4.0, { 0.0, 1.25, 1.75, 3.0 }, { 0.9, 0.35, 0.65, 0.7 } },
    StabCase { "patternTwoMidMotion", 2, 0.5f, 4.0, { 0.0, 0.75, 1.5, 2.75 }, { 0.55, 0.45, 0.6, 0.45 } },
    StabCase { "shortSlotCutsTheHitLength", 1, 1.0f, 1.5, { 0.0, 1.25 }, { 0.9, 1.5 - 1.25 - 0.02 } }));

TEST (RhythmicStabs, VoicesRollBySixMsTimesFeelAndTheTopVoiceIsLouder)
{
    PerformanceParams params;
    params.motion = 0.2f;
    params.feel = 1.0f;
    params.bpm = 100.0;
    // Converts 6 ms to beats: at 100 bpm it is 0.01 beat, so the top voice starts 0.03 after the
    // lowest.
    const double rollStep = 6.0 * 100.0 / 60000.0;

    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        auto ctx = makeContext (params, seed);
        ctx.stabPattern = 0;
        const auto slot = makeSlotView (ctx, makeSlot (0, 0.0, 4.0, 40, kVoices), 0);
        const auto u = peekUniforms (ctx.rng, 8);
        renderRhythmicStabs (ctx, slot);

        ASSERT_EQ (ctx.notes.size(), 8u);
        const double hitTimes[] { 0.0, 1.5 + 0.055 };  // the second hit is an off-beat, swung
        const float gains[] { 1.0f, 0.85f };
        for (size_t hit = 0; hit < 2; ++hit)
        {
            for (size_t m = 0; m < 4; ++m)
            {
                const auto& n = ctx.notes[hit * 4 + m];
                EXPECT_NEAR (n.startBeat, hitTimes[hit] + (double) m * rollStep, 1e-9);
                // For a lower voice on the second hit, 76 x 0.85 = 64.6 rounds to 65 and scales to
                // 62.4.
                const float base = std::round ((m == 3 ? 90.0f : 76.0f) * gains[hit]) * 0.96f;
                EXPECT_EQ (n.velocity, expectedVelocity (base, u[hit * 4 + m], 1.0f)) << "hit " << hit << " voice " << m;
            }
        }
    }
}

TEST (RhythmicStabs, NotesDroppedPastThePhraseEndStillDrawTheirVelocity)
{
    // One bar (L = 4) and a slot from beat 2: the hits at 2.5 and 3.0 land past the end.
    PerformanceParams params;
    params.lengthBars = 1;
    params.motion = 0.5f;
    params.feel = 0.0f;
    auto ctx = makeContext (params, 5);
    ctx.stabPattern = 0;
    const auto slot = makeSlotView (ctx, makeSlot (1, 2.0, 8.0, 40, { 55, 60, 64 }), 1);
    const auto before = ctx.rng;

    renderRhythmicStabs (ctx, slot);
    // All four hits draw for their three voices, though only two hits are kept. The phrase end
    // therefore does not shift the random numbers used by whatever is rendered next.
    EXPECT_EQ (drawsBetween (before, ctx.rng), 4 * 3);
    ASSERT_EQ (ctx.notes.size(), 6u);
    EXPECT_NEAR (ctx.notes[3].startBeat, 3.5, 1e-12);
    // The chord lasts until beat 10, so it is the phrase end at 4.0 that shortens this stab from
    // 0.5 to 0.48.
    EXPECT_NEAR (ctx.notes[3].lengthBeats, 4.0 - 3.5 - 0.02, 1e-12);
}
} // namespace
