#pragma once

#include "sound/OscillatorShapes.h"
#include "sound/VoiceMath.h"
#include "sound/VoiceState.h"

#include <array>

namespace Korvu
{

/** The per-sample sound of each preset, on one voice or on vector lanes
    (the State's types say which). A recipe reads the voice state and
    the modulation envelope m and the two LFO sines, advances the phases it
    uses (the others keep their values) and returns the stereo pair before
    the amplitude envelope and velocity. Oscillators sound from the phase
    they hold and then advance, so every note starts at phase p1 = 0.
    A vibrato bends the note's increments by a single-precision amount
    (VoiceState::bentIncrement).

    Each recipe says whether it reads an LFO, so the voice loop skips the
    sine of an LFO nobody listens to, and may have a startBlock (State&)
    that the loop runs before a block's first sample. Branches are
    selects, so a lane computes what the one-voice code computes. */
namespace PresetRecipes
{
    using namespace OscillatorShapes;
    using VoiceMath::sinCycles;
    using VoiceMath::sinOfCycles;

    /** FM depths are given in radians; the sines take cycles. */
    constexpr float radiansToCycles (float radians) noexcept { return radians / VoiceMath::kTwoPi; }

    /** The sines of the four fixed-rate partials (the additive recipes),
        after which their phases advance. */
    template <typename State>
    KORVU_ALWAYS_INLINE std::array<typename State::Float, 4> fourPartials (State& s) noexcept
    {
        const std::array<typename State::Float, 4> sines { sinCycles (s.phase[0]), sinCycles (s.phase[1]),
                                                           sinCycles (s.phase[2]), sinCycles (s.phase[3]) };
        for (size_t i = 0; i < 4; ++i)
            advance (s.phase[i], s.increment[i]);
        return sines;
    }

    struct FeltPiano
    {
        static constexpr bool kUsesLfoA = false, kUsesLfoB = false;

        static void start (VoiceState& s) noexcept { s.setFrequencyRatios (1.0, 2.0012, 3.0038, 4.0075); }

        template <typename State>
        KORVU_ALWAYS_INLINE static typename State::Frame render (State& s, typename State::Float m, typename State::Float, typename State::Float) noexcept
        {
            using F = typename State::Float;
            const auto [s1, s2, s3, s4] = fourPartials (s);

            // The hammer: smoothed noise under the fast transient.
            s.smoothedNoise += 0.14f * (s.nextNoise() - s.smoothedNoise);
            const F v = s.velocity;
            const F x = 0.72f * s1 + (0.1f + 0.34f * s.d2) * s2 + 0.16f * m * s3 + 0.07f * (m * m) * s4
                            + (0.14f + 0.12f * v) * (s.d1 * s.d1) * s.smoothedNoise;

            const auto& c = s.filter.coefficientsFor (s.baseCutoff + 850.0f * v * m);
            const F y = 0.25f * VoiceMath::tanh (1.15f * s.left.process (x, c));
            return { y * s.panLeft, y * s.panRight };
        }
    };

    struct AnalogJunoPad
    {
        static constexpr bool kUsesLfoA = true, kUsesLfoB = true;

        static void start (VoiceState& s) noexcept
        {
            // Only the sub stays off the vibrato.
            s.setFrequencyRatios (1.0042, 0.9958, 1.0, 0.5);
        }

        template <typename State>
        KORVU_ALWAYS_INLINE static typename State::Frame render (State& s, typename State::Float m, typename State::Float sA, typename State::Float sB) noexcept
        {
            using F = typename State::Float;
            const F bend = 0.0016f * sA;
            const auto inc1 = s.bentIncrement (0, bend);
            const auto inc2 = s.bentIncrement (1, bend);
            const auto inc3 = s.bentIncrement (2, bend);

            const F sawA = saw (Lanes::toCycles (s.phase[0]), inc1.cycles);
            const F sawB = saw (Lanes::toCycles (s.phase[1]), inc2.cycles);
            const F square = pulse (Lanes::toCycles (s.phase[2]), inc3.cycles, 0.5f + 0.22f * sB);
            // The sub would only muddy the bass register.
            const F sub = Lanes::select (s.note >= 48.0f, 0.28f * triangle (Lanes::toCycles (s.phase[3])), F (0.0f));
            advance (s.phase[0], inc1.step);
            advance (s.phase[1], inc2.step);
            advance (s.phase[2], inc3.step);
            advance (s.phase[3], s.increment[3]);

            const F xL = 0.44f * sawA + 0.14f * sawB + 0.26f * square + sub;
            const F xR = 0.44f * sawB + 0.14f * sawA + 0.26f * square + sub;

            const auto& c = s.filter.coefficientsFor (s.baseCutoff + 920.0f * m + 110.0f * sA);
            return { 0.18f * VoiceMath::tanh (1.1f * s.left.process (xL, c)),
                     0.18f * VoiceMath::tanh (1.1f * s.right.process (xR, c)) };
        }
    };

    struct KalimbaPluck
    {
        static constexpr bool kUsesLfoA = false, kUsesLfoB = false;

