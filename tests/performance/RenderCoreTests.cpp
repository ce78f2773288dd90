/*
 * Tests the renderer from the inside out: the limits put on a single note, then swing, velocity
 * jitter, scale steps and slot views, then whole renderings, the final sort and the choice of
 * chord technique. Low-level tests build a RenderContext, call one function and inspect ctx.notes
 * and ctx.rng; others go through PerformanceEngine. The order of random draws is part of what is
 * checked, so an added, removed or reordered draw fails here even if the notes still look
 * plausible.
 */
#include "PerformanceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

using namespace Korvu;
using namespace Korvu::PerformanceDetail;
using namespace Korvu::PerformanceTesting;

namespace
{
//==============================================================================
struct LimitCase
{
    const char* name;
    int octaveShift;
    int pitch;
    int velocity;
    double start;
    double length;
    // When false, the note must be dropped and the expected values after it are ignored, so the
    // table fills them with zeros.
    bool kept;
    int expectedPitch;
    int expectedVelocity;
    double expectedStart;
    double expectedLength;
};

void PrintTo (const LimitCase& c, std::ostream* os) { *os << c.name; }

class NoteLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P (NoteLimits, FitEveryNoteIntoThePhraseAndTheMidiRanges)
{
    const auto& c = GetParam();
    PerformanceParams params;
    params.lengthBars = 4;  // L = 16
    params.octaveShift = c.octaveShift;
    RenderContext ctx (params);

    // Slot index 7 and the Topline stem are arbitrary markers that must come through unchanged,
    // whatever happens to pitch and timing.
    ctx.addNote (c.pitch, c.velocity, c.start, c.length, StemType::Topline, 7);

