#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace Korvu
{

/** The synthesiser's last stage on the first two channels: a DC tracker
    (one-pole high-pass at 32 Hz, since the driven recipes are asymmetric)
    and a tanh soft clip that keeps 24 stacked voices below 0.92. */
class OutputStage
{
public:
    void prepare (double sampleRate) noexcept;

    /** Runs over [startSample, startSample + numSamples) of channels 0 and 1; further channels stay as they are. */
    void process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

private:
    std::array<float, 2> dcState { 0.0f, 0.0f };
    float dcCoefficient = 0.004f;
};

} // namespace Korvu