        static void start (VoiceState& s) noexcept { s.setFrequencyRatios (1.0, 2.756, 2.0, 0.0); }

        template <typename State>
        KORVU_ALWAYS_INLINE static typename State::Frame render (State& s, typename State::Float m, typename State::Float, typename State::Float) noexcept
        {
            using F = typename State::Float;
            const F modulator = sinCycles (s.phase[1]);
            const F c = sinOfCycles (Lanes::toCycles (s.phase[0]) + radiansToCycles (1.35f) * s.d1 * m * modulator);
            const F x = 0.72f * c + 0.25f * triangle (Lanes::toCycles (s.phase[0])) + 0.09f * (s.d1 * s.d1) * s.nextNoise();
            for (size_t i = 0; i < 3; ++i)
                advance (s.phase[i], s.increment[i]);

            const auto& coefficients = s.filter.coefficientsFor (420.0f + m * s.baseCutoff);
            const F y = 0.26f * s.left.process (x, coefficients);
            return { y * s.panLeft, y * s.panRight };
        }
    };

    struct GlassCeleste
    {
        static constexpr bool kUsesLfoA = false, kUsesLfoB = false;

        static void start (VoiceState& s) noexcept { s.setFrequencyRatios (1.0, 2.0, 4.002, 0.0); }

        template <typename State>
        KORVU_ALWAYS_INLINE static typename State::Frame render (State& s, typename State::Float m, typename State::Float, typename State::Float) noexcept
        {
            using F = typename State::Float;
            const F fundamental = sinCycles (s.phase[0]);
            const F bell = (0.08f + 0.48f * m)
                               * sinOfCycles (Lanes::toCycles (s.phase[1])
                                              + radiansToCycles (0.9f) * (m * m) * sinCycles (s.phase[2]));
            for (size_t i = 0; i < 3; ++i)
                advance (s.phase[i], s.increment[i]);

            const F x = 0.75f * fundamental + bell;
            const auto& c = s.filter.coefficientsFor (s.baseCutoff + 1400.0f * m);
            const F y = 0.23f * s.left.process (x, c);
            // The unfiltered bell in opposite polarity gives a shimmer that cancels in mono.
            return { y * s.panLeft + 0.04f * bell, y * s.panRight - 0.04f * bell };
        }
    };

    struct TapeRhodesMk1
    {
        static constexpr bool kUsesLfoA = true, kUsesLfoB = false;

        static void start (VoiceState& s) noexcept { s.setFrequencyRatios (1.0, 2.0, 7.0, 0.0); }

        /** The cut-off stays where the note set it, so its coefficients are
            the same on every sample: worked out once a block (the filter
            keeps them), they are the same numbers the per-sample call gave. */
        template <typename State>
        static void startBlock (State& s) noexcept { s.filter.coefficientsFor (s.baseCutoff); }

        template <typename State>
        KORVU_ALWAYS_INLINE static typename State::Frame render (State& s, typename State::Float m, typename State::Float sA, typename State::Float) noexcept
        {
            using F = typename State::Float;
            const F v = s.velocity;
            const F tine = sinOfCycles (Lanes::toCycles (s.phase[0])
                                            + (radiansToCycles (0.14f) + radiansToCycles (0.75f) * m) * sinCycles (s.phase[1])
                                            + radiansToCycles (0.55f) * m * v * sinCycles (s.phase[2]));
            for (size_t i = 0; i < 3; ++i)
                advance (s.phase[i], s.increment[i]);

            // Asymmetric drive: the bark of a hard strike.
            const F x = VoiceMath::tanh ((tine + 0.08f * (tine * tine)) * (0.25f + 1.15f * v));
            const F y = s.left.process (x, s.filter.coefficients);
            // Auto-pan tremolo instead of a fixed pan.
            return { 0.24f * y * (0.82f + 0.18f * sA), 0.24f * y * (0.82f - 0.18f * sA) };
        }
    };

    struct BowedStrings
    {
        static constexpr bool kUsesLfoA = true, kUsesLfoB = false;

        static void start (VoiceState& s) noexcept { s.setFrequencyRatios (1.0, 1.0052, 0.9948, 0.0); }

