#include "sound/OscillatorShapes.h"
#include "sound/TptLowPass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>

using namespace Korvu;
using namespace Korvu::OscillatorShapes;

namespace
{
// A PolyBLEP with the wrong sign or the wrong branch doubles a jump instead
// of rounding it off: the corrected shapes must pass through 0 halfway up
// every jump, approached from both sides.
TEST (OscillatorShapes, SawAndPulseMeetZeroFromBothSidesOfTheirJumps)
{
    for (float dt : { 0.001f, 0.01f, 0.05f })
    {
        const float justBeforeWrap = 1.0f - dt * 1.0e-3f;
        EXPECT_NEAR (saw (0.0f, dt), 0.0f, 1.0e-6f) << "dt " << dt;
        EXPECT_NEAR (saw (justBeforeWrap, dt), 0.0f, 1.0e-2f) << "dt " << dt;

        for (float width : { 0.28f, 0.36f, 0.5f, 0.72f })
        {
            EXPECT_NEAR (pulse (0.0f, dt, width), 0.0f, 1.0e-6f) << "dt " << dt << " width " << width;
            EXPECT_NEAR (pulse (width, dt, width), 0.0f, 1.0e-5f) << "dt " << dt << " width " << width;
            EXPECT_NEAR (pulse (width - dt * 1.0e-3f, dt, width), 0.0f, 1.0e-2f) << "dt " << dt << " width " << width;
        }
    }
}

TEST (OscillatorShapes, AwayFromTheJumpsTheShapesAreTheNaiveOnes)
{
    const float dt = 0.01f;
    EXPECT_FLOAT_EQ (saw (0.25f, dt), -0.5f);
    EXPECT_FLOAT_EQ (saw (0.75f, dt), 0.5f);
    EXPECT_FLOAT_EQ (pulse (0.2f, dt, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ (pulse (0.7f, dt, 0.5f), -1.0f);
    EXPECT_FLOAT_EQ (triangle (0.0f), 1.0f);
    EXPECT_FLOAT_EQ (triangle (0.25f), -0.0f);
    EXPECT_FLOAT_EQ (triangle (0.5f), -1.0f);
}

TEST (OscillatorShapes, PhaseKeepsOnlyItsFractionEvenForIncrementsAboveOne)
{
    const auto cyclesOf = [] (std::uint32_t phase) { return (double) phase / kPhaseUnitsPerCycle; };

    std::uint32_t phase = phaseFromCycles (0.75);
    advance (phase, phaseFromCycles (0.5));
    EXPECT_DOUBLE_EQ (cyclesOf (phase), 0.25);
    // Note 127 times seven at 44.1 kHz moves almost two cycles a sample.
    advance (phase, phaseFromCycles (1.875));
    EXPECT_DOUBLE_EQ (cyclesOf (phase), 0.125);
    EXPECT_EQ (phaseFromCycles (3.0), 0u);
    EXPECT_EQ (phaseFromCycles (1.0 - 1.0e-12), 0u) << "a hair below a whole cycle rounds to the wrap";

    // Rounded to the nearest phase unit, not truncated: a minute of a held
    // note then drifts by less than a thousandth of a cycle.
    for (double exact : { 440.0 / 48000.0, 27.5 / 44100.0, 7.0 * 12543.85 / 44100.0, 0.3 / 96000.0 })
    {
        const double error = std::abs (cyclesOf (phaseFromCycles (exact)) - (exact - std::floor (exact)));
        EXPECT_LE (error * kPhaseUnitsPerCycle, 0.5) << exact << " cycles";
        EXPECT_LE (error * 48000.0 * 60.0, 1.0e-3) << exact << " cycles";
    }
    EXPECT_EQ (Lanes::toCycles (phaseFromCycles (0.3)), 0.3f);
}

//==============================================================================
/** Steady-state amplitude of the filter's answer to a unit sine. */
float sineGain (TptLowPass& filter, float cutoff, float frequency, float sampleRate)
{
    TptLowPass::State state;
    const auto& c = filter.coefficientsFor (cutoff);
    float peakOut = 0.0f;
    const int length = (int) sampleRate;
    for (int i = 0; i < length; ++i)
    {
        const float y = state.process (std::sin (6.2831853f * frequency * (float) i / sampleRate), c);
        if (i > length / 2)
            peakOut = std::max (peakOut, std::abs (y));
    }
    return peakOut;
}

TEST (TptLowPass, PassesTheBassAndFallsFortyDecibelsADecadeAboveTheCutoff)
{
    TptLowPass filter;
    filter.setup (48000.0f, 0.7071f);
    EXPECT_NEAR (sineGain (filter, 1000.0f, 50.0f, 48000.0f), 1.0f, 0.01f);
    // A decade above the cut-off a two-pole low-pass is about 40 dB down.
    const float decadeUp = sineGain (filter, 1000.0f, 10000.0f, 48000.0f);
    EXPECT_LT (decadeUp, 0.012f);
    EXPECT_GT (decadeUp, 0.005f);

    TptLowPass::State state;
    float y = 0.0f;
    for (int i = 0; i < 4800; ++i)
        y = state.process (1.0f, filter.coefficientsFor (1000.0f));
    EXPECT_NEAR (y, 1.0f, 1.0e-5f);
}

TEST (TptLowPass, ResonanceBelowOneHalfIsHeldAtOneHalf)
{
    TptLowPass low, half, higher;
    low.setup (44100.0f, 0.2f);
    half.setup (44100.0f, 0.5f);
    higher.setup (44100.0f, 0.92f);

    EXPECT_EQ (low.coefficientsFor (1200.0f).a1, half.coefficientsFor (1200.0f).a1);
    EXPECT_NE (higher.coefficientsFor (1200.0f).a1, half.coefficientsFor (1200.0f).a1);
    // Higher Q rings at the cut-off.
    EXPECT_GT (sineGain (higher, 1200.0f, 1200.0f, 44100.0f), 0.9f);
    EXPECT_LT (sineGain (half, 1200.0f, 1200.0f, 44100.0f), 0.55f);
}

TEST (TptLowPass, CutoffIsHeldBetween80HzAnd042TimesTheSampleRate)
{
    struct Case
    {
        float sampleRate, asked, heldAt;
    };
    for (const auto& c : { Case { 44100.0f, 10.0f, 80.0f }, Case { 44100.0f, -300.0f, 80.0f },
                           Case { 44100.0f, 25000.0f, 0.42f * 44100.0f }, Case { 48000.0f, 1.0e6f, 0.42f * 48000.0f } })
    {
        TptLowPass clamped, reference;
        clamped.setup (c.sampleRate, 0.8f);
        reference.setup (c.sampleRate, 0.8f);
        const auto got = clamped.coefficientsFor (c.asked);
        const auto expected = reference.coefficientsFor (c.heldAt);
        EXPECT_EQ (got.a1, expected.a1) << c.asked << " Hz at " << c.sampleRate;
        EXPECT_EQ (got.a3, expected.a3) << c.asked << " Hz at " << c.sampleRate;
    }
}

// Near its last exact coefficients the filter follows their tangent line; a
// jump must get exact ones at once, or a sweep would lag or freeze.
TEST (TptLowPass, MovingCutoffAlwaysGetsFreshCoefficients)
{
    TptLowPass moving;
    moving.setup (48000.0f, 0.74f);

    for (float cutoff : { 900.0f, 900.0f, 2500.0f, 900.0f, 79.0f, 80.0f, 30000.0f, 2500.0f })
    {
        TptLowPass fresh;
        fresh.setup (48000.0f, 0.74f);
        const auto expected = fresh.coefficientsFor (cutoff);
        const auto got = moving.coefficientsFor (cutoff);
        EXPECT_EQ (got.a1, expected.a1) << cutoff;
        EXPECT_EQ (got.a2, expected.a2) << cutoff;
        EXPECT_EQ (got.a3, expected.a3) << cutoff;
    }
}
} // namespace

namespace
{
// Cut-off sweeps as the envelopes and LFOs move them, slow and fast, up and
// down, over the whole range: the tangent-line coefficients stay within a
// few float ulps of the exact ones (in double precision), as coefficients
// worked out in float every sample do (their tan alone is up to 2 ulps off).
TEST (TptLowPass, SweptCoefficientsStayWithinAFloatsResolutionOfTheExactOnes)
{
    struct Sweep
    {
        float sampleRate, q, from, to;
        int samples;
    };
    for (const auto& sweep : { Sweep { 48000.0f, 0.92f, 80.0f, 20000.0f, 48000 }, Sweep { 48000.0f, 0.45f, 6000.0f, 420.0f, 5760 },
                               Sweep { 44100.0f, 0.62f, 700.0f, 2400.0f, 441 }, Sweep { 96000.0f, 0.78f, 1200.0f, 1300.0f, 96000 } })
    {
        TptLowPass filter;
        filter.setup (sweep.sampleRate, sweep.q);
        const double k = 1.0 / std::max (0.5, (double) sweep.q);
        double worst = 0.0;

        for (int i = 0; i <= sweep.samples; ++i)
        {
            const float cutoff = sweep.from + (sweep.to - sweep.from) * (float) i / (float) sweep.samples;
            const auto& c = filter.coefficientsFor (cutoff);

            const double fc = std::min ((double) cutoff, 0.42 * sweep.sampleRate);
            const double g = std::tan (3.141592653589793 * fc / sweep.sampleRate);
            const double a1 = 1.0 / (1.0 + g * (g + k));
            worst = std::max ({ worst, std::abs (c.a1 - a1), std::abs (c.a2 - g * a1), std::abs (c.a3 - g * g * a1) });
        }
        std::cout << "[ filter   ] " << sweep.from << " -> " << sweep.to << " Hz in " << sweep.samples
                  << " samples: worst coefficient error " << worst << "\n";
        EXPECT_LT (worst, 3.0e-7) << sweep.from << " -> " << sweep.to << " Hz at " << sweep.sampleRate;
    }
}
} // namespace
