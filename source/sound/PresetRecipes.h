#pragma once

#include "sound/OscillatorShapes.h"
#include "sound/VoiceMath.h"
#include "sound/VoiceState.h"

namespace Korvu
{

/** The per-sample sound of each preset. A recipe reads the voice state and
    the modulation envelope m and the two LFO sines, advances the phases it
    uses (the others keep their values) and returns the stereo pair before
    the amplitude envelope and velocity. Oscillators sound from the phase
    they hold and then advance, so every note starts at phase p1 = 0.
    A vibrato's depth is single precision like the rest of the sound; the
    frequency it bends and the phase increments stay double, like the phases.

    Each recipe says whether it reads an LFO, so the voice loop skips the
    sine of an LFO nobody listens to. */
namespace PresetRecipes
{
    using namespace OscillatorShapes;
    using VoiceMath::sinCycles;

    struct FeltPiano
    {
        static constexpr bool kUsesLfoA = false, kUsesLfoB = false;

        static void start (VoiceState& s) noexcept { s.setFrequencyRatios (1.0, 2.0012, 3.0038, 4.0075); }

        static StereoFrame render (VoiceState& s, float m, float, float) noexcept
        {
            const float s1 = sinCycles (s.phase[0]);
            const float s2 = sinCycles (s.phase[1]);
            const float s3 = sinCycles (s.phase[2]);
            const float s4 = sinCycles (s.phase[3]);
            for (size_t i = 0; i < 4; ++i)
                advance (s.phase[i], s.increment[i]);

            // The hammer: smoothed noise under the fast transient.
            s.smoothedNoise += 0.14f * (s.nextNoise() - s.smoothedNoise);
            const float v = s.velocity;
            const float x = 0.72f * s1 + (0.1f + 0.34f * s.d2) * s2 + 0.16f * m * s3 + 0.07f * (m * m) * s4
                            + (0.14f + 0.12f * v) * (s.d1 * s.d1) * s.smoothedNoise;

            const auto& c = s.filter.coefficientsFor (s.baseCutoff + 850.0f * v * m);
            const float y = 0.25f * VoiceMath::tanh (1.15f * s.left.process (x, c));
            return { y * s.panLeft, y * s.panRight };
        }
    };

    struct AnalogJunoPad
    {
        static constexpr bool kUsesLfoA = true, kUsesLfoB = true;

        static void start (VoiceState& s) noexcept
        {
            // Only the sub has a fixed rate; it stays off the vibrato.
            s.setFrequencyRatios (0.0, 0.0, 0.0, 0.5);
        }

        static StereoFrame render (VoiceState& s, float m, float sA, float sB) noexcept
        {
            const double f = s.frequency * (1.0 + (double) (0.0016f * sA));
            const double inc1 = 1.0042 * f / s.sampleRate;
            const double inc2 = 0.9958 * f / s.sampleRate;
            const double inc3 = f / s.sampleRate;

            const float sawA = saw ((float) s.phase[0], (float) inc1);
            const float sawB = saw ((float) s.phase[1], (float) inc2);
            const float square = pulse ((float) s.phase[2], (float) inc3, 0.5f + 0.22f * sB);
            // The sub would only muddy the bass register.
            const float sub = s.note >= 48 ? 0.28f * triangle ((float) s.phase[3]) : 0.0f;
            advance (s.phase[0], inc1);
            advance (s.phase[1], inc2);
            advance (s.phase[2], inc3);
            advance (s.phase[3], s.increment[3]);

            const float xL = 0.44f * sawA + 0.14f * sawB + 0.26f * square + sub;
            const float xR = 0.44f * sawB + 0.14f * sawA + 0.26f * square + sub;

            const auto& c = s.filter.coefficientsFor (s.baseCutoff + 920.0f * m + 110.0f * sA);
            return { 0.18f * VoiceMath::tanh (1.1f * s.left.process (xL, c)),
                     0.18f * VoiceMath::tanh (1.1f * s.right.process (xR, c)) };
        }
    };