        template <typename State>
        KORVU_ALWAYS_INLINE static typename State::Frame render (State& s, typename State::Float m, typename State::Float sA, typename State::Float) noexcept
        {
            using F = typename State::Float;
            // The vibrato fades in once the bow has settled: from 0.25 s to 0.9 s.
            s.elapsedSamples += 1u;
            F depth = (Lanes::toFloat (s.elapsedSamples) * s.secondsPerSample - 0.25f) * (1.0f / 0.65f);
            depth = Lanes::select (depth < 0.0f, F (0.0f), Lanes::select (depth > 1.0f, F (1.0f), depth));

            const F bend = 0.0038f * depth * sA;
            const auto inc1 = s.bentIncrement (0, bend);
            const auto inc2 = s.bentIncrement (1, bend);
            const auto inc3 = s.bentIncrement (2, bend);

            const F saw1 = saw (Lanes::toCycles (s.phase[0]), inc1.cycles);
            const F saw2 = saw (Lanes::toCycles (s.phase[1]), inc2.cycles);
            const F saw3 = saw (Lanes::toCycles (s.phase[2]), inc3.cycles);
            advance (s.phase[0], inc1.step);
            advance (s.phase[1], inc2.step);
            advance (s.phase[2], inc3.step);

            const F xL = 0.36f * saw1 + 0.42f * saw2 + 0.18f * saw3;
            const F xR = 0.36f * saw1 + 0.42f * saw3 + 0.18f * saw2;

            const auto& c = s.filter.coefficientsFor (s.baseCutoff + 760.0f * m);
            return { 0.19f * VoiceMath::tanh (1.1f * s.left.process (xL, c)),
                     0.19f * VoiceMath::tanh (1.1f * s.right.process (xR, c)) };
        }
    };

    struct LoFiCassette
    {
        static constexpr bool kUsesLfoA = true, kUsesLfoB = true;

        static void start (VoiceState& s) noexcept { s.setFrequencyRatios (1.0, 2.0, 0.0, 0.0); }

        template <typename State>
        KORVU_ALWAYS_INLINE static typename State::Frame render (State& s, typename State::Float m, typename State::Float sA, typename State::Float sB) noexcept
        {
            using F = typename State::Float;
            // Wow (slow) and flutter (fast) of a worn tape transport.
            const F bend = 0.0038f * sA + 0.0014f * sB;
            const auto inc1 = s.bentIncrement (0, bend);
            const auto inc2 = s.bentIncrement (1, bend);

            const F t = Lanes::toCycles (s.phase[0]);
            const F dt = inc1.cycles;
            const F narrowPulse = Lanes::select (t < 0.36f, F (1.0f), F (-1.0f)) + polyBlep (t, dt) - polyBlep (wrapOnce (t + 0.64f), dt);
            const F x = 0.52f * triangle (t) + 0.24f * narrowPulse + 0.18f * m * sinCycles (s.phase[1])
                            + 0.008f * s.nextNoise();
            advance (s.phase[0], inc1.step);
            advance (s.phase[1], inc2.step);

            const auto& c = s.filter.coefficientsFor (s.baseCutoff + 420.0f * m);
            const F y = 0.21f * VoiceMath::tanh (1.45f * s.left.process (x, c));
            return { y * s.panLeft, y * s.panRight };
        }
    };

    struct NylonHarp
    {
        static constexpr bool kUsesLfoA = false, kUsesLfoB = false;

        static void start (VoiceState& s) noexcept { s.setFrequencyRatios (1.0, 2.0, 3.001, 5.004); }

        template <typename State>
        KORVU_ALWAYS_INLINE static typename State::Frame render (State& s, typename State::Float m, typename State::Float, typename State::Float) noexcept
        {
            using F = typename State::Float;
            const auto [s1, s2, s3, s4] = fourPartials (s);

            // The pluck: brighter, faster-moving noise than the felt hammer.
            s.smoothedNoise += 0.28f * (s.nextNoise() - s.smoothedNoise);
            const F x = 0.68f * s1 + 0.42f * s.d2 * s2 + 0.26f * m * s3 + 0.14f * (m * m) * s4
                            + 0.18f * (s.d1 * s.d1) * s.smoothedNoise;

            const auto& c = s.filter.coefficientsFor (480.0f + m * s.baseCutoff);
            const F y = 0.25f * s.left.process (x, c);
            return { y * s.panLeft, y * s.panRight };
        }
    };

    /** A stored preset number outside the table: the voice runs its
        envelopes but makes no sound. */
    struct Silent
    {
        static constexpr bool kUsesLfoA = false, kUsesLfoB = false;

        static void start (VoiceState&) noexcept {}

        template <typename State>
        KORVU_ALWAYS_INLINE static typename State::Frame render (State&, typename State::Float, typename State::Float, typename State::Float) noexcept
        {
            return {};
        }
    };
    /** Calls f with the recipe of a preset number (Silent outside the table). */
    template <typename Function>
    void withRecipe (int preset, Function&& f)
    {
        switch (preset)
        {
            case 0: f (FeltPiano {}); break;
            case 1: f (AnalogJunoPad {}); break;
            case 2: f (KalimbaPluck {}); break;
            case 3: f (GlassCeleste {}); break;
            case 4: f (TapeRhodesMk1 {}); break;
            case 5: f (BowedStrings {}); break;
            case 6: f (LoFiCassette {}); break;
            case 7: f (NylonHarp {}); break;
            default: f (Silent {}); break;
        }
    }

    /** Recipes, Silent included: the preset numbers 0..7, then Silent. */
    constexpr int kNumRecipes = 9;

    /** Which recipe a preset number plays, in 0..kNumRecipes - 1. */
    constexpr int recipeIndex (int preset) noexcept { return preset >= 0 && preset < kNumRecipes - 1 ? preset : kNumRecipes - 1; }
} // namespace PresetRecipes

} // namespace Korvu
