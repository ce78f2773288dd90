#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace Korvu
{

/**
    A stereo echo whose two lines feed each other: what comes out of the
    left line is written into the right one and the other way round, so the
    repeats alternate between the sides and darken as they go (a one-pole
    low-pass on each read).

    The lines are allocated only in prepare; until then the echo passes
    audio through untouched.
*/
class CrossFedEcho
{
public:
    /** Sizes the lines for 1.2 s and sets the delays (0.31 s left, 0.42 s right).
        A sample rate of 0 or below is taken as 44.1 kHz. */
    void prepare (double sampleRate);

    /** Zeros the lines and the low-pass states and rewinds the write index. */
    void reset() noexcept;

    /** Adds the echo of channels 0 and 1 in place; a mono buffer feeds channel 0
        into both lines and gets back the left side. At an amount of 0.01 or
        below the lines are neither read nor written. */
    void process (juce::AudioBuffer<float>& buffer, float amount) noexcept;

    int getLineLength() const noexcept { return (int) leftLine.size(); }
    int getLeftDelay() const noexcept { return leftDelay; }
    int getRightDelay() const noexcept { return rightDelay; }

private:
    std::vector<float> leftLine, rightLine;
    int writeIndex = 0;
    int leftDelay = 13230;
    int rightDelay = 17640;
    float leftLowPass = 0.0f, rightLowPass = 0.0f;
};

} // namespace Korvu