    struct KalimbaPluck
    {
        static constexpr bool kUsesLfoA = false, kUsesLfoB = false;

        static void start (VoiceState& s) noexcept { s.setFrequencyRatios (1.0, 2.756, 2.0, 0.0); }

        static StereoFrame render (VoiceState& s, float m, float, float) noexcept
        {
            const float modulator = sinCycles (s.phase[1]);
            const float c = VoiceMath::sin (VoiceMath::kTwoPi * (float) s.phase[0] + 1.35f * s.d1 * m * modulator);
            const float x = 0.72f * c + 0.25f * triangle ((float) s.phase[0]) + 0.09f * (s.d1 * s.d1) * s.nextNoise();
            for (size_t i = 0; i < 3; ++i)
                advance (s.phase[i], s.increment[i]);

            const auto& coefficients = s.filter.coefficientsFor (420.0f + m * s.baseCutoff);
            const float y = 0.26f * s.left.process (x, coefficients);
            return { y * s.panLeft, y * s.panRight };
        }
    };

    struct GlassCeleste
    {
        static constexpr bool kUsesLfoA = false, kUsesLfoB = false;

        static void start (VoiceState& s) noexcept { s.setFrequencyRatios (1.0, 2.0, 4.002, 0.0); }

        static StereoFrame render (VoiceState& s, float m, float, float) noexcept
        {
            const float fundamental = sinCycles (s.phase[0]);
            const float bell = (0.08f + 0.48f * m)
                               * VoiceMath::sin (VoiceMath::kTwoPi * (float) s.phase[1]
                                                 + 0.9f * (m * m) * sinCycles (s.phase[2]));
            for (size_t i = 0; i < 3; ++i)
                advance (s.phase[i], s.increment[i]);

            const float x = 0.75f * fundamental + bell;
            const auto& c = s.filter.coefficientsFor (s.baseCutoff + 1400.0f * m);
            const float y = 0.23f * s.left.process (x, c);
            // The unfiltered bell in opposite polarity gives a shimmer that cancels in mono.
            return { y * s.panLeft + 0.04f * bell, y * s.panRight - 0.04f * bell };
        }
    };

    struct TapeRhodesMk1
    {
        static constexpr bool kUsesLfoA = true, kUsesLfoB = false;

        static void start (VoiceState& s) noexcept { s.setFrequencyRatios (1.0, 2.0, 7.0, 0.0); }

        static StereoFrame render (VoiceState& s, float m, float sA, float) noexcept
        {
            const float v = s.velocity;
            const float tine = VoiceMath::sin (VoiceMath::kTwoPi * (float) s.phase[0]
                                               + (0.14f + 0.75f * m) * sinCycles (s.phase[1])
                                               + 0.55f * m * v * sinCycles (s.phase[2]));
            for (size_t i = 0; i < 3; ++i)
                advance (s.phase[i], s.increment[i]);

            // Asymmetric drive: the bark of a hard strike.
            const float x = VoiceMath::tanh ((tine + 0.08f * (tine * tine)) * (0.25f + 1.15f * v));
            const float y = s.left.process (x, s.filter.coefficientsFor (s.baseCutoff));
            // Auto-pan tremolo instead of a fixed pan.
            return { 0.24f * y * (0.82f + 0.18f * sA), 0.24f * y * (0.82f - 0.18f * sA) };
        }
    };

    struct BowedStrings
    {
        static constexpr bool kUsesLfoA = true, kUsesLfoB = false;

        static void start (VoiceState& s) noexcept { s.setFrequencyRatios (0.0, 0.0, 0.0, 0.0); }

