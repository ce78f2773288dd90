#pragma once

#include "sound/CrossFedEcho.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>

namespace Korvu
{

/**
    The room around the preview synthesiser: one amount in [0, 1] drives a
    cross-fed stereo echo followed by the framework's reverb.

    Threads: setSpaceAmount and updateParameters may be called on the
    message thread while process runs on the audio thread. They only store
    the amount (an atomic) and raise a flag; process picks both up at the
    start of its next block and sends the reverb its new parameters there,
    so the reverb itself is only ever touched by one thread at a time.
*/
class SpaceEffect
{
public:
    /** Undoes the framework reverb's fixed doubling of the dry signal. */
    static constexpr float kReverbMakeupGain = 0.5f;

    SpaceEffect();

    /** Sizes the echo, prepares the reverb for the current amount and clears everything.
        A sample rate of 0 or below is taken as 44.1 kHz. */
    void prepare (double sampleRate);

    /** Clamps to [0, 1]; a change of 0.001 or less is ignored. */
    void setSpaceAmount (float amount);
    float getSpaceAmount() const noexcept { return amount.load(); }

    /** Asks for the reverb parameters of the current amount to be sent again at the next block. */
    void updateParameters();

    /** Clears the reverb, the echo lines and their states. */
    void reset();

    /** Echo, then reverb, in place over the whole buffer. The reverb runs on mono
        and stereo buffers; wider buffers pass through it unchanged. */
    void process (juce::AudioBuffer<float>& buffer);

    /** The parameters last sent to the reverb. Read it where process is not running. */
    const juce::Reverb::Parameters& getReverbParameters() const noexcept { return reverb.getParameters(); }

    const CrossFedEcho& getEcho() const noexcept { return echo; }

    /** The reverb settings for an amount: a larger, brighter, wetter and wider room as it rises. */
    static juce::Reverb::Parameters makeReverbParameters (float amount) noexcept;

private:
    void sendParameters (float currentAmount) noexcept;

    std::atomic<float> amount { 0.35f };
    std::atomic<bool> parametersPending { false };
    double sampleRate = 44100.0;
    CrossFedEcho echo;
    juce::dsp::Reverb reverb;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpaceEffect)
};

} // namespace Korvu
