#pragma once

#include "sound/FastMath.h"

#include <cmath>

namespace Korvu
{

/** The transcendental functions of the voice recipes and the output stage,
    in single precision. tan and tanh come from FastMath (within 2 ulps of
    the standard library's, see FastMathTests); sin is the library's own. */
namespace VoiceMath
{
    constexpr float kPi = 3.14159265358979323846f;
    constexpr float kTwoPi = 6.28318530717958647692f;

    inline float sin (float radians) noexcept { return std::sin (radians); }
    /** For 0 <= radians < pi / 2, the range of the filters' warped cut-off. */
    inline float tan (float radians) noexcept { return FastMath::tanBelowHalfPi (radians); }
    inline float tanh (float x) noexcept { return FastMath::tanh (x); }

    /** sin (2 pi p) for a phase p in cycles. */
    inline float sinCycles (double phase) noexcept { return VoiceMath::sin (kTwoPi * (float) phase); }
} // namespace VoiceMath

} // namespace Korvu
