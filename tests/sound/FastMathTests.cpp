#include "sound/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <initializer_list>
#include <iostream>
#include <utility>

using namespace Korvu;

namespace
{
std::int64_t orderedBits (float x)
{
    std::int32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    // Maps floats onto integers in value order, so neighbours differ by one.
    return bits < 0 ? (std::int64_t) INT32_MIN - bits : bits;
}

std::int64_t ulpDistance (float a, float b) { return std::llabs (orderedBits (a) - orderedBits (b)); }

/** Every 257th float from lo to hi (about a million of them per sign and
    octave range), plus the ends. */
template <typename Check>
void sweepFloats (float lo, float hi, Check&& check)
{
    for (std::int64_t key = orderedBits (lo); key <= orderedBits (hi); key += 257)
    {
        const std::int32_t bits = key < 0 ? (std::int32_t) ((std::int64_t) INT32_MIN - key) : (std::int32_t) key;
        float x;
        std::memcpy (&x, &bits, sizeof (x));
        check (x);
    }
    check (hi);
}

// The voices and the output stage saturate with FastMath::tanh on every
// sample; a wrong coefficient or limit would change the sound, a dip or a
// value past 1 would add distortion a saturator must not have.
TEST (FastMath, TanhStaysWithinFiveMillionthsOfTheLibraryAndNeverFalls)
{
    // Where the curve is flat (near +-1) float rounding wobbles by up to ten
    // ulps; the approximant past its peak would fall by 1e-5 and more.
    constexpr float kRounding = 6.0e-7f;
    double worst = 0.0, worstFall = 0.0;
    float worstX = 0.0f, fallX = 0.0f, highest = -1.0f;
    bool boundedAndOdd = true;
    sweepFloats (-40.0f, 40.0f, [&] (float x) {
        const float y = FastMath::tanh (x);
        const double error = std::abs ((double) y - std::tanh ((double) x));
        if (error > worst)
        {
            worst = error;
            worstX = x;
        }
        // Below the highest value so far: a slow decline adds up here.
        if (highest - y > worstFall)
        {
            worstFall = highest - y;
            fallX = x;
        }
        boundedAndOdd = boundedAndOdd && std::abs (y) <= 1.0f && FastMath::tanh (-x) == -y;
        highest = std::max (highest, y);
    });
    std::cout << "[ tanh     ] worst error " << worst << " at " << worstX << ", worst fall " << worstFall << "\n";
    EXPECT_LE (worst, 4.7e-6) << "at x = " << worstX;
    EXPECT_LE (worstFall, kRounding) << "falls at x = " << fallX;
    EXPECT_TRUE (boundedAndOdd);

    // Near zero it must be as exact relative to x as the library (quiet
    // signals pass unchanged), and far out it holds below 1.
    for (float x : { 1.0e-30f, 1.0e-6f, 1.0e-3f, 0.05f })
        EXPECT_NEAR (FastMath::tanh (x) / x, std::tanh ((double) x) / x, 3.0e-7) << "x = " << x;
    for (float x : { 6.875f, 10.0f, 1.0e30f })
        EXPECT_NEAR (FastMath::tanh (x), 1.0f, 4.7e-6f) << "x = " << x;
}

// The filter warps its cut-off with tan on every sample; its argument runs
// from pi 80 / sr up to 0.42 pi.
TEST (FastMath, TanStaysWithinTwoUlpsOfTheLibraryUpToHalfPi)
{
    std::int64_t worst = 0;
    float worstX = 0.0f;
    sweepFloats (1.0e-6f, 1.5707f, [&] (float x) {
        const auto d = ulpDistance (FastMath::tanBelowHalfPi (x), std::tan (x));
        if (d > worst)
        {
            worst = d;
            worstX = x;
        }
    });
    EXPECT_LE (worst, 2) << "at x = " << worstX;

    const float quarterPi = 0.785398163f;
    for (float x : { 0.0f, quarterPi, std::nextafter (quarterPi, 0.0f), std::nextafter (quarterPi, 1.0f),
                     0.42f * 3.14159265f })
        EXPECT_LE (ulpDistance (FastMath::tanBelowHalfPi (x), std::tan (x)), 2) << "x = " << x;
}

// The oscillators and LFOs take a sine of their phase on every sample, FM
// arguments from about -1.5 to 2.5 cycles; measured against the
// double-precision sine of the same number of cycles.
TEST (FastMath, SineOfCyclesStaysWithinATenMillionthOfTheTrueSine)
{
    const double twoPi = 6.283185307179586;
    double worst = 0.0;
    float worstC = 0.0f;
    sweepFloats (-4.0f, 4.0f, [&] (float c) {
        const double error = std::abs ((double) FastMath::sinCycles (c) - std::sin (twoPi * (double) c));
        if (error > worst)
        {
            worst = error;
            worstC = c;
        }
    });
    std::cout << "[ sine     ] worst error " << worst << " at " << worstC << " cycles\n";
    EXPECT_LE (worst, 1.5e-7) << "at c = " << worstC;  // measured: 1.3e-7, two ulps of values near 1

    // Zero at the half turns, one at the quarter turns, odd, and periodic.
    for (float c : { 0.0f, 0.5f, 1.0f, -0.5f, 2.0f })
        EXPECT_EQ (FastMath::sinCycles (c), 0.0f) << "c = " << c;
    for (const auto& [c, expected] : { std::pair { 0.25f, 1.0f }, { 0.75f, -1.0f }, { -0.25f, -1.0f }, { 1.25f, 1.0f } })
        EXPECT_NEAR (FastMath::sinCycles (c), expected, 1.0e-7f) << "c = " << c;
    for (float c : { 0.1f, 0.3f, 0.49f, 0.51f, 0.9f, 1.7f })
    {
        EXPECT_EQ (FastMath::sinCycles (-c), -FastMath::sinCycles (c)) << "c = " << c;
        EXPECT_NEAR (FastMath::sinCycles (c + 2.0f), FastMath::sinCycles (c), 2.0e-6f) << "c = " << c;
    }
}
} // namespace
