/*
 * Checks how populateHarmony fills a timeline with chords, from phrase shape and locked slots to
 * passing chords, seeding and malformed input. A test lays out the slots itself, passes them with
 * a parameter set to the engine, and reads back the specs written in place. Rules that must hold
 * for any seed are asserted inside a seed loop, while weighted choices are tallied over hundreds
 * of seeds and compared with an expected share. Nonzero seeds make those tallies repeat exactly
 * from run to run.
 */
#include "harmony/HarmonyEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>

using namespace Korvu;

namespace
{
// Slots are four beats long and touch end to end, so three bars start at beats 0, 4 and 8. Zero
// bars give an empty timeline.
Timeline oneSlotPerBar (int bars)
{
    Timeline timeline;
    for (int i = 0; i < bars; ++i)
    {
        ChordEvent slot;
        slot.startBeat = 4.0 * i;
        slot.lengthBeats = 4.0;
        timeline.push_back (slot);
    }
    return timeline;
}

// Nothing is validated here, which lets the malformed-input test pass NaN and huge starts straight
// through.
ChordEvent slotAt (double start, double length, bool passing = false)
{
    ChordEvent slot;
    slot.startBeat = start;
    slot.lengthBeats = length;
    slot.passing = passing;
    return slot;
}

// The scale defaults to Auto, which leaves the choice of scale to the mood, so tests that need a
// certain scale whatever the mood must pass one.
GenerationParams makeParams (MoodType mood, float spice, int bars, std::uint32_t seed,
                             KeyRoot key = KeyRoot::C, ScaleType scale = ScaleType::Auto)
{
    GenerationParams params;
    params.key = key;
    params.scale = scale;
    params.mood = mood;
    params.spice = spice;
    params.lengthBars = bars;
    params.seed = seed;
    return params;
}

// Degrees count from 0, so 0 is the tonic, 4 the dominant and 6 the seventh degree. A chord
// outside the scale has degree -1.
std::vector<int> degreesOf (const Timeline& timeline)
{
    std::vector<int> degrees;
    for (const auto& slot : timeline)
        degrees.push_back (slot.spec.degree);
    return degrees;
}

//==============================================================================
// The shape of a phrase of one-bar slots, slot by slot:
// O opening, E echo of the opening, N fresh third block, C cadence approach,
// T closing tonic, F free choice.
struct ShapeCase
{
    // Must equal the length of shape, because the test indexes shape by slot. The ASSERT at the
    // top of the test stops a mistyped row.
    int bars;
    std::string shape;
};

class PhraseShape : public ::testing::TestWithParam<ShapeCase> {};

// Works in two passes. The first checks each seed's degrees against the shape letter; the second
// looks at the set of degrees a slot took over all seeds, since one run can't tell a free choice
// from a cadence that happened to land on the same degree.
TEST_P (PhraseShape, BlockRulesPlaceCadencesEchoesAndTheClosingTonic)
{
    const auto& c = GetParam();
    ASSERT_EQ ((int) c.shape.size(), c.bars);
    HarmonyEngine engine;

    // Uplifting / Indie in C major starts on the tonic without a draw, and
    // below 0.1 spice the chords are plain triads, so degrees tell the rules apart.
    std::vector<std::set<int>> seen ((size_t) c.bars);
    for (std::uint32_t seed = 1; seed <= 150; ++seed)
    {
        auto timeline = oneSlotPerBar (c.bars);
        engine.populateHarmony (timeline, makeParams (MoodType::UpliftingIndie, 0.05f, c.bars, seed));
        const auto degrees = degreesOf (timeline);

        for (size_t i = 0; i < degrees.size(); ++i)
        {
            const int d = degrees[i];
            seen[i].insert (d);
            EXPECT_NE (d, 6) << "a diminished degree in a plain mood, slot " << i;

            switch (c.shape[i])
            {
                case 'O': EXPECT_EQ (d, 0) << "slot " << i; break;
                case 'T': EXPECT_EQ (d, 0) << "slot " << i; break;
                case 'C': EXPECT_TRUE (d == 4 || d == 3 || d == 1) << "slot " << i << " degree " << d; break;
                case 'N': EXPECT_TRUE (d == 3 || d == 5 || d == 1) << "slot " << i << " degree " << d; break;
                // The echo source is the same position in the first block of four: slot 5 copies
                // slot 1, and slot 12 copies slot 0. A source on degree 6 is replaced by the
                // tonic.
                case 'E':
                {
                    const int source = degrees[i % 4];
                    EXPECT_EQ (d, source == 6 ? 0 : source) << "slot " << i;
                    break;
                }
                // Reading slot i - 1 is valid because the shapes all begin with O, so F is never
                // at slot 0.
                case 'F': EXPECT_NE (d, degrees[i - 1]) << "a free choice repeated its predecessor, slot " << i; break;
                default: FAIL() << "bad shape letter";
            }
        }
    }

    for (size_t i = 0; i < seen.size(); ++i)
    {
        const auto& values = seen[i];
        // True when the slot never left degrees 1, 3 and 4, the set allowed for C.
        const bool onlyCadenceDegrees = std::all_of (values.begin(), values.end(), [] (int d) { return d == 1 || d == 3 || d == 4; });
        // At least two different degrees must turn up, otherwise a fixed chord would pass the
        // membership checks above.
        if (c.shape[i] == 'C' || c.shape[i] == 'N')
        {
            EXPECT_GE (values.size(), 2u) << "slot " << i;
        }
        // A free slot has to show some degree outside the cadence set over the 150 seeds, and must
        // not sit on the tonic throughout. This catches a cadence or closing tonic placed at the
        // wrong slot.
        if (c.shape[i] == 'F')
        {
            EXPECT_FALSE (onlyCadenceDegrees) << "free slot " << i << " behaves like a cadence";
            EXPECT_FALSE (values.size() == 1 && *values.begin() == 0) << "free slot " << i << " behaves like a tonic";
        }
    }
}

// The rows pin where the layout changes with length. From 6 to 12 bars the first cadence is at
// slot 3; from 13 bars on slot 3 is free and the cadences sit at slots 7 and 11. Only 4, 8 and 16
// bars close on T, so 12 bars end on a cadence instead.
INSTANTIATE_TEST_SUITE_P (OneToSixteenBars, PhraseShape, ::testing::Values (
    ShapeCase { 1, "O" },
    ShapeCase { 2, "OF" },
    ShapeCase { 3, "OFF" },
    ShapeCase { 4, "OFFT" },
    ShapeCase { 5, "OFFFE" },
    ShapeCase { 6, "OFFCEE" },
    ShapeCase { 7, "OFFCEFF" },
    ShapeCase { 8, "OFFCEEFT" },
    ShapeCase { 9, "OFFCEEFFN" },
    ShapeCase { 10, "OFFCEEFFNF" },
    ShapeCase { 11, "OFFCEEFFNFF" },
    ShapeCase { 12, "OFFCEEFFNFFC" },
    ShapeCase { 13, "OFFFEEFCNFFCE" },
    ShapeCase { 14, "OFFFEEFCNFFCEE" },
    ShapeCase { 15, "OFFFEEFCNFFCEFF" },
    ShapeCase { 16, "OFFFEEFCNFFCEEFT" }));

//==============================================================================
TEST (Population, PhrygianCadenceAvoidsTheDiminishedDominant)
{
    // In E Phrygian the triad on degree 4 is B-D-F, which is diminished. Slot 3 is the cadence
    // slot of an eight-bar phrase, and it must use degrees 3 and 6 only, with both appearing
    // within the 200 seeds.
    HarmonyEngine engine;
    std::set<int> cadenceDegrees;
    for (std::uint32_t seed = 1; seed <= 200; ++seed)
    {
        auto timeline = oneSlotPerBar (8);
        engine.populateHarmony (timeline, makeParams (MoodType::TenseCyberpunk, 0.05f, 8, seed, KeyRoot::E));
        cadenceDegrees.insert (timeline[3].spec.degree);
    }
    EXPECT_EQ (cadenceDegrees, (std::set<int> { 3, 6 }));
}

TEST (Population, HighSpiceSometimesEndsDeceptively)
{
    HarmonyEngine engine;
    // The third value is the degree that may replace the closing tonic: 3 in C major, 5 in A
    // minor.
    for (auto [key, scale, deceptive] : { std::tuple { KeyRoot::C, ScaleType::Major, 3 },
                                          std::tuple { KeyRoot::A, ScaleType::Minor, 5 } })
    {
        std::map<int, int> endings;
        for (std::uint32_t seed = 1; seed <= 400; ++seed)
        {
            auto timeline = oneSlotPerBar (4);
            engine.populateHarmony (timeline, makeParams (MoodType::UpliftingIndie, 0.8f, 4, seed, key, scale));
            ++endings[timeline[3].spec.degree];
        }
        // Has to come before the lookups below, because operator[] on a map inserts a missing key
        // and would raise the size.
        EXPECT_EQ (endings.size(), 2u);
        // The tolerance accepts 92 to 148 deceptive endings out of 400, about three standard
        // deviations either side of 120.
        EXPECT_NEAR (endings[deceptive] / 400.0, 0.30, 0.07);
        EXPECT_NEAR (endings[0] / 400.0, 0.70, 0.07);
    }
}

TEST (Population, EchoOfADiminishedDegreeFallsBackToTheStart)
{
    HarmonyEngine engine;
    for (std::uint32_t seed = 1; seed <= 50; ++seed)
    {
        auto timeline = oneSlotPerBar (8);
        timeline[1].locked = true;
        // The order is root, bass, quality, degree, borrowed. Degree 6 is what matters: slot 5
        // echoes slot 1, would copy that 6, and must become 0 instead.
        timeline[1].spec = { 2, 11, ChordQuality::Minor, 6, false };
        engine.populateHarmony (timeline, makeParams (MoodType::UpliftingIndie, 0.05f, 8, seed));
        EXPECT_EQ (timeline[5].spec.degree, 0);
    }
}

//==============================================================================
TEST (Population, LockedSlotsAreNeverTouched)
{
    HarmonyEngine engine;
    auto timeline = oneSlotPerBar (8);
    for (size_t i = 0; i < timeline.size(); ++i)
    {
        timeline[i].locked = true;
        // Varied values in all the fields make any overwrite visible in the comparison at the end.
        timeline[i].spec = { (int) i, (int) (i + 3) % 12, ChordQuality::Minor9, (int) i % 7, i % 2 == 0 };
        timeline[i].notes = { { 40 + (int) i, 90, 0.0, true } };
        // A deliberately wrong index. Populating renumbers locked slots too, so index is the one
        // field expected to change, and the copy below is corrected to match.
        timeline[i].index = 99;
    }
    auto expected = timeline;
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i].index = (int) i;

