/*
 * Adds a delayed, darkened copy of the signal to each side. For each sample, process filters what
 * both lines hold at their read positions, writes the input plus the opposite side's filtered read
 * back into each line, and mixes the same reads into the output. The write index and filter states
 * carry over between blocks, so consecutive calls form one continuous echo.
 */
#include "sound/CrossFedEcho.h"

#include <algorithm>
#include <cmath>

namespace Korvu
{

void CrossFedEcho::prepare (double sampleRate)
{
    const double sr = sampleRate > 0.0 ? sampleRate : 44100.0;
    const int longest = (int) std::floor (1.2 * sr);

    // The extra sample keeps even the longest delay off the slot being written.
    leftLine.assign ((size_t) longest + 1, 0.0f);
    rightLine.assign ((size_t) longest + 1, 0.0f);
    leftDelay = juce::jlimit (1, longest, (int) std::floor (0.31 * sr));
    rightDelay = juce::jlimit (1, longest, (int) std::floor (0.42 * sr));
    reset();
}

void CrossFedEcho::reset() noexcept
{
    std::fill (leftLine.begin(), leftLine.end(), 0.0f);
    std::fill (rightLine.begin(), rightLine.end(), 0.0f);
    leftLowPass = 0.0f;
    rightLowPass = 0.0f;
    writeIndex = 0;
}

void CrossFedEcho::process (juce::AudioBuffer<float>& buffer, float amount) noexcept
{
    const int numSamples = buffer.getNumSamples();

    if (leftLine.empty() || amount <= 0.01f || buffer.getNumChannels() < 1 || numSamples <= 0)
        return;

    const bool stereo = buffer.getNumChannels() > 1;
    float* const outL = buffer.getWritePointer (0);
    float* const outR = stereo ? buffer.getWritePointer (1) : nullptr;
    const float* const inR = stereo ? outR : outL;

    // An amount of 1 gives 0.46, and the repeats die away because the loop gain stays below 1 for
    // amounts under 3.25.
    const float feedback = 0.22f + 0.24f * amount;
    const float wet = 0.22f * amount;
    const int length = (int) leftLine.size();
    float* const lineL = leftLine.data();
    float* const lineR = rightLine.data();
    // A delay never exceeds length - 1, so the read positions just trail the write index.
    int readL = (writeIndex + length - leftDelay) % length;
    // Adding length first keeps the dividend from going negative, which % would carry into the
    // index.
    int readR = (writeIndex + length - rightDelay) % length;
    int write = writeIndex;
    float lpL = leftLowPass, lpR = rightLowPass;

    for (int i = 0; i < numSamples; ++i)
    {
        // Read both inputs before channel 0 is overwritten: in mono they are the same sample.
        const float inputL = outL[i];
        const float inputR = inR[i];

        lpL += 0.35f * (lineL[readL] - lpL);
        lpR += 0.35f * (lineR[readR] - lpR);
        // A click on the left is heard left after 0.31 s, right after 0.73 s and left again after
        // 1.04 s.
        lineL[write] = inputL + feedback * lpR;
        lineR[write] = inputR + feedback * lpL;

        outL[i] = inputL + wet * lpL;
        if (stereo)
            outR[i] = inputR + wet * lpR;

        if (++write == length)
            write = 0;
        if (++readL == length)
            readL = 0;
        if (++readR == length)
            readR = 0;
    }

    writeIndex = write;
    leftLowPass = lpL;
    rightLowPass = lpR;
}

} // namespace Korvu
