#include "sound/SpaceEffect.h"

#include <cmath>

namespace Korvu
{

SpaceEffect::SpaceEffect()
{
    reverb.setEnabled (true);
}

juce::Reverb::Parameters SpaceEffect::makeReverbParameters (float a) noexcept
{
    juce::Reverb::Parameters parameters;
    parameters.roomSize = 0.38f + 0.54f * a;
    parameters.damping = 0.55f - 0.15f * a;
    parameters.wetLevel = 0.44f * a;
    parameters.dryLevel = 1.0f - 0.16f * a;
    parameters.width = 0.75f + 0.25f * a;
    parameters.freezeMode = 0.0f;
    return parameters;
}

void SpaceEffect::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    reverb.prepare ({ sampleRate, 512, 2 });  // the reverb reads only the sample rate
    echo.prepare (sampleRate);

    parametersPending.store (false);
    sendParameters (amount.load());
    reverb.reset();
}

void SpaceEffect::setSpaceAmount (float newAmount)
{
    const float clamped = juce::jlimit (0.0f, 1.0f, newAmount);

    if (std::abs (clamped - amount.load()) > 0.001f)
    {
        amount.store (clamped);
        parametersPending.store (true);
    }
}

void SpaceEffect::updateParameters()
{
    parametersPending.store (true);
}

void SpaceEffect::reset()
{
    reverb.reset();
    echo.reset();
}

void SpaceEffect::sendParameters (float currentAmount) noexcept
{
    reverb.setParameters (makeReverbParameters (currentAmount));
}

void SpaceEffect::process (juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() < 1 || buffer.getNumSamples() < 1)
        return;

    // The flag is cleared before the amount is read, so an amount stored in
    // between is either picked up now or flagged again for the next block.
    const bool pending = parametersPending.exchange (false);
    const float a = amount.load();

    if (pending)
        sendParameters (a);

    echo.process (buffer, a);

    if (buffer.getNumChannels() <= 2)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        reverb.process (juce::dsp::ProcessContextReplacing<float> (block));

        // The framework's reverb doubles its dry path (and triples the wet),
        // which would push the synth's 0.92 ceiling far past full scale;
        // halving afterwards lets the dry sound through at its own level.
        block.multiplyBy (kReverbMakeupGain);
    }
}

} // namespace Korvu