    engine.populateHarmony (timeline, makeParams (MoodType::JazzLateNight, 0.9f, 8, 5u));
    EXPECT_EQ (timeline, expected);
}

TEST (Population, LockedSlotDegreeSteersTheNextChoice)
{
    // Lo-fi's row for the sixth degree favours the second degree and never
    // moves to the seventh; any other row would look different.
    HarmonyEngine engine;
    std::map<int, int> next;
    for (std::uint32_t seed = 1; seed <= 600; ++seed)
    {
        auto timeline = oneSlotPerBar (2);
        timeline[0].locked = true;
        // Degree 5 is the sixth degree. The engine must take it as the previous chord when it
        // chooses slot 1.
        timeline[0].spec = { 9, 9, ChordQuality::Minor7, 5, false };
        engine.populateHarmony (timeline, makeParams (MoodType::NostalgicLoFi, 0.3f, 2, seed));
        ++next[timeline[1].spec.degree];
    }
    // Uses count rather than operator[] so the check doesn't add an entry. Degree 5 is absent
    // because it would repeat the locked chord.
    EXPECT_EQ (next.count (5), 0u);
    EXPECT_EQ (next.count (6), 0u);
    EXPECT_NEAR (next[1] / 600.0, 0.40, 0.06);
    EXPECT_NEAR (next[3] / 600.0, 0.28, 0.06);
}

