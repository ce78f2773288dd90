#pragma once

#include "sound/TptLowPass.h"

#include <juce_core/juce_core.h>

#include <array>

namespace Korvu
{

/** One voice's output for one sample, before the envelope and velocity. */
struct StereoFrame
{
    float left = 0.0f;
    float right = 0.0f;
};

/** What a preset recipe reads and moves while a note sounds: the values
    fixed when the note starts and the running oscillator, LFO, transient,
    filter and noise states. */
struct VoiceState
{
    // Fixed for the note.
    int note = -1;
    double frequency = 440.0;
    double sampleRate = 44100.0;
    double secondsPerSample = 1.0 / 44100.0;
    float velocity = 0.15f;
    float panLeft = 0.0f;
    float panRight = 0.0f;
    float baseCutoff = 1000.0f;
    double lfoAIncrement = 0.0;
    double lfoBIncrement = 0.0;
    std::array<double, 4> increment {};  // of the oscillators whose rate does not move

    // Running.
    std::array<double, 4> phase {};
    double lfoA = 0.0;
    double lfoB = 0.0;
    double elapsedSeconds = 0.0;
    float d1 = 1.0f;  // fast transient decay
    float d2 = 1.0f;  // slow transient decay
    float smoothedNoise = 0.0f;
    TptLowPass filter;
    TptLowPass::State left, right;
    juce::Random random;

    /** Sets the fixed oscillator increments as multiples of the note frequency. */
    void setFrequencyRatios (double r1, double r2, double r3, double r4) noexcept
    {
        increment = { r1 * frequency / sampleRate, r2 * frequency / sampleRate,
                      r3 * frequency / sampleRate, r4 * frequency / sampleRate };
    }

    /** White noise in [-1, 1): one draw from the voice's own generator. */
    float nextNoise() noexcept { return 2.0f * random.nextFloat() - 1.0f; }
};

} // namespace Korvu
