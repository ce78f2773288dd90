#pragma once

#include <cstdint>
#include <cstring>

namespace Korvu
{

/**
    Single-precision tan and tanh that stay within a few ulps of the
    standard library's, without its function calls and special-case
    handling: every voice calls them on every sample. Plain float arithmetic
    (no FMA, no fast-math), so results are the same on every machine.
    The tests compare them with std::tan and std::tanh over their whole
    working range.
*/
namespace FastMath
{
    /** e^x for 0 <= x <= 88: x = n ln2 + r with |r| <= ln2 / 2, a degree-6
        polynomial for e^r, then 2^n put straight into the exponent bits. */
    inline float expNonNegative (float x) noexcept
    {
        const int n = (int) (x * 1.44269504088896341f + 0.5f);  // x >= 0, so truncation rounds
        const float fn = (float) n;
        // ln2 in two parts, so r keeps its precision.
        const float r = (x - fn * 0.693359375f) - fn * -2.12194440e-4f;

        float p = 1.9875691500e-4f;
        p = p * r + 1.3981999507e-3f;
        p = p * r + 8.3334519073e-3f;
        p = p * r + 4.1665795894e-2f;
        p = p * r + 1.6666665459e-1f;
        p = p * r + 5.0000001201e-1f;
        const float er = p * (r * r) + r + 1.0f;

        const std::uint32_t bits = (std::uint32_t) (n + 127) << 23;
        float scale;
        std::memcpy (&scale, &bits, sizeof (scale));
        return er * scale;
    }

    /** tanh over the whole float range (NaN excepted). */
    inline float tanh (float x) noexcept
    {
        const float ax = x < 0.0f ? -x : x;

        if (ax < 0.625f)
        {
            // Odd minimax polynomial near 0, where 1 - 2 / (e^2x + 1) would cancel.
            const float z = x * x;
            float p = -5.70498872745e-3f;
            p = p * z + 2.06390887954e-2f;
            p = p * z - 5.37397155531e-2f;
            p = p * z + 1.33314422036e-1f;
            p = p * z - 3.33332819422e-1f;
            return p * z * x + x;
        }

        // Beyond 10, tanh rounds to 1 in single precision.
        const float e = expNonNegative (2.0f * (ax < 10.0f ? ax : 10.0f));
        const float t = 1.0f - 2.0f / (e + 1.0f);
        return x < 0.0f ? -t : t;
    }

    /** tan for 0 <= x < pi / 2 (the range of a filter's warped cut-off). */
    inline float tanBelowHalfPi (float x) noexcept
    {
        constexpr float kQuarterPi = 0.785398163397448309616f;
        // pi / 2 in two parts; halfPiHigh - x is exact for x >= pi / 4.
        constexpr float kHalfPiHigh = 1.57079637050628662109375f;
        constexpr float kHalfPiLow = -4.37113900018624283e-8f;

        const bool reflect = x > kQuarterPi;
        const float r = reflect ? (kHalfPiHigh - x) + kHalfPiLow : x;

        const float z = r * r;
        float p = 9.38540185543e-3f;
        p = p * z + 3.11992232697e-3f;
        p = p * z + 2.44301354525e-2f;
        p = p * z + 5.34112807005e-2f;
        p = p * z + 1.33387994085e-1f;
        p = p * z + 3.33331568548e-1f;
        const float t = p * z * r + r;

        // tan x = cot (pi / 2 - x)
        return reflect ? 1.0f / t : t;
    }
} // namespace FastMath

} // namespace Korvu
