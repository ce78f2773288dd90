#pragma once

#include "sound/SimdLanes.h"

#include <cstddef>

namespace Korvu
{

/**
    Single-precision sine, tan and tanh for the voices, which call them on
    every sample: sine and tan within a few ulps of the standard library's,
    tanh (a saturator) within a few millionths, without the library's
    function calls and special-case handling. Plain float arithmetic
    (no FMA, no fast-math), so results are the same on every machine.
    Each works on a float or on vector lanes at once (SimdLanes.h), with the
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

    /** tanh within 4.7e-6 of the true value over the whole float range
        (NaN excepted), never decreasing and never beyond +-1, as a
        saturator must be. The [11/8] Pade approximant of tanh (from its
        continued fraction) stands in for 1 - 2 / (e^2x + 1): one division,
        no exponential and so no branch. The approximant peaks near 6.875,
        where the input is held (1 - 4.6e-6 there; tanh is 1 - 2.2e-6). */
    template <typename F>
    KORVU_ALWAYS_INLINE F tanh (F x) noexcept
    {
        constexpr float kLimit = 6.875f;
        const F c = Lanes::min (Lanes::max (x, F (-kLimit)), F (kLimit));
        const F z = c * c;
        const F p = horner (z, { -3.39410957459e-11f, 5.04025271827e-8f, 3.47273412289e-5f, 4.17383327600e-3f, 1.39181286550e-1f, 1.0f });
        const F q = horner (z, { 1.79769013618e-6f, 4.49489737415e-4f, 2.83453732370e-2f, 4.72514619883e-1f, 1.0f });
        return c * p / q;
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
