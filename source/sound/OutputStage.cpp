/*
 * Subtracts a slowly following average from each sample, then soft-clips the remainder. prepare
 * fits the tracker to the sample rate and clears it; process carries it from block to block,
 * avoiding a jump at the seams.
 */
#include "sound/OutputStage.h"

#include "sound/VoiceMath.h"

#include <cmath>

namespace Korvu
{

void OutputStage::prepare (double sampleRate) noexcept
{
    // 201.06194 = 2 pi x 32 Hz.
    dcCoefficient = (float) (1.0 - std::exp (-201.06194 / sampleRate));
    dcState = { 0.0f, 0.0f };
}

void OutputStage::process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    if (buffer.getNumChannels() < 1 || numSamples <= 0)
        return;

    const int channels = juce::jmin (2, buffer.getNumChannels());
    const float c = dcCoefficient;

    for (int channel = 0; channel < channels; ++channel)
    {
        float* const samples = buffer.getWritePointer (channel, startSample);
        float dc = dcState[(size_t) channel];

        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];
            dc += c * (x - dc);
            // Quiet signals gain about 1.09 (0.92 x 1.18), while loud ones level off at 0.92.
            samples[i] = 0.92f * VoiceMath::tanh (1.18f * (x - dc));
        }

        dcState[(size_t) channel] = dc;
    }
}

} // namespace Korvu