    if (! c.kept)
    {
        EXPECT_TRUE (ctx.notes.empty());
        return;
    }
    // Fatal, since notes[0] is read next and would be out of bounds on an empty list.
    ASSERT_EQ (ctx.notes.size(), 1u);
    const auto& n = ctx.notes[0];
    EXPECT_EQ (n.pitch, c.expectedPitch);
    EXPECT_EQ (n.velocity, c.expectedVelocity);
    EXPECT_NEAR (n.startBeat, c.expectedStart, 1e-12);
    EXPECT_NEAR (n.lengthBeats, c.expectedLength, 1e-12);
    EXPECT_EQ (n.stem, StemType::Topline);
    EXPECT_EQ (n.slotIndex, 7);
}

INSTANTIATE_TEST_SUITE_P (Limits, NoteLimits, ::testing::Values (
    LimitCase { "ordinaryNoteIsKeptAsIs", 0, 60, 90, 1.0, 0.5, true, 60, 90, 1.0, 0.5 },
    LimitCase { "noteOfTwoHundredthsIsDropped", 0, 60, 90, 1.0, 0.02, false, 0, 0, 0, 0 },
    LimitCase { "noteStartingInTheLastHundredthIsDropped", 0, 60, 90, 15.995, 1.0, false, 0, 0, 0, 0 },
    LimitCase { "lateStartIsPulledBackAndEndsBeforeThePhraseEnd", 0, 60, 90, 15.985, 1.0, true, 60, 90, 15.97, 0.025 },
    LimitCase { "shortNoteIsStretchedToTheMinimum", 0, 60, 90, 2.0, 0.03, true, 60, 90, 2.0, 0.04 },
    LimitCase { "minimumLengthMayRunPastThePhraseEnd", 0, 60, 90, 15.985, 0.03, true, 60, 90, 15.97, 0.04 },
    LimitCase { "longNoteIsCutAtThePhraseEnd", 0, 60, 90, 12.0, 8.0, true, 60, 90, 12.0, 3.995 },
    LimitCase { "negativeStartClampsToZero", 0, 60, 90, -0.5, 1.0, true, 60, 90, 0.0, 1.0 },
    LimitCase { "lowPitchRisesByOctavesInto24", 0, 10, 90, 1.0, 1.0, true, 34, 90, 1.0, 1.0 },
    LimitCase { "pitch24StaysPut", 0, 24, 90, 1.0, 1.0, true, 24, 90, 1.0, 1.0 },
    LimitCase { "highPitchFallsByOctavesInto108", 0, 121, 90, 1.0, 1.0, true, 97, 90, 1.0, 1.0 },
    LimitCase { "pitch108StaysPut", 0, 108, 90, 1.0, 1.0, true, 108, 90, 1.0, 1.0 },
    LimitCase { "octaveShiftFiveIsClampedToTwo", 5, 60, 90, 1.0, 1.0, true, 84, 90, 1.0, 1.0 },
    LimitCase { "octaveShiftMinusNineIsClampedToMinusTwo", -9, 60, 90, 1.0, 1.0, true, 36, 90, 1.0, 1.0 },
    LimitCase { "shiftedAboveTheTopFoldsBackDown", 2, 100, 90, 1.0, 1.0, true, 100, 90, 1.0, 1.0 },
    LimitCase { "quietVelocityIsRaisedTo24", 0, 60, 10, 1.0, 1.0, true, 60, 24, 1.0, 1.0 },
    LimitCase { "loudVelocityIsLimitedTo125", 0, 60, 127, 1.0, 1.0, true, 60, 125, 1.0, 1.0 }));

TEST (NoteLimits, OctaveShiftMovesTheWholeRenderingWithoutChangingItsDraws)
{
    const auto timeline = makeRandomTimeline (5, 4);
    PerformanceParams params;
    params.playStyle = PlayStyle::BrokenRoll;
    params.toplineMode = ToplineMode::Melodic;
    params.bassStyle = BassStyle::Walking;
    PerformanceEngine engine;

    const auto plain = engine.renderPerformance (timeline, params);
    params.octaveShift = 5;
    const auto shifted = engine.renderPerformance (timeline, params);
    params.octaveShift = 2;
    // A shift of 5 is limited to 2 octaves, so both settings must give the identical list.
    EXPECT_EQ (engine.renderPerformance (timeline, params), shifted);

    // The order can differ where shifted notes fold onto new pitches, so compare as sets.
    std::multiset<std::tuple<double, int, int, int>> expected, actual;
    // Predicts the shifted pitch from the plain one: 90 + 24 = 114 folds to 102. This holds
    // because no plain note needed raising to reach 24. A pitch of 10 would show as 34 and be
    // predicted as 58, although shifting it first gives 34.
    for (const auto& n : plain)
    {
        int pitch = n.pitch + 24;
        while (pitch > 108)
            pitch -= 12;
        expected.insert ({ n.startBeat, pitch, n.velocity, (int) n.stem });
    }
    for (const auto& n : shifted)
        actual.insert ({ n.startBeat, n.pitch, n.velocity, (int) n.stem });
    EXPECT_EQ (actual, expected);
    // Two empty sets would compare equal as well, so the rendering must be shown to contain notes.
    EXPECT_FALSE (plain.empty());
}

TEST (NoteLimits, NotANumberSettingsPlayAsTheDefaultsInsteadOfPoisoningTimes)
{
    const auto timeline = makeRandomTimeline (12, 4);
    PerformanceEngine engine;
    for (auto style : { PlayStyle::Sustained, PlayStyle::GuitarStrum, PlayStyle::MorphingArp })
    {
        PerformanceParams defaults;
        defaults.playStyle = style;
        defaults.toplineMode = ToplineMode::Spark;
        defaults.bassStyle = BassStyle::Walking;

        // NaN fails every ordered comparison, so a limit written with plain comparisons can let it
        // through into start times and lengths. Motion, feel and tempo are broken together, and
        // the result must equal a rendering that uses their defaults.
        auto broken = defaults;
        broken.motion = std::nanf ("");
        broken.feel = std::nanf ("");
        broken.bpm = std::nan ("");

        const auto expected = engine.renderPerformance (timeline, defaults);
        EXPECT_EQ (engine.renderPerformance (timeline, broken), expected);
        EXPECT_FALSE (expected.empty());
    }

    PerformanceParams fastest;
    fastest.bpm = std::numeric_limits<double>::infinity();
    // Infinity is a comparable value, so it is limited to the top tempo instead of being replaced
    // by the default. At 240 bpm a millisecond is 0.004 beats.
    EXPECT_DOUBLE_EQ (RenderContext (fastest).beatsPerMs, 240.0 / 60000.0);
}

//==============================================================================
TEST (Swing, DelaysOnlyOffBeatEighthsAndOnlyWithSomeFeel)
{
    struct Case { float feel; double t; bool swung; };
    // The fraction of the beat has to lie within 0.03 of one half, so 1.47 and 1.53 swing while
    // 1.46 and 1.54 do not. Feel has to exceed 0.05, as the pair at 3.5 shows.
    const Case cases[] {
        { 0.5f, 1.5, true }, { 0.5f, 1.47, true }, { 0.5f, 1.53, true }, { 0.5f, 1.54, false },
        { 0.5f, 1.46, false }, { 0.5f, 2.0, false }, { 0.5f, 1.25, false }, { 0.5f, 1.75, false },
        { 1.0f, 0.5, true }, { 0.06f, 3.5, true }, { 0.05f, 3.5, false }, { 0.0f, 0.5, false },
    };

    for (const auto& c : cases)
    {
        PerformanceParams params;
        params.feel = c.feel;
        const RenderContext ctx (params);
        // Feel 0.5 delays 1.5 by 0.0275 to 1.5275. The cast comes before the multiplication so
        // that the product is formed in double, as EXPECT_DOUBLE_EQ leaves room for just a few
        // units in the last place.
        const double expected = c.swung ? c.t + (double) c.feel * 0.055 : c.t;
        EXPECT_DOUBLE_EQ (ctx.applySwing (c.t), expected) << "feel " << c.feel << " at " << c.t;
    }
}

TEST (VelocityDraw, UsesOneDrawJitterScaledByFeelAndHalvesRoundAway)
{
    for (float feel : { 0.0f, 0.45f, 1.0f })
    {
        // The outer bases sit so far outside 28..122 that jitter cannot bring them back: at full
        // feel j is 8.5, so 10 reaches at most 18.5 and 200 falls no lower than 191.5.
        for (float base : { 10.0f, 56.3f, 80.5f, 88.32f, 200.0f })
        {
            std::set<int> seen;
            for (std::uint32_t seed = 1; seed <= 300; ++seed)
            {
                PerformanceParams params;
                params.feel = feel;
                auto ctx = makeContext (params, seed);
                const float x = peekUniforms (ctx.rng, 1)[0];
                const auto before = ctx.rng;

                const int velocity = ctx.drawVelocity (base);
                EXPECT_EQ (velocity, expectedVelocity (base, x, feel)) << "feel " << feel << " base " << base;
                EXPECT_EQ (drawsBetween (before, ctx.rng), 1);
                seen.insert (velocity);
            }
            // The jitter spans 2j + 1 values (fewer when the limits cut it).
            const auto span = (size_t) (2.0f * (7.5f * feel + 1.0f)) + 1;
            // At feel 0.45, j is 4.375 and 2j is 8.75, which gives a span of 9 values. One fewer
            // is accepted, because an outermost value may cover a thin slice of the draw range and
            // be missed by 300 seeds.
            if (base > 40.0f && base < 110.0f)
            {
                EXPECT_GE (seen.size(), span - 1) << "feel " << feel << " base " << base;
            }
            else
            {
                EXPECT_EQ (seen.size(), 1u) << "base " << base << " is always limited to one value";
            }
        }
    }
}

TEST (VelocityDraw, ExactHalvesRoundAwayFromZero)
{
    // Choose each base so that base + jitter lands exactly on 80.5 or 90.5, where
    // rounding half to even would give 80 or 90.
    int halves = 0;
    for (std::uint32_t seed = 1; seed <= 400; ++seed)
    {
        for (float half : { 80.5f, 90.5f })
        {
            PerformanceParams params;
            params.feel = 0.0f;
            auto ctx = makeContext (params, seed);
            const float x = peekUniforms (ctx.rng, 1)[0];
            const float jitter = x * 2.0f * 1.0f - 1.0f;
            const float base = half - jitter;
            // The subtraction above may round, in which case the sum misses the half and the seed
            // proves nothing. When it works, x = 0.75 gives jitter 0.5 and base 80, and 80.5 has
            // to become 81.
            if (base + jitter != half)
                continue;
            EXPECT_EQ (ctx.drawVelocity (base), (int) half + 1) << "seed " << seed;
            ++halves;
        }
    }
    // Guards against the test passing because nearly all of its 800 combinations were skipped.
    EXPECT_GT (halves, 100);
}

//==============================================================================
TEST (StepInScale, SnapsDownFirstClampsTo36To96AndStepsByScaleTones)
{
    const auto cMajor = HarmonyEngine::getScalePitchClasses (KeyRoot::C, ScaleType::Major, MoodType::NostalgicLoFi);
    const auto aMinor = HarmonyEngine::getScalePitchClasses (KeyRoot::A, ScaleType::Minor, MoodType::NostalgicLoFi);

    // The scale is held by reference, so the two scale objects above must outlive the table.
    struct Case { const char* name; const ScalePitchClasses& scale; int pitch; int steps; int expected; };
    // The order of operations decides these results. 30 snaps down to 29, is limited to 36 and
    // only then steps, so one step up gives 38. 61 snaps to 60 before stepping, which makes one
    // step up 62. Going down three from 60 passes 59 and 57 to reach 55. A climb from 95 stops at
    // 96 with steps left over.
    const Case cases[] {
        { "scaleToneStays", cMajor, 60, 0, 60 },
        { "outsideToneSnapsDownFirst", cMajor, 61, 0, 60 },
        { "snappedThenStepsUp", cMajor, 61, 1, 62 },
        { "twoStepsUpSkipsTheSemitoneGap", cMajor, 60, 2, 64 },
        { "threeStepsDown", cMajor, 60, -3, 55 },
        { "lowPitchSnapsThenClampsTo36", cMajor, 30, 0, 36 },
        { "pitchClampedTo36CanStillStepUp", cMajor, 30, 1, 38 },
        { "stepDownFrom36StaysAt36", cMajor, 36, -1, 36 },
        { "highPitchClampsTo96ThenStepsDown", cMajor, 100, -1, 95 },
        { "climbStopsOnReaching96", cMajor, 95, 3, 96 },
        { "longFallStopsAt36", cMajor, 40, -10, 36 },
        { "minorScaleStepFromA", aMinor, 57, 1, 59 },
        { "minorScaleStepFromBDown", aMinor, 59, -2, 55 },
        { "minorSnapsGSharpDownToG", aMinor, 68, 0, 67 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (stepInScale (c.pitch, c.steps, c.scale), c.expected) << c.name;
}

//==============================================================================
TEST (SlotView, TakesBassFirstUpperVoicesAfterAndCutsTheChordAtThePhraseEnd)
{
    PerformanceParams params;
    params.lengthBars = 2;  // L = 8
    params.energyArc = EnergyArc::Crescendo;
    const RenderContext ctx (params);

    // The slot would end at 6 + 4 = 10, so its chord is cut at 8. Index 3 and position 5 differ on
    // purpose, to show that the view takes one from the slot and the other from the argument.
    const auto plain = makeSlotView (ctx, makeSlot (3, 6.0, 4.0, 40, { 55, 59, 64 }, true), 5);
    EXPECT_EQ (plain.bassPitch, 40);
    EXPECT_EQ (plain.upper, (std::vector<int> { 55, 59, 64 }));
    EXPECT_EQ (plain.top(), 64);
    EXPECT_DOUBLE_EQ (plain.chordEnd, 8.0);
    EXPECT_EQ (plain.slotIndex, 3);
    EXPECT_EQ (plain.position, 5);
    EXPECT_TRUE (plain.passing);
    EXPECT_FLOAT_EQ (plain.energy, PerformanceEngine::evaluateEnergyArc (EnergyArc::Crescendo, 6.0 / 8.0, 6.0));

    auto unmarked = makeSlot (0, 0.0, 2.0, 48, { 55, 60 });
    // With no note marked as bass, 48 still serves as the bass pitch but also stays among the
    // upper voices, because just marked notes are taken out of them.
    unmarked.notes[0].isBass = false;
    const auto view = makeSlotView (ctx, unmarked, 0);
    EXPECT_EQ (view.bassPitch, 48);
    EXPECT_EQ (view.upper, (std::vector<int> { 48, 55, 60 }));

    // A slot holding nothing but its bass gets one upper voice an octave higher, 43 + 12 = 55, so
    // the chord techniques have something to play.
    EXPECT_EQ (makeSlotView (ctx, makeSlot (0, 0.0, 2.0, 43, {}), 0).upper, (std::vector<int> { 55 }));
}

//==============================================================================
TEST (RenderFrame, EmptyTimelineRendersNothingAndDrawsNothing)
{
    PerformanceParams params;
    params.toplineMode = ToplineMode::Spark;
    EXPECT_TRUE (PerformanceEngine().renderPerformance ({}, params).empty());

    RenderContext ctx (params);
    // The state a context starts in. Comparing against it shows that an empty timeline skips even
    // the three setup draws and the motif, although the topline is on.
    const RandomGenerator untouched (params.patternSeed ^ kPatternSeedSalt);
    EXPECT_TRUE (renderTimeline (ctx, {}).empty());
    EXPECT_EQ (ctx.rng, untouched);
}

TEST (RenderFrame, FirstThreeOutputsPickVariantStrumAndStabPatterns)
{
    const Timeline timeline { makeSlot (0, 0.0, 4.0, 40, { 52, 55, 60 }) };
    std::set<std::tuple<int, int, int>> seen;
    for (std::uint32_t seed = 1; seed <= 200; ++seed)
    {
        PerformanceParams params;
        params.patternSeed = seed;
        RenderContext ctx (params);
        // The salt is written out here, so changing the constant fails this test. Such a change
        // would give every saved seed a different rendering.
        EXPECT_EQ (ctx.rng, RandomGenerator (seed ^ 0x051F15E5u));
        // Read before rendering, since renderTimeline takes these same three outputs first. They
        // are used by remainder: an output whose remainder modulo 5 is 4 gives variant 5.
        const auto u = peekRaw (ctx.rng, 3);

        renderTimeline (ctx, timeline);
        EXPECT_EQ (ctx.variant, 1 + (int) (u[0] % 5));
        EXPECT_EQ (ctx.strumBase, (int) (u[1] % 3));
        EXPECT_EQ (ctx.stabPattern, (int) (u[2] % 3));
        seen.insert ({ ctx.variant, ctx.strumBase, ctx.stabPattern });
    }
    // There are 5 * 3 * 3 = 45 combinations, and 200 seeds have to reach each of them.
    EXPECT_EQ (seen.size(), 45u);
}

TEST (RenderFrame, EachSlotDrawsBassThenChordsThenToplineAfterTheMotif)
{
    // Sustained with feel 0 and an anchored bass draws only velocities, so every
    // draw can be matched to its note.
    const Timeline timeline { makeSlot (0, 0.0, 8.0, 40, { 52, 55, 60 }), makeSlot (1, 8.0, 8.0, 43, { 55, 59, 62 }) };

    for (auto mode : { ToplineMode::Off, ToplineMode::Sparse, ToplineMode::Melodic, ToplineMode::Spark })
    {
        for (std::uint32_t seed = 1; seed <= 50; ++seed)
        {
            PerformanceParams params;
            params.feel = 0.0f;
            params.toplineMode = mode;
            params.patternSeed = seed;

            RenderContext ctx (params);
            const auto start = ctx.rng;
            // Skips the three setup outputs so that the motif is built from the same generator
            // state as in a real rendering.
            for (int i = 0; i < 3; ++i)
                ctx.rng();
            // The motif is made on a copy. Its generator then stands at the first slot's draws,
            // while ctx.rng still marks where the motif began.
            auto motifCtx = ctx;
            const auto motif = makeMotif (motifCtx);
            const int motifDraws = drawsBetween (ctx.rng, motifCtx.rng);
            if (mode == ToplineMode::Off)
            {
                EXPECT_EQ (motifDraws, 0);
            }

            // Index 0 is slot 0's bass, 1 to 3 are its chord voices from low to high, and its
            // topline starts at 4. If that topline has two notes, slot 1's bass uses index 6.
            const auto slotDraws = peekUniforms (motifCtx.rng, 64);
            const auto notes = PerformanceEngine().renderPerformance (timeline, params);

            const auto bass = notesOfStem (notes, StemType::Bass);
            const auto chords = notesOfStem (notes, StemType::Chords);
            const auto topline = notesOfStem (notes, StemType::Topline);
            ASSERT_EQ (bass.size(), 2u);
            ASSERT_EQ (chords.size(), 6u);

            EXPECT_EQ (bass[0].velocity, expectedVelocity (92.0f * 0.96f, slotDraws[0], 0.0f)) << "seed " << seed;
            for (const auto& n : chords)
            {
                if (n.slotIndex != 0)
                    continue;
                // The voice index is recovered from the pitch, because the finished list is sorted
                // and no longer in drawing order.
                const size_t voice = n.pitch == 52 ? 0 : n.pitch == 55 ? 1 : 2;
                const float base = (voice == 2 ? 88.0f : 74.0f) * 0.96f;
                EXPECT_EQ (n.velocity, expectedVelocity (base, slotDraws[1 + voice], 0.0f)) << "seed " << seed;
            }

            // Slot 1's bass draws after slot 0's topline.
            const auto toplineOfSlot0 = (size_t) std::count_if (topline.begin(), topline.end(),
                                                                [] (const PerformedNote& n) { return n.slotIndex == 0; });
            const auto slot1Bass = std::find_if (bass.begin(), bass.end(), [] (const PerformedNote& n) { return n.slotIndex == 1; });
            // Fatal, because the iterator is dereferenced next.
            ASSERT_NE (slot1Bass, bass.end());
            EXPECT_EQ (slot1Bass->velocity, expectedVelocity (92.0f * 0.96f, slotDraws[4 + toplineOfSlot0], 0.0f)) << "seed " << seed;

            RenderContext counted (params);
            renderTimeline (counted, timeline);
            // Three setup outputs, the motif, one bass and three chord velocities for each of the
            // two slots, and one velocity per topline note.
            EXPECT_EQ (drawsBetween (start, counted.rng), 3 + motifDraws + 2 * 4 + (int) topline.size());
            EXPECT_EQ (topline.empty(), motif.empty());
        }
    }
}

TEST (RenderFrame, SameInputsRenderTheIdenticalListAndTheSeedMatters)
{
    PerformanceEngine engine;
    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        const auto timeline = makeRandomTimeline (seed, 8);
        PerformanceParams params;
        // Twenty consecutive seeds take the remainder through all six play styles.
        params.playStyle = (PlayStyle) (seed % 6);
        params.toplineMode = ToplineMode::Melodic;
        params.bassStyle = BassStyle::Pulse;
        params.patternSeed = seed * 7919u;
        params.motion = 0.8f;

        const auto first = engine.renderPerformance (timeline, params);
        EXPECT_EQ (engine.renderPerformance (timeline, params), first);

        // Even the neighbouring seed must change the result, so the pattern seed cannot have been
        // ignored or reduced to a few distinct values.
        params.patternSeed += 1;
        EXPECT_NE (engine.renderPerformance (timeline, params), first) << "seed " << seed;
    }
}

TEST (RenderFrame, SlotsAtOrAfterThePhraseEndRenderNothingInAnyStyle)
{
    // L = 16: slot 1 starts at 15.995, slot 2 lies wholly past the phrase.
    const Timeline timeline { makeSlot (0, 0.0, 15.995, 40, { 52, 55, 60 }),
                              makeSlot (1, 15.995, 0.005, 45, { 57, 60, 64 }),
                              makeSlot (2, 16.0, 4.0, 47, { 59, 62, 65, 69 }) };
    PerformanceEngine engine;
    for (int style = 0; style < kNumPlayStyles; ++style)
    {
        for (int bass = 0; bass < kNumBassStyles; ++bass)
        {
            PerformanceParams params;
            params.playStyle = (PlayStyle) style;
            params.bassStyle = (BassStyle) bass;
            params.toplineMode = ToplineMode::Spark;
            // Full motion and feel with a Spark topline make the renderer as busy as these
            // settings allow, which gives ornaments and late notes the best chance to slip past
            // the limit.
            params.motion = 1.0f;
            params.feel = 1.0f;
            const auto notes = engine.renderPerformance (timeline, params);
            EXPECT_FALSE (notes.empty());
            for (const auto& n : notes)
            {
                EXPECT_EQ (n.slotIndex, 0) << "style " << style << " bass " << bass;
                EXPECT_LT (n.startBeat, 15.99);
            }
        }
    }
}

//==============================================================================
TEST (FinalOrder, SortsByStartAndNearSimultaneousNotesByPitchWhateverTheInputOrder)
{
    // Starts 5e-7 apart count as simultaneous, so 60 comes before 62 despite its later start. 3e-6
    // is a real difference, so 50 follows 64 although it is lower. The two notes of pitch 62 tie
    // on start and pitch and still need a fixed order, otherwise the result would depend on the
    // input.
    const std::vector<PerformedNote> sorted {
        { 70, 90, 0.5, 1.0, StemType::Topline, 0 },
        { 60, 90, 1.0 + 5e-7, 1.0, StemType::Chords, 1 },
        { 62, 85, 1.0, 1.0, StemType::Chords, 1 },
        { 62, 80, 1.0, 1.0, StemType::Bass, 1 },
        { 64, 90, 1.0, 1.0, StemType::Chords, 1 },
        { 50, 90, 1.0 + 3e-6, 1.0, StemType::Chords, 1 },
        { 40, 90, 2.0, 1.0, StemType::Bass, 2 },
    };

    auto notes = sorted;
    for (int round = 0; round < 50; ++round)
    {
        // The comparison key is distinct for these seven notes, 90070 and 85062 for example, so
        // the permutations step through real reorderings. The rotation then mixes them further,
        // and the shuffled list carries over into the next round.
        std::next_permutation (notes.begin(), notes.end(),
                               [] (const PerformedNote& a, const PerformedNote& b) { return a.velocity * 1000 + a.pitch < b.velocity * 1000 + b.pitch; });
        std::rotate (notes.begin(), notes.begin() + round % 7, notes.end());
        auto result = notes;
        sortPerformedNotes (result);
        EXPECT_EQ (result, sorted) << "round " << round;
    }
}

//==============================================================================
struct SustainCase
{
    const char* name;
    float feel;
    // Given to both the slot index and the view. Whether it is odd can turn the direction of the
    // roll.
    int position;
    std::vector<double> offsetsMs;  // per voice, lowest first
};

void PrintTo (const SustainCase& c, std::ostream* os) { *os << c.name; }

class SustainedChord : public ::testing::TestWithParam<SustainCase> {};

TEST_P (SustainedChord, RollsItsVoicesByFeelAndDirection)
{
    const auto& c = GetParam();
    PerformanceParams params;
    params.feel = c.feel;
    params.bpm = 120.0;
    const std::vector<int> voices { 55, 60, 64, 67 };

    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        auto ctx = makeContext (params, seed);
        // One beat: too short for a grace note, so only the four velocities are drawn.
        const auto slot = makeSlotView (ctx, makeSlot (c.position, 2.0, 1.0, 43, voices), c.position);
        const auto draws = peekUniforms (ctx.rng, 4);
        const auto before = ctx.rng;

        renderSustainedChord (ctx, slot);
        EXPECT_EQ (drawsBetween (before, ctx.rng), 4);

        ASSERT_EQ (ctx.notes.size(), 4u);
        for (size_t m = 0; m < 4; ++m)
        {
            const auto& n = ctx.notes[m];
            // Converts milliseconds to beats at 120 bpm: 12 ms is 0.024 beats.
            const double offset = c.offsetsMs[m] * 120.0 / 60000.0;
            EXPECT_EQ (n.pitch, voices[m]);
            EXPECT_NEAR (n.startBeat, 2.0 + offset, 1e-9) << "voice " << m;
            // A later voice is shortened by its own offset, so the whole chord is released
            // together at 2.98.
            EXPECT_NEAR (n.lengthBeats, 1.0 - offset - 0.02, 1e-9) << "voice " << m;
            // Draws go to the voices from low to high even when the roll runs downwards, so the
            // direction changes timing but not velocities.
            EXPECT_EQ (n.velocity, expectedVelocity ((m == 3 ? 88.0f : 74.0f) * 0.96f, draws[m], ctx.feel));
        }
    }
}

// The step is 12 ms times feel, and even the first voice waits one step: feel 0.5 gives 6, 12, 18
// and 24. At feel 0.1 the offsets would be 1.2, 2.4, 3.6 and 4.8, and those under 3 are raised to
// 3. At full feel 36 and 48 are limited to 28. Rolling down needs an odd position and a high feel,
// as position 1 still rolls up at 0.5.
INSTANTIATE_TEST_SUITE_P (Strum, SustainedChord, ::testing::Values (
    SustainCase { "feelZeroStartsTogether", 0.0f, 0, { 0, 0, 0, 0 } },
    SustainCase { "feelAtTwoHundredthsStillTogether", 0.02f, 0, { 0, 0, 0, 0 } },
    SustainCase { "smallFeelStepsAtLeastThreeMs", 0.1f, 0, { 3.0, 3.0, 3.6, 4.8 } },
    SustainCase { "halfFeelRollsUpEvenOnOddSlots", 0.5f, 1, { 6, 12, 18, 24 } },
    SustainCase { "fullFeelRollsUpLimitedTo28Ms", 1.0f, 0, { 12, 24, 28, 28 } },
    SustainCase { "fullFeelOnAnOddSlotRollsDownTopFirst", 1.0f, 1, { 28, 28, 24, 12 } }));

TEST (SustainedChord, GraceNoteStepsBelowTheTopJustBeforeItWhenTheDrawAllows)
{
    PerformanceParams params;
    params.feel = 0.9f;  // grace chance 0.9 - 0.45; strum step 10.8 ms
    params.bpm = 120.0;
    const double beatsPerMs = 120.0 / 60000.0;
    int graces = 0;

    for (std::uint32_t seed = 1; seed <= 200; ++seed)
    {
        auto ctx = makeContext (params, seed);
        const auto slot = makeSlotView (ctx, makeSlot (0, 4.0, 2.0, 41, { 57, 60, 64, 71 }), 0);
        const auto draws = peekUniforms (ctx.rng, 2);
        const auto before = ctx.rng;
        renderSustainedChord (ctx, slot);

        // The first draw decides on the grace note. If there is one, the second draw is its
        // velocity and the four voices follow, giving 6 draws instead of 5.
        const bool grace = draws[0] < 0.45f;
        EXPECT_EQ (drawsBetween (before, ctx.rng), grace ? 6 : 5) << "seed " << seed;
        ASSERT_EQ (ctx.notes.size(), grace ? 5u : 4u);
        if (! grace)
            continue;

        ++graces;
        const auto& g = ctx.notes[0];
        EXPECT_EQ (g.pitch, 69);  // one scale step below the top voice B
        // Four steps of 10.8 ms make 43.2 ms, and 35 ms earlier is 8.2 ms, or 0.0164 beats after
        // the slot start.
        EXPECT_NEAR (g.startBeat, 4.0 + (4 * 10.8 - 35.0) * beatsPerMs, 1e-6);
        EXPECT_NEAR (g.lengthBeats, 35.0 * beatsPerMs, 1e-12);
        EXPECT_EQ (g.velocity, expectedVelocity (56.0f * 0.96f, draws[1], 0.9f));
        EXPECT_EQ (g.stem, StemType::Chords);
    }
    // With a chance of 0.45, about 90 of 200 seeds should produce a grace note. The wide bounds
    // catch a chance that is badly off or a branch that is not reached.
    EXPECT_GT (graces, 50);
    EXPECT_LT (graces, 150);
}

TEST (SustainedChord, NoGraceDrawOnPassingShortOrTightSlots)
{
    struct Case { float feel; double length; bool passing; };
    // Each case fails one condition while feel stays above 0.45, where the chance is positive. In
    // the last, three steps of 7.2 ms put the top voice 21.6 ms into the slot, less than the 35 ms
    // a grace note lasts.
    for (const auto& c : { Case { 0.9f, 2.0, true }, Case { 0.9f, 1.49, false }, Case { 0.6f, 4.0, false } })
    {
        PerformanceParams params;
        params.feel = c.feel;
        auto ctx = makeContext (params, 3);
        const auto slot = makeSlotView (ctx, makeSlot (0, 0.0, c.length, 41, { 57, 60, 64 }, c.passing), 0);
        const auto before = ctx.rng;
        renderSustainedChord (ctx, slot);
        // Just the three voice velocities: when a grace note is ruled out, not even the deciding
        // draw is made.
        EXPECT_EQ (drawsBetween (before, ctx.rng), 3);
        EXPECT_EQ (ctx.notes.size(), 3u);
    }
}

TEST (SustainedChord, SlotOfTwoHundredthsPlaysNoChordNoteButStillDraws)
{
    PerformanceParams params;
    params.feel = 0.0f;
    auto ctx = makeContext (params, 9);
    const auto slot = makeSlotView (ctx, makeSlot (0, 1.0, 0.02, 41, { 57, 60, 64 }), 0);
    const auto before = ctx.rng;
    renderSustainedChord (ctx, slot);
    EXPECT_TRUE (ctx.notes.empty());
    // Velocities are drawn before a note is found too short, so dropping notes does not shift the
    // random stream for the slots that follow.
    EXPECT_EQ (drawsBetween (before, ctx.rng), 3);
}

TEST (SustainedChord, BassOnlySlotPlaysItsChordAnOctaveAboveTheBass)
{
    PerformanceParams params;
    params.feel = 0.0f;
    const auto notes = PerformanceEngine().renderPerformance ({ makeSlot (0, 0.0, 16.0, 40, {}) }, params);
    const auto chords = notesOfStem (notes, StemType::Chords);
    ASSERT_EQ (chords.size(), 1u);
    EXPECT_EQ (chords[0].pitch, 52);
    EXPECT_EQ (notesOfStem (notes, StemType::Bass)[0].pitch, 40);
}

//==============================================================================
struct BreathingCase
{
    const char* name;
    PlayStyle style;
    EnergyArc arc;
    int lengthBars;
    // Beat at which the slot starts. Breathing derives the bar within a four-bar group from it:
    // beat 28 is bar 7, the last of the second group.
    double start;
    float motion;
    bool passing;
    ChordTechnique expected;
};

void PrintTo (const BreathingCase& c, std::ostream* os) { *os << c.name; }

class ChordTechniqueChoice : public ::testing::TestWithParam<BreathingCase> {};

TEST_P (ChordTechniqueChoice, FollowsThePlayStyleAndBreathingsFourBarGroup)
{
    const auto& c = GetParam();
    PerformanceParams params;
    params.playStyle = c.style;
    params.energyArc = c.arc;
    params.lengthBars = c.lengthBars;
    params.motion = c.motion;
    RenderContext ctx (params);
    const auto before = ctx.rng;

    const auto slot = makeSlotView (ctx, makeSlot (0, c.start, 2.0, 40, { 52, 55, 60 }, c.passing), 0);
    EXPECT_EQ (chooseChordTechnique (ctx, slot), c.expected);
    // Choosing a technique must not touch the generator, or changing the style would shift the
    // draws that follow.
    EXPECT_EQ (ctx.rng, before);
}

using T = ChordTechnique;
// Motion does not matter for these styles: the arp detaches at 0.1 and the broken roll still rings
// at 0.9.
INSTANTIATE_TEST_SUITE_P (Styles, ChordTechniqueChoice, ::testing::Values (
    BreathingCase { "sustained", PlayStyle::Sustained, EnergyArc::Flat, 4, 4.0, 0.9f, false, T::Sustained },
    BreathingCase { "brokenRollRings", PlayStyle::BrokenRoll, EnergyArc::Flat, 4, 4.0, 0.9f, false, T::Roll },
    BreathingCase { "morphingArpDetaches", PlayStyle::MorphingArp, EnergyArc::Flat, 4, 4.0, 0.1f, false, T::DetachedRoll },
    BreathingCase { "guitarStrum", PlayStyle::GuitarStrum, EnergyArc::Flat, 4, 4.0, 0.1f, false, T::Strum },
    BreathingCase { "rhythmicStabs", PlayStyle::RhythmicStabs, EnergyArc::Flat, 4, 4.0, 0.1f, false, T::Stabs },
    BreathingCase { "strayStyleSustains", (PlayStyle) 9, EnergyArc::Flat, 4, 4.0, 0.9f, false, T::Sustained }));

// The thresholds are exclusive where a case sits on one: the first bar sustains at 0.5 and a
// middle bar still rings at 0.55. A gain below 0.78 makes any bar behave like the first. Over 16
// bars, Crescendo is at about 0.65 on beat 4 and 0.71 on beat 12, so both count as low, while
// Pulse gives exactly 0.78 on beat 5 and does not.
INSTANTIATE_TEST_SUITE_P (Breathing, ChordTechniqueChoice, ::testing::Values (
    BreathingCase { "passingSlotSustains", PlayStyle::Breathing, EnergyArc::Flat, 4, 12.0, 1.0f, true, T::Sustained },
    BreathingCase { "firstBarRollsWhenBusy", PlayStyle::Breathing, EnergyArc::Flat, 4, 0.0, 0.6f, false, T::Roll },
    BreathingCase { "firstBarSustainsAtHalfMotion", PlayStyle::Breathing, EnergyArc::Flat, 4, 2.0, 0.5f, false, T::Sustained },
    BreathingCase { "middleBarDetachesAboveMotion055", PlayStyle::Breathing, EnergyArc::Flat, 4, 4.0, 0.56f, false, T::DetachedRoll },
    BreathingCase { "middleBarRingsAtMotion055", PlayStyle::Breathing, EnergyArc::Flat, 4, 9.0, 0.55f, false, T::Roll },
    BreathingCase { "lastBarStrumsAtHalfMotion", PlayStyle::Breathing, EnergyArc::Flat, 4, 12.0, 0.5f, false, T::Strum },
    BreathingCase { "lastBarRingsAtMotion045", PlayStyle::Breathing, EnergyArc::Flat, 4, 12.0, 0.45f, false, T::Roll },
    BreathingCase { "groupRepeatsEveryFourBars", PlayStyle::Breathing, EnergyArc::Flat, 8, 28.0, 0.5f, false, T::Strum },
    BreathingCase { "nextGroupOpensSustained", PlayStyle::Breathing, EnergyArc::Flat, 8, 16.0, 0.4f, false, T::Sustained },
    BreathingCase { "lowEnergyMiddleBarRollsLikeABarOne", PlayStyle::Breathing, EnergyArc::Crescendo, 16, 4.0, 0.9f, false, T::Roll },
    BreathingCase { "lowEnergyLastBarSustainsWhenCalm", PlayStyle::Breathing, EnergyArc::Crescendo, 16, 12.0, 0.5f, false, T::Sustained },
    BreathingCase { "pulseGainOfExactly078IsNotLow", PlayStyle::Breathing, EnergyArc::Pulse, 4, 5.0, 0.6f, false, T::DetachedRoll }));
} // namespace