TEST (Population, LockedCustomChordKeepsThePreviousDegree)
{
    // A custom chord (degree -1) does not move prev: the tonic start stays in force.
    HarmonyEngine engine;
    std::map<int, int> next;
    for (std::uint32_t seed = 1; seed <= 600; ++seed)
    {
        auto timeline = oneSlotPerBar (2);
        timeline[0].locked = true;
        timeline[0].spec = { 3, 3, ChordQuality::Dominant7, -1, true };
        engine.populateHarmony (timeline, makeParams (MoodType::UpliftingIndie, 0.3f, 2, seed));
        ++next[timeline[1].spec.degree];
    }
    // No tonic may appear, since the degree still in force is 0 and would be repeated.
    EXPECT_EQ (next.count (0), 0u);
    // The expected share is 0.375, about 225 of 600 runs, with 189 to 261 accepted.
    EXPECT_NEAR (next[3] / 600.0, 0.36 / 0.96, 0.06);
}

//==============================================================================
TEST (PassingChords, DiatonicApproachIsTheDominantOrTheFour)
{
    HarmonyEngine engine;
    for (std::uint32_t seed = 1; seed <= 120; ++seed)
    {
        // The second bar is split 3 + 1, and the passing slot at beat 7 leads into the slot at
        // beat 8.
        Timeline timeline { slotAt (0, 4), slotAt (4, 3), slotAt (7, 1, true), slotAt (8, 4), slotAt (12, 4) };
        engine.populateHarmony (timeline, makeParams (MoodType::UpliftingIndie, 0.3f, 4, seed));
        const auto& passing = timeline[2].spec;
        // A passing chord is chosen by its target: the dominant leads to a tonic, and degree 3
        // leads to anything else.
        const int expectedDegree = timeline[3].spec.degree == 0 ? 4 : 3;
        EXPECT_EQ (passing.degree, expectedDegree) << "seed " << seed;
        EXPECT_FALSE (passing.borrowed);
    }
}

