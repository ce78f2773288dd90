#pragma once

#include "sound/SimdLanes.h"

#include <cmath>
#include <cstdint>

namespace Korvu
{

/** The preview voices' oscillator building blocks, on one voice or vector
    lanes. Phases are whole numbers where 2^32 is a full cycle, so they wrap
    by themselves as they advance (one integer add, where a double phase
    needed an add, a truncation and a subtraction). The shapes work in
    single precision on a phase already converted to cycles. */
namespace OscillatorShapes
{
    constexpr double kPhaseUnitsPerCycle = 4294967296.0;

    /** A phase, or a per-sample increment, given in cycles: only its
        fraction counts, to the nearest 2^-32 cycle (an increment of note 127
        at seven times its frequency moves almost two cycles a sample). */
    inline std::uint32_t phaseFromCycles (double cycles) noexcept
    {
        const double fraction = cycles - std::floor (cycles);
        return (std::uint32_t) ((std::uint64_t) std::llround (fraction * kPhaseUnitsPerCycle) & 0xffffffffu);
    }

    /** Advances a phase in place; it wraps at a whole cycle. */
    template <typename U>
    KORVU_ALWAYS_INLINE void advance (U& phase, U increment) noexcept
    {
        phase += increment;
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