        static StereoFrame render (VoiceState& s, float m, float sA, float) noexcept
        {
            // The vibrato fades in once the bow has settled.
            float depth = (float) ((s.elapsedSeconds - 0.25) / 0.65);
            depth = depth < 0.0f ? 0.0f : (depth > 1.0f ? 1.0f : depth);

            const double f = s.frequency * (1.0 + (double) (0.0038f * depth * sA));
            const double inc1 = f / s.sampleRate;
            const double inc2 = 1.0052 * f / s.sampleRate;
            const double inc3 = 0.9948 * f / s.sampleRate;

            const float saw1 = saw ((float) s.phase[0], (float) inc1);
            const float saw2 = saw ((float) s.phase[1], (float) inc2);
            const float saw3 = saw ((float) s.phase[2], (float) inc3);
            advance (s.phase[0], inc1);
            advance (s.phase[1], inc2);
            advance (s.phase[2], inc3);

            const float xL = 0.36f * saw1 + 0.42f * saw2 + 0.18f * saw3;
            const float xR = 0.36f * saw1 + 0.42f * saw3 + 0.18f * saw2;

            const auto& c = s.filter.coefficientsFor (s.baseCutoff + 760.0f * m);
            return { 0.19f * VoiceMath::tanh (1.1f * s.left.process (xL, c)),
                     0.19f * VoiceMath::tanh (1.1f * s.right.process (xR, c)) };
        }
    };

    struct LoFiCassette
    {
        static constexpr bool kUsesLfoA = true, kUsesLfoB = true;

        static void start (VoiceState& s) noexcept { s.setFrequencyRatios (0.0, 0.0, 0.0, 0.0); }

        static StereoFrame render (VoiceState& s, float m, float sA, float sB) noexcept
        {
            // Wow (slow) and flutter (fast) of a worn tape transport.
            const double f = s.frequency * (1.0 + (double) (0.0038f * sA + 0.0014f * sB));
            const double inc1 = f / s.sampleRate;
            const double inc2 = 2.0 * f / s.sampleRate;

            const float t = (float) s.phase[0];
            const float dt = (float) inc1;
            const float narrowPulse = (t < 0.36f ? 1.0f : -1.0f) + polyBlep (t, dt) - polyBlep (wrapOnce (t + 0.64f), dt);
            const float x = 0.52f * triangle (t) + 0.24f * narrowPulse + 0.18f * m * sinCycles (s.phase[1])
                            + 0.008f * s.nextNoise();
            advance (s.phase[0], inc1);
            advance (s.phase[1], inc2);

            const auto& c = s.filter.coefficientsFor (s.baseCutoff + 420.0f * m);
            const float y = 0.21f * VoiceMath::tanh (1.45f * s.left.process (x, c));
            return { y * s.panLeft, y * s.panRight };
        }
    };

    struct NylonHarp
    {
        static constexpr bool kUsesLfoA = false, kUsesLfoB = false;

        static void start (VoiceState& s) noexcept { s.setFrequencyRatios (1.0, 2.0, 3.001, 5.004); }

        static StereoFrame render (VoiceState& s, float m, float, float) noexcept
        {
            const float s1 = sinCycles (s.phase[0]);
            const float s2 = sinCycles (s.phase[1]);
            const float s3 = sinCycles (s.phase[2]);
            const float s4 = sinCycles (s.phase[3]);
            for (size_t i = 0; i < 4; ++i)
                advance (s.phase[i], s.increment[i]);

            // The pluck: brighter, faster-moving noise than the felt hammer.
            s.smoothedNoise += 0.28f * (s.nextNoise() - s.smoothedNoise);
            const float x = 0.68f * s1 + 0.42f * s.d2 * s2 + 0.26f * m * s3 + 0.14f * (m * m) * s4
                            + 0.18f * (s.d1 * s.d1) * s.smoothedNoise;

            const auto& c = s.filter.coefficientsFor (480.0f + m * s.baseCutoff);
            const float y = 0.25f * s.left.process (x, c);
            return { y * s.panLeft, y * s.panRight };
        }
    };

    /** A stored preset number outside the table: the voice runs its
        envelopes but makes no sound. */
    struct Silent
    {
        static constexpr bool kUsesLfoA = false, kUsesLfoB = false;

        static void start (VoiceState&) noexcept {}

        static StereoFrame render (VoiceState&, float, float, float) noexcept { return {}; }
    };
} // namespace PresetRecipes

} // namespace Korvu
