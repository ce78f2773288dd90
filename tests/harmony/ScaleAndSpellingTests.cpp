/*
 * Holds HarmonyEngine to fixed answers for scales, flat spelling and the choice of the next
 * degree, and checks the mood weight tables that choice draws on. The scale tests compare exact
 * results, with integers outside the enums cast in to pin down the fallbacks. The degree tests
 * either count many draws and compare frequencies with the weights, or give two generators the
 * same seed and expect equal picks. Each test can run alone, as none shares an engine or generator
 * with another.
 */
#include "harmony/HarmonyEngine.h"
#include "harmony/MoodWeightTables.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>

using namespace Korvu;

namespace
{
// expected runs in scale order from the root and is not sorted, so A minor starts at 9 and passes
// through 0.
struct ScaleCase
{
    KeyRoot key;
    ScaleType scale;
    MoodType mood;
    ScalePitchClasses expected;
};

class ScaleResolution : public ::testing::TestWithParam<ScaleCase> {};

TEST_P (ScaleResolution, GivesTheSevenPitchClassesOfTheResolvedScale)
{
    const auto& c = GetParam();
    EXPECT_EQ (HarmonyEngine::getScalePitchClasses (c.key, c.scale, c.mood), c.expected);
}

// Key 14 wraps to 2, which gives D major. Key -3 must wrap up to 9, while a plain % 12 in C++
// would leave it at -3.
INSTANTIATE_TEST_SUITE_P (Examples, ScaleResolution, ::testing::Values (
    ScaleCase { KeyRoot::C, ScaleType::Auto, MoodType::UpliftingIndie, { 0, 2, 4, 5, 7, 9, 11 } },
    ScaleCase { KeyRoot::A, ScaleType::Auto, MoodType::DarkCinematic, { 9, 11, 0, 2, 4, 5, 7 } },
    ScaleCase { KeyRoot::D, ScaleType::Auto, MoodType::NeoSoulLush, { 2, 4, 5, 7, 9, 11, 0 } },
    ScaleCase { KeyRoot::F, ScaleType::Auto, MoodType::DreamySynthwave, { 5, 7, 9, 11, 0, 2, 4 } },
    ScaleCase { KeyRoot::E, ScaleType::Auto, MoodType::TenseCyberpunk, { 4, 5, 7, 9, 11, 0, 2 } },
    // An explicit scale wins over the mood.
    ScaleCase { KeyRoot::C, ScaleType::Dorian, MoodType::DarkCinematic, { 0, 2, 3, 5, 7, 9, 10 } },
    ScaleCase { KeyRoot::B, ScaleType::Phrygian, MoodType::NostalgicLoFi, { 11, 0, 2, 4, 6, 7, 9 } },
    // Values outside the enums: keys wrap, unknown scales and moods fall back to major.
    ScaleCase { static_cast<KeyRoot> (14), ScaleType::Major, MoodType::NostalgicLoFi, { 2, 4, 6, 7, 9, 11, 1 } },
    ScaleCase { static_cast<KeyRoot> (-3), ScaleType::Minor, MoodType::NostalgicLoFi, { 9, 11, 0, 2, 4, 5, 7 } },
    ScaleCase { KeyRoot::C, static_cast<ScaleType> (9), MoodType::DarkCinematic, { 0, 2, 4, 5, 7, 9, 11 } },
    ScaleCase { KeyRoot::C, ScaleType::Auto, static_cast<MoodType> (-4), { 0, 2, 4, 5, 7, 9, 11 } }));

TEST (ScaleResolution, AutomaticScaleOfEveryMood)
{
    // Indexed by the mood's integer value, so the order here has to follow the enum.
    const ScaleType expected[] { ScaleType::Major, ScaleType::Minor, ScaleType::Major, ScaleType::Dorian,
                                 ScaleType::Lydian, ScaleType::Minor, ScaleType::Major, ScaleType::Dorian,
                                 ScaleType::Major, ScaleType::Minor, ScaleType::Phrygian, ScaleType::Major,
                                 ScaleType::Major };
    for (int mood = 0; mood <= 12; ++mood)
        EXPECT_EQ (HarmonyEngine::resolveScale (ScaleType::Auto, static_cast<MoodType> (mood)), expected[mood]) << mood;
}

TEST (Spelling, FlatKeysAndMinorFamilyKeysPreferFlats)
{
    EXPECT_FALSE (HarmonyEngine::shouldPreferFlats (KeyRoot::C, ScaleType::Auto, MoodType::UpliftingIndie));
    EXPECT_TRUE (HarmonyEngine::shouldPreferFlats (KeyRoot::D, ScaleType::Auto, MoodType::DarkCinematic));
    EXPECT_TRUE (HarmonyEngine::shouldPreferFlats (KeyRoot::G, ScaleType::Phrygian, MoodType::UpliftingIndie));
    EXPECT_FALSE (HarmonyEngine::shouldPreferFlats (KeyRoot::A, ScaleType::Minor, MoodType::UpliftingIndie));
    // The mood alone would lead to minor; the explicit Lydian decides, and G keeps its sharps.
    EXPECT_FALSE (HarmonyEngine::shouldPreferFlats (KeyRoot::G, ScaleType::Lydian, MoodType::DarkCinematic));

    // These five roots take flats in every scale, even CSharp, whose enum name is spelt with a
    // sharp.
    for (int scale = 0; scale < kNumScaleTypes; ++scale)
        for (KeyRoot key : { KeyRoot::CSharp, KeyRoot::EFlat, KeyRoot::F, KeyRoot::AFlat, KeyRoot::BFlat })
            EXPECT_TRUE (HarmonyEngine::shouldPreferFlats (key, static_cast<ScaleType> (scale), MoodType::UpliftingIndie));

    for (KeyRoot key : { KeyRoot::E, KeyRoot::FSharp, KeyRoot::B })
        EXPECT_FALSE (HarmonyEngine::shouldPreferFlats (key, ScaleType::Minor, MoodType::UpliftingIndie));
}

TEST (MoodWeights, EveryRowSumsToOne)
{
    // The 0.0 start value makes accumulate add in double; an int 0 would cut each partial sum to a
    // whole number.
    for (int mood = 0; mood <= 12; ++mood)
        for (const auto& row : getMoodWeightTable (static_cast<MoodType> (mood)))
            EXPECT_NEAR (std::accumulate (row.begin(), row.end(), 0.0), 1.0, 1e-6) << mood;
}

TEST (MoodWeights, MoodTwelveSharesTheCyberpunkTable)
{
    // Compares addresses, so a second table with equal numbers would fail.
    EXPECT_EQ (&getMoodWeightTable (static_cast<MoodType> (12)), &getMoodWeightTable (MoodType::TenseCyberpunk));
    EXPECT_EQ (&getMoodWeightTable (MoodType::GospelSoulful), &getMoodWeightTable (MoodType::JazzLateNight));
}

// Draws again and again from the same row; the degree drawn never becomes the current one. A
// degree that never came has no key in the map, so at() throws for it and count() gives 0.
std::map<int, int> countNextDegrees (int current, MoodType mood, float spice, int draws)
{
    HarmonyEngine engine;
    RandomGenerator rng (2024u);
    std::map<int, int> counts;
    for (int i = 0; i < draws; ++i)
        ++counts[engine.chooseNextDegree (current, mood, spice, rng)];
    return counts;
}

TEST (NextDegree, FollowsTheMoodRow)
{
    // Table A, row 0: the fourth degree is the favourite, the seventh never comes.
    const auto counts = countNextDegrees (0, MoodType::NostalgicLoFi, 0.3f, 20000);
    // With 20000 draws the standard deviation at 0.36 is about 0.0034, so 0.015 leaves more than
    // four of them.
    EXPECT_NEAR (counts.at (3) / 20000.0, 0.36, 0.015);
    EXPECT_NEAR (counts.at (5) / 20000.0, 0.20, 0.015);
    EXPECT_EQ (counts.count (6), 0u);
}

TEST (NextDegree, HighSpiceRaisesNonZeroWeightsOnly)
{
    // At spice 1 every non-zero weight gains 0.0225 before normalising.
    const auto counts = countNextDegrees (0, MoodType::NostalgicLoFi, 1.0f, 40000);
    // Six of the seven weights are non-zero, so the total is 1.135. The first degree then expects
    // 0.0625 / 1.135 = 0.055 and the fourth 0.3825 / 1.135 = 0.337.
    const double total = 1.0 + 6 * 0.0225;
    EXPECT_NEAR (counts.at (0) / 40000.0, (0.04 + 0.0225) / total, 0.01);
    EXPECT_NEAR (counts.at (3) / 40000.0, (0.36 + 0.0225) / total, 0.01);
    EXPECT_EQ (counts.count (6), 0u);
}

TEST (NextDegree, CurrentDegreeIsClampedNotWrapped)
{
    HarmonyEngine engine;
    for (std::uint32_t seed = 1; seed < 100; ++seed)
    {
        // Each call needs its own generator, as a shared one would have moved on before the second
        // call. Wrapping by 7 would turn -5 into 2 and 40 into 5, not the rows 0 and 6 expected
        // here.
        RandomGenerator a (seed), b (seed), c (seed), d (seed);
        EXPECT_EQ (engine.chooseNextDegree (-5, MoodType::DarkCinematic, 0.5f, a),
                   engine.chooseNextDegree (0, MoodType::DarkCinematic, 0.5f, b));
        EXPECT_EQ (engine.chooseNextDegree (40, MoodType::DarkCinematic, 0.5f, c),
                   engine.chooseNextDegree (6, MoodType::DarkCinematic, 0.5f, d));
    }
}

TEST (NextDegree, UnknownMoodsUseTheNostalgicTable)
{
    HarmonyEngine engine;
    // -1 and 13 lie just outside the moods 0 to 12.
    for (int mood : { -1, 13, 1000 })
        for (std::uint32_t seed = 1; seed < 60; ++seed)
        {
            RandomGenerator a (seed), b (seed);
            EXPECT_EQ (engine.chooseNextDegree (4, static_cast<MoodType> (mood), 0.7f, a),
                       engine.chooseNextDegree (4, MoodType::NostalgicLoFi, 0.7f, b));
        }
}
} // namespace
