/*
 * Checks the topline from its random draws up to the finished notes. A copy of the motif rules
 * predicts what makeMotif should return, working from draws peeked off the same generator, and
 * then chord snapping, slot rendering and whole engine renders are compared with hand-worked
 * values. The peeks have to happen before the call under test, since that call moves ctx.rng on. A
 * motif spans 16 beats on a half-beat grid, and renderTopline repeats it with small pitch changes
 * in each cycle across the phrase.
 */
#include "PerformanceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace Korvu;
using namespace Korvu::PerformanceDetail;
using namespace Korvu::PerformanceTesting;

namespace
{
// The base chance of a hit is motion * k + base. minStep is how far a rest moves the position and
// the least a hit moves it; lengths holds the durations a hit may have before the end of the motif
// cuts it.
struct ModeRules
{
    ToplineMode mode;
    float k;
    float base;
    double minStep;
    std::set<double> lengths;
};

// At motion 0.5 a strong beat in Sparse has a chance of 0.16 * 0.5 + 0.28 + 0.18 = 0.54. At motion
// 1 Spark would reach 0.98, so the cap of 0.85 takes over there, while Melodic stays just under it
// at 0.82.
const ModeRules kModes[] {
    { ToplineMode::Sparse, 0.16f, 0.28f, 1.0, { 1.5, 2.0 } },
    { ToplineMode::Melodic, 0.22f, 0.42f, 0.5, { 0.5, 1.0, 1.5 } },
    { ToplineMode::Spark, 0.24f, 0.56f, 0.5, { 0.5, 1.0 } },
};

TEST (ToplineMotif, WalksScaleStepsOnTheModesRhythmWithinFourBars)
{
    for (const auto& rules : kModes)
    {
        std::set<double> lengthsSeen;
        int cutHits = 0;
        for (float motion : { 0.0f, 0.5f, 1.0f })
        {
            for (std::uint32_t seed = 1; seed <= 150; ++seed)
            {
                PerformanceParams params;
                params.toplineMode = rules.mode;
                params.motion = motion;
                auto ctx = makeContext (params, seed);
                // Both peeks start from the same generator state, so u[n] and raw[n] are two
                // readings of the same draw. They must be taken before makeMotif consumes those
                // draws.
                const auto u = peekUniforms (ctx.rng, 2);
                const auto raw = peekRaw (ctx.rng, 2);

                const auto motif = makeMotif (ctx);

                // The first decision is the strong beat 1's chance.
                const float strongChance = std::min (motion * rules.k + rules.base + 0.18f, 0.85f);
                // Beat 0 lies outside the stretches that draw for an extra rest, so the very first
                // draw decides whether it sounds.
                const bool firstHit = u[0] < strongChance;
                EXPECT_EQ (! motif.empty() && motif[0].pos == 0.0, firstHit) << "seed " << seed;
                if (firstHit)
                {
                    // The remainder 0 to 4 becomes a move of -2 to +2; a raw value of 9 gives 4
                    // and so +2. The melody starts from step 0, so the limits of -3 and 4 cannot
                    // bite on the first hit.
                    EXPECT_EQ (motif[0].step, (int) (raw[1] % 5) - 2);
                }

                // Starting at 0 holds the first hit to the same two-step limit as the later ones,
                // even when the motif opens with rests.
                int previousStep = 0;
                double earliest = 0.0;
                for (const auto& hit : motif)
                {
                    EXPECT_GE (hit.pos, earliest) << "hits overlap, seed " << seed;
                    EXPECT_LT (hit.pos, 15.75);
                    EXPECT_DOUBLE_EQ (std::fmod (hit.pos, 0.5), 0.0);
                    EXPECT_GE (hit.step, -3);
                    EXPECT_LE (hit.step, 4);
                    EXPECT_LE (std::abs (hit.step - previousStep), 2);
                    const double inBar = std::fmod (hit.pos, 4.0);
                    EXPECT_EQ (hit.strong, inBar == 0.0 || inBar == 2.0);
                    // Looking up doubles in a set is exact here because the lengths and positions
                    // are multiples of 0.5. A length outside the set must come from the cut at
                    // beat 16. In Melodic a 1.5 hit at beat 15 is cut to 1.0, which is itself a
                    // listed length, so it is not counted as cut.
                    if (rules.lengths.count (hit.dur) == 0)
                    {
                        EXPECT_DOUBLE_EQ (hit.dur, 16.0 - hit.pos) << "only the motif's end cuts a hit";
                        ++cutHits;
                    }
                    else
                    {
                        EXPECT_LE (hit.dur, 16.0 - hit.pos);
                        lengthsSeen.insert (hit.dur);
                    }
                    previousStep = hit.step;
                    // minStep exceeds the duration just for a cut Sparse hit: at 15.5 it lasts 0.5
                    // but moves the position by 1. Elsewhere the duration decides where the next
                    // hit may start.
                    earliest = hit.pos + std::max (hit.dur, rules.minStep);
                }
            }
        }
        // Set equality works both ways: no foreign length gets in, and each listed length must
        // turn up somewhere in the mode's 450 motifs.
        EXPECT_EQ (lengthsSeen, rules.lengths) << "mode " << (int) rules.mode;
        if (rules.mode == ToplineMode::Sparse)
        {
            EXPECT_GT (cutHits, 0) << "a two-beat hit at 15 is cut to one beat";
        }
    }
}

/** The motif the rules predict from the upcoming draws, and how many it takes. */
std::pair<Motif, int> predictMotif (const ModeRules& rules, float motion, const std::vector<float>& u,
                                    const std::vector<std::uint32_t>& raw)
{
    const float strongChance = std::min (motion * rules.k + rules.base + 0.18f, 0.85f);
    const float weakChance = 0.72f * (motion * rules.k + rules.base);
    // One index serves both u and raw, because each draw is read either as a fraction or as an
    // integer. The order within a position is extra rest, hit chance, pitch move, length; swapping
    // any two would misread the draws that follow.
    size_t i = 0;
    Motif motif;
    int step = 0;
    for (double pos = 0.0; pos < 15.75;)
    {
        const double inBar = std::fmod (pos, 4.0);
        const bool strong = inBar == 0.0 || inBar == 2.0;
        bool rest = false;
        // The ends of bars two and four get a rest draw of their own before the usual hit chance.
        // At beat 7 a draw below 0.55 rests at once and costs one draw; otherwise a second draw is
        // held against the weak chance.
        if ((pos >= 6.5 && pos < 8.0) || pos >= 14.5)
            rest = u[i++] < (pos >= 14.5 ? 0.65f : 0.55f);
        if (! rest)
            rest = u[i++] >= (strong ? strongChance : weakChance);
        if (rest)
        {
            // A rest leaves step untouched, so the next hit moves on from the last pitch that
            // sounded, and no pitch or length draw is spent.
            pos += rules.minStep;
            continue;
        }
        // The sum is clamped, not redrawn, so a move can come out smaller than drawn: from step 3
        // a move of +2 gives 5 and is held at 4.
        step = std::clamp (step + (int) (raw[i++] % 5) - 2, -3, 4);
        double length = 0.0;
        // Sparse and Spark spend one draw on the length, Melodic one or two. In Melodic 1.0 has a
        // chance of 0.45, 0.5 has 0.55 * 0.75 = 0.4125 and 1.5 the remaining 0.1375.
        if (rules.mode == ToplineMode::Sparse)
            length = u[i++] < 0.5f ? 1.5 : 2.0;
        else if (rules.mode == ToplineMode::Spark)
            length = u[i++] < 0.6f ? 0.5 : 1.0;
        else if (u[i++] < 0.45f)
            length = 1.0;
        else
            length = u[i++] < 0.75f ? 0.5 : 1.5;
        // The cut comes after the length draw, so a hit near the end costs as many draws as one
        // that fits.
        const double dur = std::min (length, 16.0 - pos);
        motif.push_back ({ pos, dur, step, strong });
        pos += std::max (dur, rules.minStep);
    }
    return { motif, (int) i };
}

TEST (ToplineMotif, FollowsItsDrawsHitForHitAndRestsMoreAtTheEndsOfBarsTwoAndFour)
{
    for (const auto& rules : kModes)
    {
        for (std::uint32_t seed = 1; seed <= 200; ++seed)
        {
            PerformanceParams params;
            params.toplineMode = rules.mode;
            params.motion = (float) (seed % 11) / 10.0f;
            auto ctx = makeContext (params, seed);
            // 200 peeked draws are enough: there are at most 32 half-beat positions, and a
            // position takes no more than five draws, which makes 160. The prediction uses
            // ctx.motion, the value the generator itself works with.
            const auto [expected, draws] = predictMotif (rules, ctx.motion, peekUniforms (ctx.rng, 200), peekRaw (ctx.rng, 200));
            const auto before = ctx.rng;

            const auto motif = makeMotif (ctx);
            ASSERT_EQ (motif.size(), expected.size()) << "seed " << seed;
            for (size_t h = 0; h < motif.size(); ++h)
            {
                EXPECT_EQ (motif[h].pos, expected[h].pos) << "seed " << seed << " hit " << h;
                EXPECT_EQ (motif[h].dur, expected[h].dur) << "seed " << seed << " hit " << h;
                EXPECT_EQ (motif[h].step, expected[h].step) << "seed " << seed << " hit " << h;
                EXPECT_EQ (motif[h].strong, expected[h].strong) << "seed " << seed << " hit " << h;
            }
            // Equal hits are not enough. An extra or missing draw at the end would leave the motif
            // intact but shift whatever reads the generator next.
            EXPECT_EQ (drawsBetween (before, ctx.rng), draws) << "seed " << seed;
        }
    }
}

TEST (ToplineMotif, OffOrStrayModeMakesNoMotifAndNoDraw)
{
    // The stray values must behave like Off: an empty motif, an untouched generator and, in the
    // full render below, no topline notes.
    for (auto mode : { ToplineMode::Off, (ToplineMode) 4, (ToplineMode) -1 })
    {
        PerformanceParams params;
        params.toplineMode = mode;
        auto ctx = makeContext (params, 3);
        const auto before = ctx.rng;
        EXPECT_TRUE (makeMotif (ctx).empty());
        EXPECT_EQ (ctx.rng, before);

        const auto notes = PerformanceEngine().renderPerformance (makeRandomTimeline (3, 4), params);
        EXPECT_TRUE (notesOfStem (notes, StemType::Topline).empty());
    }
}

//==============================================================================
TEST (ToplineSnap, StrongHitsTakeTheNearestChordToneInTheMelodyRegister)
{
    // Upper voices 55, 60, 64 offer 79 (55 + 24), 72 and 84 (60 + 12, + 24) and 76 (64 + 12).
    const std::vector<int> triad { 55, 60, 64 };
    struct Case { const char* name; std::vector<int> upper; int pitch; int expected; };
    // The cases also pin the register. 44 + 24 = 68 is not offered but 81 - 12 = 69 is; at the top
    // 98 - 12 = 86 is offered while 64 + 24 = 88 is not. For pitch 74 the tones 72 and 76 are
    // equally near, and 72 wins because it comes from the earlier voice.
    const Case cases[] {
        { "exactToneStays", triad, 76, 76 },
        { "nearestWins", triad, 78, 79 },
        { "tieKeepsTheEarlierVoice", triad, 74, 72 },
        { "aboveAllTakesTheHighest", triad, 90, 84 },
        { "belowAllTakesTheLowest", triad, 60, 72 },
        { "highVoiceOffersItselfAndAnOctaveDown", { 81 }, 76, 81 },
        { "highVoiceOctaveDownWhenNearer", { 81 }, 74, 69 },
        { "veryHighVoiceOnlyAnOctaveDown", { 98 }, 60, 86 },
        { "lowVoiceWithoutCandidatesLeavesThePitch", { 44 }, 77, 77 },
        { "noVoicesLeaveThePitch", {}, 77, 77 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (snapToChordTone (c.pitch, c.upper), c.expected) << c.name;
}

//==============================================================================
MotifHit hitAt (double pos, double dur, int step, bool strong) { return { pos, dur, step, strong }; }

TEST (ToplineSlots, LaterCyclesVaryTheMotifAndStrongHitsLandOnChordTones)
{
    // Sixteen bars, one slot across all of them; voices 55 60 64 put the anchor on 76 (E).
    PerformanceParams params;
    params.lengthBars = 16;
    // Without feel the hits stay on their written positions, so the starts can be listed as plain
    // beats.
    params.feel = 0.0f;
    const Motif motif { hitAt (0.0, 1.0, 1, true), hitAt (4.5, 0.5, 2, false), hitAt (12.0, 1.0, 0, true),
                        hitAt (13.0, 2.0, 2, false) };

    struct Expected { double start; int pitch; double length; bool strong; };
    // A note sounds for 0.92 of its hit, so durations of 0.5, 1 and 2 give 0.46, 0.92 and 1.84. In
    // cycle 2 the strong hit at beat 44 moves up to F (77) and snaps back to E (76), which hides
    // the step.
    const std::vector<Expected> expected {
        // Cycle 0 as generated: F (77) snaps to E (76); E + 2 steps = G.
        { 0.0, 76, 0.92, true }, { 4.5, 79, 0.46, false }, { 12.0, 76, 0.92, true }, { 13.0, 79, 1.84, false },
        // Cycle 1: from beat 12 of the cycle one step lower; strong D (74) is as near to C as to E,
        // and the earlier voice wins.
        { 16.0, 76, 0.92, true }, { 20.5, 79, 0.46, false }, { 28.0, 72, 0.92, true }, { 29.0, 77, 1.84, false },
        // Cycle 2: every hit one step higher; strong G (79) is a chord tone.
        { 32.0, 79, 0.92, true }, { 36.5, 81, 0.46, false }, { 44.0, 76, 0.92, true }, { 45.0, 81, 1.84, false },
        // Cycle 3 as generated.
        { 48.0, 76, 0.92, true }, { 52.5, 79, 0.46, false }, { 60.0, 76, 0.92, true }, { 61.0, 79, 1.84, false },
    };

    for (std::uint32_t seed = 1; seed <= 10; ++seed)
    {
        auto ctx = makeContext (params, seed);
        const auto slot = makeSlotView (ctx, makeSlot (0, 0.0, 64.0, 40, { 55, 60, 64 }), 0);
        // One draw per note feeds the velocity, so four hits in four cycles use these 16 values,
        // and u[i] belongs to note i. The peek follows makeSlotView, so it starts from the state
        // renderTopline will see.
        const auto u = peekUniforms (ctx.rng, 16);
        renderTopline (ctx, slot, motif);

        ASSERT_EQ (ctx.notes.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const auto& n = ctx.notes[i];
            EXPECT_DOUBLE_EQ (n.startBeat, expected[i].start) << "hit " << i;
            EXPECT_EQ (n.pitch, expected[i].pitch) << "hit " << i;
            EXPECT_NEAR (n.lengthBeats, expected[i].length, 1e-12) << "hit " << i;
            EXPECT_EQ (n.stem, StemType::Topline);
            EXPECT_EQ (n.velocity, expectedVelocity ((expected[i].strong ? 94.0f : 82.0f) * 0.96f, u[i], 0.0f));
        }
    }
}

TEST (ToplineSlots, AnchorTheTopVoiceBetween71And82)
{
    struct Case { int top; int anchor; };
    // The range from 71 to 82 spans twelve semitones, so exactly one octave of any pitch falls
    // inside it: 43 rises by 36 to 79, and 84 drops by 12 to 72.
    for (const auto& c : { Case { 60, 72 }, Case { 71, 71 }, Case { 84, 72 }, Case { 83, 71 }, Case { 89, 77 }, Case { 43, 79 } })
    {
        PerformanceParams params;
        params.feel = 0.0f;
        auto ctx = makeContext (params, 1);
        const auto slot = makeSlotView (ctx, makeSlot (0, 0.0, 4.0, 36, { c.top }), 0);
        // A weak hit at step 0 gives the anchor itself, since weak hits are not snapped to chord
        // tones.
        renderTopline (ctx, slot, { hitAt (1.0, 1.0, 0, false) });
        ASSERT_EQ (ctx.notes.size(), 1u);
        EXPECT_EQ (ctx.notes[0].pitch, c.anchor) << "top " << c.top;
    }
}

TEST (ToplineSlots, PlaysOnlyHitsFromTheSlotStartToAHairBeforeItsEnd)
{
    const Motif motif { hitAt (4.0, 1.0, 0, false), hitAt (5.5, 1.0, 0, false) };
    struct Case { const char* name; double start; double length; float feel; std::vector<double> starts; std::vector<double> lengths; };
    // A slot may start 0.0005 beats after a hit and still play it, but not 0.002. At the other
    // end, 0.04 beats of room drops the hit, while 0.06 plays it for 0.06 - 0.02 = 0.04. The swung
    // hit moves from 5.5 to 5.5275 and gets 0.4525 beats instead of 0.92, because the chord ends
    // at 6.
    const Case cases[] {
        { "hitOnTheSlotStart", 4.0, 4.0, 0.0f, { 4.0, 5.5 }, { 0.92, 0.92 } },
        { "slotStartingAHairLateStillTakesIt", 4.0005, 4.0, 0.0f, { 4.0, 5.5 }, { 0.92, 0.92 } },
        { "slotStartingAfterMissesIt", 4.002, 4.0, 0.0f, { 5.5 }, { 0.92 } },
        { "slotEndingWithin005AfterTheHitMissesIt", 0.0, 4.04, 0.0f, {}, {} },
        { "slotEndingJustLaterPlaysItShort", 0.0, 4.06, 0.0f, { 4.0 }, { 0.04 } },
        { "swungHitIsCutByTheChordEnd", 4.0, 2.0, 0.5f, { 4.0, 5.5275 }, { 0.92, 6.0 - 5.5275 - 0.02 } },
    };

    for (const auto& c : cases)
    {
        PerformanceParams params;
        params.feel = c.feel;
        auto ctx = makeContext (params, 1);
        const auto slot = makeSlotView (ctx, makeSlot (0, c.start, c.length, 36, { 60, 64, 67 }), 0);
        renderTopline (ctx, slot, motif);

        ASSERT_EQ (ctx.notes.size(), c.starts.size()) << c.name;
        for (size_t i = 0; i < c.starts.size(); ++i)
        {
            EXPECT_NEAR (ctx.notes[i].startBeat, c.starts[i], 1e-12) << c.name;
            EXPECT_NEAR (ctx.notes[i].lengthBeats, c.lengths[i], 1e-12) << c.name;
        }
    }
}

TEST (ToplineSlots, EightBarPhraseSingsTheMotifTwiceWithTheSecondEndingLower)
{
    PerformanceParams params;
    params.toplineMode = ToplineMode::Spark;
    params.motion = 1.0f;
    params.feel = 0.0f;
    params.lengthBars = 8;
    PerformanceEngine engine;

    int compared = 0;
    for (std::uint32_t seed = 1; seed <= 40; ++seed)
    {
        params.patternSeed = seed;
        // One chord held for the whole phrase, so both passes sit on the same anchor.
        const auto notes = notesOfStem (engine.renderPerformance ({ makeSlot (0, 0.0, 32.0, 36, { 60, 64, 67 }) }, params),
                                        StemType::Topline);
        // This has to be the scale the render sings in, or the step down computed below would land
        // on another pitch than the engine's.
        const auto scale = HarmonyEngine::getScalePitchClasses (KeyRoot::C, ScaleType::Auto, MoodType::NostalgicLoFi);
        for (const auto& first : notes)
        {
            if (first.startBeat >= 16.0)
                continue;
            for (const auto& second : notes)
            {
                // With feel at 0 the second pass lies exactly 16 beats after the first, so the
                // distance alone pairs the notes.
                if (std::abs (second.startBeat - (first.startBeat + 16.0)) > 1e-9)
                    continue;
                const double pos = first.startBeat;
                const bool strong = std::fmod (pos, 2.0) == 0.0;
                if (strong)
                    continue;  // snapping can hide the step
                // The second pass is lowered by one scale step from beat 12 of the motif, its last
                // bar; earlier hits repeat their pitch.
                const int expectedPitch = pos >= 12.0 ? stepInScale (first.pitch, -1, scale) : first.pitch;
                EXPECT_EQ (second.pitch, expectedPitch) << "seed " << seed << " at " << pos;
                ++compared;
            }
        }
    }
    // Guards against an empty success: with too few weak hits in both passes, the comparisons
    // above would hardly run.
    EXPECT_GT (compared, 50);
}
} // namespace
