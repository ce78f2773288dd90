#pragma once

#include "sound/NoiseGenerator.h"
#include "sound/OscillatorShapes.h"
#include "sound/SimdLanes.h"
#include "sound/TptLowPass.h"

#include <juce_core/juce_core.h>

#include <array>
#include <type_traits>

namespace Korvu
{

/** One voice's (or vector lanes') output for one sample, before the envelope and velocity. */
template <typename F>
struct BasicStereoFrame
{
    F left = 0.0f;
    F right = 0.0f;
};

/** What a preset recipe reads and moves while a note sounds: the values
    fixed when the note starts and the running oscillator, LFO, transient,
    filter and noise states. On one voice (Lanes::OneLane) or on four or
    eight voices in vector lanes (Lanes::FourLanes, Lanes::EightLanes). */
template <typename LaneTypes>
struct BasicVoiceState
{
    using Float = typename LaneTypes::Float;
    using Double = typename LaneTypes::Double;
    using UInt = typename LaneTypes::UInt;
    using Mask = typename LaneTypes::Mask;
    using Frame = BasicStereoFrame<Float>;
    static constexpr int kLanes = LaneTypes::kSize;

    // Fixed for the note.
    Float note = -1.0f;
    Double frequency = 440.0;
    Double sampleRate = 44100.0;
    Float secondsPerSample = 1.0f / 44100.0f;
    Float velocity = 0.15f;
    Float panLeft = 0.0f;
    Float panRight = 0.0f;
    Float baseCutoff = 1000.0f;
    UInt lfoAIncrement = 0u;
    UInt lfoBIncrement = 0u;
    // The oscillators' increments at the note's frequency (OscillatorShapes'
    // phase units), and the same in cycles, the base a vibrato bends and a PolyBLEP's dt.
    std::array<UInt, 4> increment {};
    std::array<Float, 4> cyclesPerSample {};

    // Running.
    std::array<UInt, 4> phase {};
    UInt lfoA = 0u;
    UInt lfoB = 0u;
    Float lfoAValue = 0.0f;  // the LFOs' last output (see VoiceRenderLoop::LfoSegment)
    Float lfoBValue = 0.0f;
    UInt elapsedSamples = 0u;
    Float d1 = 1.0f;  // fast transient decay
    Float d2 = 1.0f;  // slow transient decay
    Float smoothedNoise = 0.0f;
    BasicTptLowPass<Float> filter;
    typename BasicTptLowPass<Float>::State left, right;

    /** Each lane's noise generator (also the source of the random start
        phases), and the lanes that draw from it this sample: a lane whose
        note has ended draws no more, so its next note starts where the
        voice alone would. */
    std::conditional_t<kLanes == 1, NoiseGenerator, std::conditional_t<kLanes == 4, NoiseGenerator4, NoiseGenerator8>> noise {};
    Mask drawingNoise {};

    /** Sets the oscillator increments as multiples of the note frequency. */
    void setFrequencyRatios (double r1, double r2, double r3, double r4) noexcept
    {
        const double ratios[] { r1, r2, r3, r4 };
        for (size_t i = 0; i < 4; ++i)
        {
            const double cycles = ratios[i] * frequency / sampleRate;
            increment[i] = OscillatorShapes::phaseFromCycles (cycles);
            cyclesPerSample[i] = (float) cycles;
        }
    }

    /** Oscillator i's increment bent by a relative amount (a vibrato): the
        phase step, and the same in cycles for a PolyBLEP. The bend is added
        in whole phase units, so the note's own increment stays exact. */
    struct BentIncrement
    {
        UInt step;
        Float cycles;
    };

    KORVU_ALWAYS_INLINE BentIncrement bentIncrement (size_t i, Float bend) const noexcept
    {
        const Float bendInPhaseUnits = bend * (float) OscillatorShapes::kPhaseUnitsPerCycle;
        return { increment[i] + Lanes::roundToUInt (cyclesPerSample[i] * bendInPhaseUnits),
                 cyclesPerSample[i] + cyclesPerSample[i] * bend };
    }

    /** White noise in [-1, 1): one draw from each drawing lane's generator. */
    KORVU_ALWAYS_INLINE Float nextNoise() noexcept { return noise.nextSigned (drawingNoise); }

    /** Visits each lane field of a and b in pairs (the noise generators
        apart, which move whole), to move one voice's state into a lane of a
        four-lane state and back. */
    template <typename A, typename B, typename Visit>
    static void forEachField (A& a, B& b, Visit&& visit)
    {
        visit (a.note, b.note);
        visit (a.frequency, b.frequency);
        visit (a.sampleRate, b.sampleRate);
        visit (a.secondsPerSample, b.secondsPerSample);
        visit (a.velocity, b.velocity);
        visit (a.panLeft, b.panLeft);
        visit (a.panRight, b.panRight);
        visit (a.baseCutoff, b.baseCutoff);
        visit (a.lfoAIncrement, b.lfoAIncrement);
        visit (a.lfoBIncrement, b.lfoBIncrement);
        for (size_t i = 0; i < 4; ++i)
        {
            visit (a.increment[i], b.increment[i]);
            visit (a.cyclesPerSample[i], b.cyclesPerSample[i]);
            visit (a.phase[i], b.phase[i]);
        }
        visit (a.lfoA, b.lfoA);
        visit (a.lfoB, b.lfoB);
        visit (a.lfoAValue, b.lfoAValue);
        visit (a.lfoBValue, b.lfoBValue);
        visit (a.elapsedSamples, b.elapsedSamples);
        visit (a.d1, b.d1);
        visit (a.d2, b.d2);
        visit (a.smoothedNoise, b.smoothedNoise);
        visit (a.filter.sr, b.filter.sr);
        visit (a.filter.maxCutoff, b.filter.maxCutoff);
        visit (a.filter.k, b.filter.k);
        visit (a.filter.maxDrift, b.filter.maxDrift);
        visit (a.filter.centre, b.filter.centre);
        visit (a.filter.centreCoefficients.a1, b.filter.centreCoefficients.a1);
        visit (a.filter.centreCoefficients.a2, b.filter.centreCoefficients.a2);
        visit (a.filter.centreCoefficients.a3, b.filter.centreCoefficients.a3);
        visit (a.filter.slopes.a1, b.filter.slopes.a1);
        visit (a.filter.slopes.a2, b.filter.slopes.a2);
        visit (a.filter.slopes.a3, b.filter.slopes.a3);
        visit (a.left.s1, b.left.s1);
        visit (a.left.s2, b.left.s2);
        visit (a.right.s1, b.right.s1);
        visit (a.right.s2, b.right.s2);
    }
};

using StereoFrame = BasicStereoFrame<float>;
using VoiceState = BasicVoiceState<Lanes::OneLane>;

} // namespace Korvu