TEST (PassingChords, MinorKeysMayUseTheSeventhDegree)
{
    HarmonyEngine engine;
    std::set<int> degrees;
    for (std::uint32_t seed = 1; seed <= 200; ++seed)
    {
        Timeline timeline { slotAt (0, 3), slotAt (3, 1, true) };
        engine.populateHarmony (timeline, makeParams (MoodType::DarkCinematic, 0.3f, 1, seed, KeyRoot::A));
        // The passing slot is last, so its target wraps round to slot 0. The expected pair 4 and 6
        // holds only for a tonic target, hence the ASSERT.
        ASSERT_EQ (timeline[0].spec.degree, 0);
        degrees.insert (timeline[1].spec.degree);
    }
    EXPECT_EQ (degrees, (std::set<int> { 4, 6 }));
}

TEST (PassingChords, ChromaticApproachesResolveToTheTarget)
{
    HarmonyEngine engine;
    std::set<int> intervals;
    for (std::uint32_t seed = 1; seed <= 300; ++seed)
    {
        Timeline timeline { slotAt (0, 3), slotAt (3, 1, true), slotAt (4, 4) };
        engine.populateHarmony (timeline, makeParams (MoodType::JazzLateNight, 0.75f, 2, seed));
        const auto& passing = timeline[1].spec;
        const int target = timeline[2].spec.root;
        // C++ keeps the sign in %, so 12 is added before the second modulo. A passing root of 0
        // and a target of 11 give -11, then 1: one semitone above the target.
        const int interval = ((passing.root - target) % 12 + 12) % 12;
        intervals.insert (interval);

        EXPECT_EQ (passing.degree, -1);
        EXPECT_TRUE (passing.borrowed);
        EXPECT_EQ (passing.bass, passing.root);
        // Interval 1 is a semitone above the target, 11 a semitone below and 7 a fifth above, and
        // each has its own chord quality.
        if (interval == 1)
        {
            EXPECT_EQ (passing.quality, ChordQuality::Dominant9);  // tritone substitution
        }
        else if (interval == 11)
        {
            EXPECT_EQ (passing.quality, ChordQuality::Diminished7);
        }
        else
        {
            EXPECT_EQ (interval, 7);
            EXPECT_EQ (passing.quality, ChordQuality::Dominant7Sus4);
        }
    }
    EXPECT_EQ (intervals, (std::set<int> { 1, 7, 11 }));
}

TEST (PassingChords, GospelUsesTheLeadingToneDiminishedSeventh)
{
    HarmonyEngine engine;
    for (std::uint32_t seed = 1; seed <= 60; ++seed)
    {
        Timeline timeline { slotAt (0, 3), slotAt (3, 1, true), slotAt (4, 4) };
        engine.populateHarmony (timeline, makeParams (MoodType::GospelSoulful, 0.5f, 2, seed));
        EXPECT_EQ (timeline[1].spec.quality, ChordQuality::Diminished7);
        // Adding 11 is one semitone down modulo 12 without going negative: a target root of 0
        // gives 11.
        EXPECT_EQ (timeline[1].spec.root, (timeline[2].spec.root + 11) % 12);
    }
}

TEST (PassingChords, TheLastSlotApproachesTheFirst)
{
    HarmonyEngine engine;
    for (std::uint32_t seed = 1; seed <= 60; ++seed)
    {
        Timeline timeline { slotAt (0, 3), slotAt (3, 1, true) };
        engine.populateHarmony (timeline, makeParams (MoodType::UpliftingIndie, 0.7f, 1, seed));
        const int interval = ((timeline[1].spec.root - timeline[0].spec.root) % 12 + 12) % 12;
        EXPECT_TRUE (interval == 7 || interval == 11) << interval;
    }
}

