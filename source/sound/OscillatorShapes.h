#pragma once

#include <cmath>

namespace Korvu
{

/** The preview voices' oscillator building blocks. Phases are in cycles,
    kept in [0, 1); the shapes work in single precision on a phase already
    converted to float. */
namespace OscillatorShapes
{
    /** Advances a phase in place and keeps its fractional part. The
        increment is positive, so the integer part is a plain truncation. */
    inline void advance (double& phase, double increment) noexcept
    {
        phase += increment;

        if (phase >= 1.0)
            phase -= (double) (long long) phase;
    }

    /** The fractional part of a value in [0, 2). */
    inline float wrapOnce (float t) noexcept { return t >= 1.0f ? t - 1.0f : t; }

    /** The PolyBLEP residual that rounds off a unit step at the phase wrap,
        for a phase t and its per-sample increment dt. */
    inline float polyBlep (float t, float dt) noexcept
    {
        if (t < dt)
        {
            const float x = t / dt;
            return 2.0f * x - x * x - 1.0f;
        }

        if (t > 1.0f - dt)
        {
            const float x = (t - 1.0f) / dt;
            return x * x + 2.0f * x + 1.0f;
        }

        return 0.0f;
    }

    inline float saw (float t, float dt) noexcept { return 2.0f * t - 1.0f - polyBlep (t, dt); }

    /** A pulse that is high for the first `width` of the cycle, both edges band-limited. */
    inline float pulse (float t, float dt, float width) noexcept
    {
        const float naive = t < width ? 1.0f : -1.0f;
        return naive + polyBlep (t, dt) - polyBlep (wrapOnce (t + 1.0f - width), dt);
    }

    inline float triangle (float t) noexcept { return 2.0f * std::abs (2.0f * t - 1.0f) - 1.0f; }
} // namespace OscillatorShapes

} // namespace Korvu
