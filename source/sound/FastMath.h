#pragma once

#include "sound/SimdLanes.h"

namespace Korvu
{

/**
    Single-precision sin, tan and tanh that stay within a few ulps of the
    standard library's, without its function calls and special-case
    handling: every voice calls them on every sample. Plain float arithmetic
    (no FMA, no fast-math), so results are the same on every machine.
    Each works on a float or on four lanes at once (SimdLanes.h), with the
    same result per lane: branches are selects, both sides computed.
    The tests compare them with std::sin, std::tan and std::tanh over their
    whole working range.
*/
namespace FastMath
{
    /** e^x for 0 <= x <= 88: x = n ln2 + r with |r| <= ln2 / 2, a degree-6
        polynomial for e^r, then 2^n put straight into the exponent bits. */
    template <typename F>
    inline F expNonNegative (F x) noexcept
    {
        const F fn = Lanes::truncate (x * 1.44269504088896341f + 0.5f);  // x >= 0, so truncation rounds
        // ln2 in two parts, so r keeps its precision.
        const F r = (x - fn * 0.693359375f) - fn * -2.12194440e-4f;

        F p = 1.9875691500e-4f;
        p = p * r + 1.3981999507e-3f;
        p = p * r + 8.3334519073e-3f;
        p = p * r + 4.1665795894e-2f;
        p = p * r + 1.6666665459e-1f;
        p = p * r + 5.0000001201e-1f;
        const F er = p * (r * r) + r + 1.0f;

        return er * Lanes::powerOfTwo (fn);
    }

    /** tanh over the whole float range (NaN excepted). */
    template <typename F>
    inline F tanh (F x) noexcept
    {
        const F ax = Lanes::abs (x);

        // Odd minimax polynomial near 0, where 1 - 2 / (e^2x + 1) would cancel.
        const F z = x * x;
        F p = -5.70498872745e-3f;
        p = p * z + 2.06390887954e-2f;
        p = p * z - 5.37397155531e-2f;
        p = p * z + 1.33314422036e-1f;
        p = p * z - 3.33332819422e-1f;
        const F nearZero = p * z * x + x;

        // Quiet signals (every lane near 0) skip the exponential.
        const auto small = ax < 0.625f;
        if (Lanes::allLanes (small))
            return nearZero;

        // Beyond 10, tanh rounds to 1 in single precision.
        const F e = expNonNegative (2.0f * Lanes::select (ax < 10.0f, ax, F (10.0f)));
        const F t = 1.0f - 2.0f / (e + 1.0f);
        const F away = Lanes::select (x < 0.0f, -t, t);

        return Lanes::select (small, nearZero, away);
    }

    /** tan for 0 <= x < pi / 2 (the range of a filter's warped cut-off). */
    template <typename F>
    inline F tanBelowHalfPi (F x) noexcept
    {
        constexpr float kQuarterPi = 0.785398163397448309616f;
        // pi / 2 in two parts; halfPiHigh - x is exact for x >= pi / 4.
        constexpr float kHalfPiHigh = 1.57079637050628662109375f;
        constexpr float kHalfPiLow = -4.37113900018624283e-8f;

        const auto reflect = x > kQuarterPi;
        const F r = Lanes::select (reflect, (kHalfPiHigh - x) + kHalfPiLow, x);

        const F z = r * r;
        F p = 9.38540185543e-3f;
        p = p * z + 3.11992232697e-3f;
        p = p * z + 2.44301354525e-2f;
        p = p * z + 5.34112807005e-2f;
        p = p * z + 1.33387994085e-1f;
        p = p * z + 3.33331568548e-1f;
        const F t = p * z * r + r;

        // tan x = cot (pi / 2 - x)
        return Lanes::select (reflect, 1.0f / t, t);
    }

    /** sin for |x| up to a few thousand radians (the voices pass less than
        4 pi): x is reduced by multiples of pi / 2 to |r| <= pi / 4, where a
        sine or cosine polynomial takes over. */
    template <typename F>
    inline F sin (F x) noexcept
    {
        constexpr float kFourOverPi = 1.27323954473516268615f;

        const F ax = Lanes::abs (x);
        // The nearest even multiple of pi / 4 from below-or-above: (j + 1) & ~1.
        const F j = Lanes::truncate (ax * kFourOverPi);
        const F y = 2.0f * Lanes::truncate ((j + 1.0f) * 0.5f);
        // pi / 4 in three parts, so r keeps its precision.
        const F r = ((ax - y * 0.78515625f) - y * 2.4187564849853515625e-4f) - y * 3.77489497744594108e-8f;
        const F z = r * r;

        F s = -1.9515295891e-4f;
        s = s * z + 8.3321608736e-3f;
        s = s * z - 1.6666654611e-1f;
        const F sine = s * z * r + r;

        F c = 2.443315711809948e-5f;
        c = c * z - 1.388731625493765e-3f;
        c = c * z + 4.166664568298827e-2f;
        const F cosine = c * z * z - 0.5f * z + 1.0f;

        // y / 2 counts quarter turns: odd ones take the cosine, the second
        // half of each turn flips the sign.
        const F quarterTurns = y * 0.5f;
        const F quadrant = quarterTurns - 4.0f * Lanes::truncate (quarterTurns * 0.25f);
        const F inHalfTurn = quadrant - 2.0f * Lanes::truncate (quadrant * 0.5f);

        const F value = Lanes::select (inHalfTurn == 1.0f, cosine, sine);
        const F signedValue = Lanes::select (quadrant >= 2.0f, -value, value);
        return Lanes::select (x < 0.0f, -signedValue, signedValue);
    }
} // namespace FastMath

} // namespace Korvu
