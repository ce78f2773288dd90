#pragma once

#include "sound/FastMath.h"

namespace Korvu
{

/** The transcendental functions of the voice recipes and the output stage,
    in single precision, on a float or on vector lanes. They come from FastMath
    (within a few ulps of the standard library's, see FastMathTests). */
namespace VoiceMath
{
    constexpr float kPi = 3.14159265358979323846f;
    constexpr float kTwoPi = 6.28318530717958647692f;

    /** sin (2 pi c) for c in cycles (|c| < 2^22). */
    template <typename F>
    KORVU_ALWAYS_INLINE F sinOfCycles (F c) noexcept { return FastMath::sinCycles (c); }
    /** For 0 <= radians < pi / 2, the range of the filters' warped cut-off. */
    template <typename F>
    KORVU_ALWAYS_INLINE F tan (F radians) noexcept { return FastMath::tanBelowHalfPi (radians); }
    template <typename F>
    KORVU_ALWAYS_INLINE F tanh (F x) noexcept { return FastMath::tanh (x); }

    /** sin (2 pi p) for an oscillator phase p (OscillatorShapes' whole-number phases, one or many). */
    template <typename U>
    KORVU_ALWAYS_INLINE auto sinCycles (U phase) noexcept { return FastMath::sinCycles (Lanes::toCycles (phase)); }
} // namespace VoiceMath

} // namespace Korvu
