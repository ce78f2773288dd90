#pragma once

#include "sound/SimdLanes.h"

namespace Korvu
{

/** The preview voices' oscillator building blocks, on one voice or four
    lanes. Phases are in cycles, kept in [0, 1); the shapes work in single
    precision on a phase already converted to float. */
namespace OscillatorShapes
{
    /** Advances a phase in place and keeps its fractional part. The phase
        and increment are positive, so the integer part is a plain
        truncation, and below 1 it is 0 and the phase stays as it is. */
    template <typename D>
    KORVU_ALWAYS_INLINE void advance (D& phase, D increment) noexcept
    {
        phase = phase + increment;
        phase = phase - Lanes::truncate (phase);
    }

    /** The fractional part of a value in [0, 2). */
    template <typename F>
    KORVU_ALWAYS_INLINE F wrapOnce (F t) noexcept { return Lanes::select (t >= 1.0f, t - 1.0f, t); }

    /** The PolyBLEP residual that rounds off a unit step at the phase wrap,
        for a phase t and its per-sample increment dt. Both sides of the
        wrap are worked out (selects, not branches) with one reciprocal,
        which the compiler shares between the calls on the same dt. Most
        samples are far from a wrap in every lane and skip all of it. */
    template <typename F>
    KORVU_ALWAYS_INLINE F polyBlep (F t, F dt) noexcept
    {
        const auto afterWrap = t < dt;
        const auto nearWrap = afterWrap || t > 1.0f - dt;
        if (! Lanes::anyLane (nearWrap))
            return F (0.0f);

        const F x = Lanes::select (afterWrap, t, t - 1.0f) * (1.0f / dt);
        const F square = x * x;
        const F twoX = 2.0f * x;
        const F residual = Lanes::select (afterWrap, twoX - square - 1.0f, square + twoX + 1.0f);

        return Lanes::select (nearWrap, residual, F (0.0f));
    }

    template <typename F>
    KORVU_ALWAYS_INLINE F saw (F t, F dt) noexcept { return 2.0f * t - 1.0f - polyBlep (t, dt); }

    /** A pulse that is high for the first `width` of the cycle, both edges band-limited. */
    template <typename F>
    KORVU_ALWAYS_INLINE F pulse (F t, F dt, F width) noexcept
    {
        const F naive = Lanes::select (t < width, F (1.0f), F (-1.0f));
        return naive + polyBlep (t, dt) - polyBlep (wrapOnce (t + 1.0f - width), dt);
    }

    template <typename F>
    KORVU_ALWAYS_INLINE F triangle (F t) noexcept { return 2.0f * Lanes::abs (2.0f * t - 1.0f) - 1.0f; }
} // namespace OscillatorShapes

} // namespace Korvu