TEST (PassingChords, ALonePassingSlotApproachesItself)
{
    HarmonyEngine engine;
    // With a single slot, the next slot wraps round to slot 0 itself.
    Timeline timeline { slotAt (0, 4, true) };
    engine.populateHarmony (timeline, makeParams (MoodType::UpliftingIndie, 0.05f, 1, 3u));
    // Its own empty chord is the tonic, so it becomes the dominant.
    EXPECT_EQ (timeline[0].spec.degree, 4);
    EXPECT_EQ (timeline[0].spec.root, 7);
}

TEST (PassingChords, LockedPassingSlotIsKept)
{
    HarmonyEngine engine;
    Timeline timeline { slotAt (0, 3), slotAt (3, 1, true) };
    // The lock outranks the passing flag, so no approach chord is written.
    timeline[1].locked = true;
    timeline[1].spec = { 8, 8, ChordQuality::Augmented, -1, true };
    const auto kept = timeline[1].spec;
    engine.populateHarmony (timeline, makeParams (MoodType::UpliftingIndie, 0.7f, 1, 3u));
    EXPECT_EQ (timeline[1].spec, kept);
}

//==============================================================================
TEST (Population, FixedSeedIsReproducibleAndSeedsDiffer)
{
    HarmonyEngine engine;
    std::set<std::vector<int>> distinct;
    for (std::uint32_t seed = 1; seed <= 30; ++seed)
    {
        auto a = oneSlotPerBar (8);
        auto b = oneSlotPerBar (8);
        const auto params = makeParams (MoodType::NeoSoulLush, 0.7f, 8, seed, KeyRoot::EFlat);
        // Both calls share one engine, so equal results also show that a nonzero seed carries
        // nothing over from the call before.
        engine.populateHarmony (a, params);
        engine.populateHarmony (b, params);
        EXPECT_EQ (a, b);

        std::vector<int> signature;
        for (const auto& slot : a)
            signature.insert (signature.end(), { slot.spec.root, slot.spec.bass, (int) slot.spec.quality });
        distinct.insert (signature);
    }
    EXPECT_GT (distinct.size(), 20u);
}

TEST (Population, SeedZeroDrawsItsOwnSeed)
{
    HarmonyEngine engine;
    std::set<std::vector<int>> distinct;
    for (int i = 0; i < 10; ++i)
    {
        auto timeline = oneSlotPerBar (8);
        engine.populateHarmony (timeline, makeParams (MoodType::JazzLateNight, 0.8f, 8, 0u));
        distinct.insert (degreesOf (timeline));
    }
    // The seeds differ from run to run here, so the check asks only for two different results in
    // ten.
    EXPECT_GT (distinct.size(), 1u);
}

TEST (Population, EmptyTimelineStaysEmpty)
{
    HarmonyEngine engine;
    // Populating fills the slots it is given and creates none, even when lengthBars asks for four.
    Timeline timeline;
    engine.populateHarmony (timeline, makeParams (MoodType::UpliftingIndie, 0.5f, 4, 1u));
    EXPECT_TRUE (timeline.empty());
}

TEST (Population, HostileInputGetsDefinedBehaviour)
{
    HarmonyEngine engine;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int mood : { -1, 12, 13, 1 << 30 })
        for (int bars : { -5, 0, 3, 40 })
        {
            // NaN and 1e300 don't fit an int, and converting such a double is undefined in C++, so
            // starts like these need handling before any bar arithmetic.
            Timeline timeline { slotAt (0, 4), slotAt (nan, 4), slotAt (1e300, 4), slotAt (-1e300, 2, true) };
            timeline[0].locked = true;
            // The lock keeps this value in the timeline, where it becomes the previous degree for
            // slot 1 and must not be used as a table index.
            timeline[0].spec.degree = 1 << 29;  // foreign data
            auto params = makeParams (static_cast<MoodType> (mood), 2.0f, bars, 7u, static_cast<KeyRoot> (-13));
            engine.populateHarmony (timeline, params);

            // Starts at 1 because locked slot 0 keeps its foreign degree and would fail the range
            // check.
            for (size_t i = 1; i < timeline.size(); ++i)
            {
                const auto& spec = timeline[i].spec;
                EXPECT_EQ (timeline[i].index, (int) i);
                EXPECT_TRUE (spec.root >= 0 && spec.root < 12);
                EXPECT_TRUE (spec.bass >= 0 && spec.bass < 12);
                EXPECT_TRUE (spec.degree >= -1 && spec.degree < 7);
                EXPECT_TRUE ((int) spec.quality >= 0 && (int) spec.quality < kNumChordQualities);
            }
        }
}
} // namespace
