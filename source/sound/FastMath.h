#pragma once

#include "sound/SimdLanes.h"

#include <cstddef>

namespace Korvu
{

/**
    Single-precision sine, tan and tanh that stay within a few ulps of the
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
    /** c[0] x^(N-1) + ... + c[N-1] by Horner's rule, in that order of operations. */
    template <typename F, size_t N>
    KORVU_ALWAYS_INLINE F horner (F x, const float (&c)[N]) noexcept
    {
        F p = c[0];
        for (size_t i = 1; i < N; ++i)
            p = p * x + c[i];
        return p;
    }

    /** e^x for 0 <= x <= 88: x = n ln2 + r with |r| <= ln2 / 2, a degree-6
        polynomial for e^r, then 2^n put straight into the exponent bits. */
    template <typename F>
    KORVU_ALWAYS_INLINE F expNonNegative (F x) noexcept
    {
        const F fn = Lanes::truncate (x * 1.44269504088896341f + 0.5f);  // x >= 0, so truncation rounds
        // ln2 in two parts, so r keeps its precision.
        const F r = (x - fn * 0.693359375f) - fn * -2.12194440e-4f;

        const F p = horner (r, { 1.9875691500e-4f, 1.3981999507e-3f, 8.3334519073e-3f, 4.1665795894e-2f, 1.6666665459e-1f, 5.0000001201e-1f });
        const F er = p * (r * r) + r + 1.0f;

        return er * Lanes::powerOfTwo (fn);
    }

    /** tanh over the whole float range (NaN excepted). */
    template <typename F>
    KORVU_ALWAYS_INLINE F tanh (F x) noexcept
    {
        const F ax = Lanes::abs (x);

        // Odd minimax polynomial near 0, where 1 - 2 / (e^2x + 1) would cancel.
        const F z = x * x;
        const F p = horner (z, { -5.70498872745e-3f, 2.06390887954e-2f, -5.37397155531e-2f, 1.33314422036e-1f, -3.33332819422e-1f });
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
    KORVU_ALWAYS_INLINE F tanBelowHalfPi (F x) noexcept
    {
        constexpr float kQuarterPi = 0.785398163397448309616f;
        // pi / 2 in two parts; halfPiHigh - x is exact for x >= pi / 4.
        constexpr float kHalfPiHigh = 1.57079637050628662109375f;
        constexpr float kHalfPiLow = -4.37113900018624283e-8f;

        const auto reflect = x > kQuarterPi;
        const F r = Lanes::select (reflect, (kHalfPiHigh - x) + kHalfPiLow, x);

        const F z = r * r;
        const F p = horner (z, { 9.38540185543e-3f, 3.11992232697e-3f, 2.44301354525e-2f, 5.34112807005e-2f, 1.33387994085e-1f, 3.33331568548e-1f });
        const F t = p * z * r + r;

        // tan x = cot (pi / 2 - x)
        return Lanes::select (reflect, 1.0f / t, t);
    }

    /** sin (2 pi c) for c in cycles, |c| < 2^22. The voices' phases and FM
        arguments already come in cycles, so the reduction is one rounding
        to the nearest whole cycle (exact), and a fold of the half cycle
        onto a quarter, where an odd polynomial of degree 11 takes over
        (1.3e-7 from the true sine at worst, two ulps of values near 1). */
    template <typename F>
    KORVU_ALWAYS_INLINE F sinCycles (F c) noexcept
    {
        // Adding and taking away 1.5 * 2^23 rounds to a whole number in plain float arithmetic.
        constexpr float kRounder = 12582912.0f;
        constexpr float kTwoPi = 6.28318530717958647692f;

        const F u = c - ((c + kRounder) - kRounder);  // in [-1/2, 1/2]; sin 2 pi c = sin 2 pi u
        const F a = Lanes::abs (u);
        const F x = kTwoPi * Lanes::min (a, 0.5f - a);  // sin (pi - y) = sin y
        const F z = x * x;

        // Fitted for the least greatest error over [0, pi / 2].
        const F p = horner (z, { -2.384669395454099386e-08f, 2.752261885094642395e-06f, -1.984080403913594210e-04f, 8.333330495671001042e-03f, -1.666666660646698402e-01f });
        const F sine = p * z * x + x;

        return Lanes::select (u < 0.0f, -sine, sine);
    }
} // namespace FastMath

} // namespace Korvu
