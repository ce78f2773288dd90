/*
 * Pins the random draws down to exact values and to the number of generator outputs each one uses.
 * Most tests run two generators from the same seed: a probe whose raw outputs predict the result,
 * and one handed to the function under test. Comparing the two states afterwards proves how many
 * outputs were consumed, which matters because one extra draw would shift whatever is drawn later
 * from the same stream.
 */
#include "model/RandomDraws.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace Korvu;

namespace
{
// The engine itself: the standard's required 10000th output of the default seed.
TEST (RandomDraws, GeneratorIsStandardMt19937)
{
    RandomGenerator rng (5489u);
    EXPECT_EQ (rng(), 3499211612u);
    // One output is already used, so skipping 9998 makes the next call the 10000th.
    rng.discard (9998);
    EXPECT_EQ (rng(), 4123659995u);
}

TEST (RandomDraws, UniformFloatIsOneOutputTimesTwoToTheMinus32)
{
    RandomGenerator rng (5489u);
    EXPECT_EQ (RandomDraws::uniformFloat (rng), static_cast<float> (3499211612u) / 4294967296.0f);
}

TEST (RandomDraws, UniformFloatStaysBelowOneForTheLargestOutputs)
{
    // Outputs within 128 of 2^32 round to 2^32 as a float; walk one stream to such an output.
    RandomGenerator probe (1u);
    unsigned long long position = 0;
    while (probe() < 0xFFFFFF80u)
        ++position;

    RandomGenerator rng (1u);
    // The probe has consumed the large output itself, while position counts just those before it,
    // so this leaves rng about to produce it. Such outputs turn up about once in 33 million, hence
    // the long walk.
    rng.discard (position);
    const float x = RandomDraws::uniformFloat (rng);
    EXPECT_LT (x, 1.0f);
    EXPECT_GT (x, 0.9999f);
}

TEST (RandomDraws, UniformDoubleTakesTheSecondOutputAsTheHighWord)
{
    RandomGenerator probe (777u);
    const double a = probe();
    const double b = probe();

    RandomGenerator rng (777u);
    const double x = RandomDraws::uniformDouble (rng);
    EXPECT_DOUBLE_EQ (x, (a + b * 4294967296.0) / 18446744073709551616.0);
    // The high word dominates: x lies within 2^-32 of b / 2^32.
    EXPECT_NEAR (x, b / 4294967296.0, 1.0 / 4294967296.0);
}

TEST (RandomDraws, WeightedChoiceUsesTwoOutputsAndTheRunningSums)
{
    const std::array<float, 7> weights { 0.04f, 0.18f, 0.14f, 0.36f, 0.08f, 0.20f, 0.0f };
    const double runningSums[] { 0.04, 0.22, 0.36, 0.72, 0.80, 1.0 };

    for (std::uint32_t seed = 1; seed <= 300; ++seed)
    {
        RandomGenerator probe (seed);
        const double a = probe();
        const double b = probe();
        const double x = (a + b * 4294967296.0) / 18446744073709551616.0;

        int expected = 6;
        bool nearBoundary = false;
        // Walking downwards lets the smallest sum above x win: x = 0.5 sets 5, then 4, then 3, and
        // stays at 3 because 0.5 is not below 0.36.
        for (int i = 5; i >= 0; --i)
        {
            if (x < runningSums[i])
                expected = i;
            // Sums built from float weights can differ slightly from these decimal literals, so
            // draws this close to a boundary are not compared.
            nearBoundary = nearBoundary || std::abs (x - runningSums[i]) < 1e-6;
        }

        RandomGenerator rng (seed);
        const int chosen = RandomDraws::weightedChoice (rng, weights);
        if (! nearBoundary)
        {
            EXPECT_EQ (chosen, expected) << "seed " << seed;
        }
        EXPECT_EQ (rng, probe) << "exactly two outputs are consumed; seed " << seed;
    }
}

TEST (RandomDraws, WeightedChoiceNeverPicksAZeroWeight)
{
    const std::array<float, 7> weights { 0.0f, 0.25f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f };
    RandomGenerator rng (99u);
    std::map<int, int> counts;
    for (int i = 0; i < 20000; ++i)
        ++counts[RandomDraws::weightedChoice (rng, weights)];

    // count() reports whether a key exists without inserting it, unlike operator[].
    EXPECT_EQ (counts.count (0) + counts.count (2) + counts.count (4) + counts.count (6), 0u);
    EXPECT_NEAR (counts[5] / 20000.0, 0.5, 0.02);
    EXPECT_NEAR (counts[1] / 20000.0, 0.25, 0.02);
}

TEST (RandomDraws, UniformIntBelowRejectsTheLowBitsAboveTheRange)
{
    // Range 9 uses the low 4 bits and redraws 9..15.
    for (std::uint32_t seed = 1; seed <= 100; ++seed)
    {
        RandomGenerator probe (seed);
        std::uint32_t expected = 0;
        do
            expected = probe() & 15u;
        while (expected > 8);

        RandomGenerator rng (seed);
        EXPECT_EQ (RandomDraws::uniformIntBelow (rng, 9), expected);
        EXPECT_EQ (rng, probe);
    }
}

TEST (RandomDraws, SeedZeroReadsTheRandomDevice)
{
    EXPECT_EQ (RandomDraws::seedOrRandomDevice (42u), 42u);

    // Two device reads agreeing five times in a row would mean no device at all.
    int equal = 0;
    for (int i = 0; i < 5; ++i)
        equal += RandomDraws::seedOrRandomDevice (0) == RandomDraws::seedOrRandomDevice (0) ? 1 : 0;
    EXPECT_LT (equal, 5);
}
} // namespace
