#pragma once

#include "sound/VoiceMath.h"

namespace Korvu
{

/** The voices' state-variable low-pass in trapezoidal (topology-preserving)
    form, which stays stable while its cut-off moves every sample. On one
    voice (float) or vector lanes (Lanes::Float4, Lanes::Float8). */
template <typename F>
struct BasicTptLowPass
{
    struct Coefficients
    {
        F a1 = 1.0f, a2 = 0.0f, a3 = 0.0f;
    };

    /** One filter channel: two integrator states. */
    struct State
    {
        F s1 = 0.0f, s2 = 0.0f;

        KORVU_ALWAYS_INLINE F process (F x, const Coefficients& c) noexcept
        {
            const F v3 = x - s2;
            const F v1 = c.a1 * s1 + c.a2 * v3;
            const F v2 = s2 + c.a2 * s1 + c.a3 * v3;
            s1 = 2.0f * v1 - s1;
            s2 = 2.0f * v2 - s2;
            return v2;
        }
    };

    /** Prepares for a note: the sample rate and the resonance (Q). */
    void setup (float sampleRate, float q) noexcept
    {
        sr = sampleRate;
        maxCutoff = 0.42f * sampleRate;
        k = 1.0f / (q > 0.5f ? q : 0.5f);
        maxDrift = kMaxWarpedDrift * sampleRate / VoiceMath::kPi;
        centre = -1.0f;
    }

    /** The coefficients for a cut-off in Hz, clamped to [80 Hz, 0.42 sr].
        The tan and the division that give them exactly are the dearest part
        of a voice, and cut-offs move slowly: so the exact coefficients and
        their slopes are worked out at a centre cut-off, and near it (within
        maxDrift) the coefficients follow the tangent line, whose own error
        (below 3e-8) is under the float rounding of the exact coefficients
        (the tests see 2e-7 at worst, all told). A lane whose cut-off drifts
        further gets a new centre; the other lanes keep theirs, so each lane
        runs as the voice alone would. */
    KORVU_ALWAYS_INLINE const Coefficients& coefficientsFor (F cutoffHz) noexcept
    {
        const F fc = Lanes::min (maxCutoff, Lanes::max (F (80.0f), cutoffHz));
        F drift = fc - centre;
        const auto far = Lanes::abs (drift) > maxDrift;

        if (Lanes::anyLane (far))
        {
            recentre (fc, far);
            drift = fc - centre;
        }

        coefficients.a1 = centreCoefficients.a1 + slopes.a1 * drift;
        coefficients.a2 = centreCoefficients.a2 + slopes.a2 * drift;
        coefficients.a3 = centreCoefficients.a3 + slopes.a3 * drift;
        return coefficients;
    }

    /** How far (in radians of pi fc / sr) the tangent line may stand in for
        the exact coefficients: their second-order error stays below 3e-8
        over the whole cut-off range, below a float's resolution at 1. */
    static constexpr float kMaxWarpedDrift = 1.0e-4f;

    F sr = 44100.0f, maxCutoff = 0.42f * 44100.0f, k = 2.0f;
    F maxDrift = kMaxWarpedDrift * 44100.0f / VoiceMath::kPi, centre = -1.0f;
    Coefficients centreCoefficients, slopes, coefficients;

private:
    /** Exact coefficients and their derivatives in fc at fc, for the lanes in `lanes`. */
    template <typename Mask>
    void recentre (F fc, Mask lanes) noexcept
    {
        const F g = VoiceMath::tan (VoiceMath::kPi * fc / sr);
        const F a1 = 1.0f / (1.0f + g * (g + k));
        const F a2 = g * a1;
        const F a3 = g * a2;

        // d/dg of each coefficient, then dg / dfc = (pi / sr) (1 + g^2).
        const F d1 = -(2.0f * g + k) * (a1 * a1);
        const F d2 = a1 + g * d1;
        const F d3 = a2 + g * d2;
        const F dg = VoiceMath::kPi / sr * (1.0f + g * g);

        centre = Lanes::select (lanes, fc, centre);
        centreCoefficients.a1 = Lanes::select (lanes, a1, centreCoefficients.a1);
        centreCoefficients.a2 = Lanes::select (lanes, a2, centreCoefficients.a2);
        centreCoefficients.a3 = Lanes::select (lanes, a3, centreCoefficients.a3);
        slopes.a1 = Lanes::select (lanes, d1 * dg, slopes.a1);
        slopes.a2 = Lanes::select (lanes, d2 * dg, slopes.a2);
        slopes.a3 = Lanes::select (lanes, d3 * dg, slopes.a3);
    }
};

using TptLowPass = BasicTptLowPass<float>;

} // namespace Korvu
