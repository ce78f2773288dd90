#pragma once

#include "sound/VoiceMath.h"

namespace Korvu
{

/** The voices' state-variable low-pass in trapezoidal (topology-preserving)
    form, which stays stable while its cut-off moves every sample. On one
    voice (float) or four lanes (Lanes::Float4). */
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

        F process (F x, const Coefficients& c) noexcept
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
        lastCutoff = -1.0f;
    }

    /** The coefficients for a cut-off in Hz, clamped to [80 Hz, 0.42 sr].
        Equal cut-offs give equal coefficients, so a repeated cut-off (a held
        envelope stage) reuses the last ones instead of another tan; on four
        lanes, all four are worked out again when any lane's cut-off moved. */
    const Coefficients& coefficientsFor (F cutoffHz) noexcept
    {
        F fc = Lanes::select (cutoffHz < 80.0f, F (80.0f), cutoffHz);
        fc = Lanes::select (fc > maxCutoff, maxCutoff, fc);

        if (Lanes::anyLane (fc != lastCutoff))
        {
            lastCutoff = fc;
            const F g = VoiceMath::tan (VoiceMath::kPi * fc / sr);
            coefficients.a1 = 1.0f / (1.0f + g * (g + k));
            coefficients.a2 = g * coefficients.a1;
            coefficients.a3 = g * coefficients.a2;
        }

        return coefficients;
    }

    F sr = 44100.0f, maxCutoff = 0.42f * 44100.0f, k = 2.0f, lastCutoff = -1.0f;
    Coefficients coefficients;
};

using TptLowPass = BasicTptLowPass<float>;

} // namespace Korvu
