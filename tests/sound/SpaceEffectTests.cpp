#include "sound/CrossFedEcho.h"
#include "sound/SpaceEffect.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Korvu;

namespace
{
juce::AudioBuffer<float> silence (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear();
    return buffer;
}

/** A short burst of pseudo-random signal at the start, silence after. */
juce::AudioBuffer<float> burst (int channels, int samples, int burstLength = 64)
{
    auto buffer = silence (channels, samples);
    juce::Random random (42);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < burstLength; ++i)
            buffer.setSample (channel, i, random.nextFloat() - 0.5f);
    return buffer;
}

int firstNonZeroFrom (const juce::AudioBuffer<float>& buffer, int channel, int from)
{
    for (int i = from; i < buffer.getNumSamples(); ++i)
        if (buffer.getSample (channel, i) != 0.0f)
            return i;
    return -1;
}

bool sameChannel (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b, int channelB)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        if (a.getSample (channelA, i) != b.getSample (channelB, i))
            return false;
    return true;
}

//==============================================================================
TEST (CrossFedEcho, LinesHoldOnePointTwoSecondsAndDelaysAre031And042Seconds)
{
    struct Case
    {
        double sampleRate;
        int length, left, right;
    };
    const Case cases[] { { 44100.0, 52921, 13671, 18522 },
                         { 0.0, 52921, 13671, 18522 },
                         { -48000.0, 52921, 13671, 18522 },
                         { 48000.0, 57601, 14880, 20160 },
                         { 1.0, 2, 1, 1 } };  // delays held at one sample

    for (const auto& c : cases)
    {
        CrossFedEcho echo;
        echo.prepare (c.sampleRate);
        EXPECT_EQ (echo.getLineLength(), c.length) << c.sampleRate;
        EXPECT_EQ (echo.getLeftDelay(), c.left) << c.sampleRate;
        EXPECT_EQ (echo.getRightDelay(), c.right) << c.sampleRate;
    }

    SpaceEffect space;
    space.prepare (0.0);
    EXPECT_EQ (space.getEcho().getLineLength(), 52921);
    EXPECT_EQ (space.getEcho().getLeftDelay(), 13671);
    EXPECT_EQ (space.getEcho().getRightDelay(), 18522);
}

TEST (CrossFedEcho, StaysOutOfTheWayUntilPrepared)
{
    CrossFedEcho echo;
    auto buffer = burst (2, 40000);
    const auto original = buffer;
    echo.process (buffer, 1.0f);
    EXPECT_TRUE (sameChannel (buffer, 0, original, 0));
    EXPECT_TRUE (sameChannel (buffer, 1, original, 1));
}

// Each line is fed by the other's output, so a sound on one side repeats
// there first and then crosses to the other side one delay later.
TEST (CrossFedEcho, RepeatsStartOnTheSoundsSideThenCrossOver)
{
    CrossFedEcho probe;
    probe.prepare (44100.0);
    const int left = probe.getLeftDelay(), right = probe.getRightDelay();

    for (int side : { 0, 1 })
    {
        CrossFedEcho echo;
        echo.prepare (44100.0);
        auto buffer = silence (2, left + right + 100);
        buffer.setSample (side, 0, 1.0f);
        echo.process (buffer, 0.5f);

        const int ownDelay = side == 0 ? left : right;
        EXPECT_EQ (firstNonZeroFrom (buffer, side, 1), ownDelay) << "side " << side;
        EXPECT_EQ (firstNonZeroFrom (buffer, 1 - side, 0), left + right) << "side " << side;
        EXPECT_GT (buffer.getSample (side, ownDelay), 0.0f);
        EXPECT_LT (buffer.getSample (side, ownDelay), 1.0f);
    }
}

// With one channel the input feeds both lines and only the left side comes
// back: exactly the left channel of a stereo echo given the same signal twice.
TEST (CrossFedEcho, MonoFeedsChannelZeroIntoBothLinesAndHearsTheLeftSide)
{
    const int length = 80000;

    CrossFedEcho monoEcho, stereoEcho, leftOnlyEcho;
    for (auto* echo : { &monoEcho, &stereoEcho, &leftOnlyEcho })
        echo->prepare (44100.0);

    auto mono = burst (1, length);
    auto stereo = burst (2, length);
    stereo.copyFrom (1, 0, stereo, 0, 0, length);
    auto leftOnly = stereo;
    leftOnly.clear (1, 0, length);

    monoEcho.process (mono, 0.7f);
    stereoEcho.process (stereo, 0.7f);
    leftOnlyEcho.process (leftOnly, 0.7f);

    EXPECT_TRUE (sameChannel (mono, 0, stereo, 0));
    EXPECT_FALSE (sameChannel (mono, 0, leftOnly, 0)) << "the right line must be fed too";
}

// At 0.01 and below the lines are neither read nor written: the dry signal
// passes alone, and the echoes resume where they were once the amount rises.
TEST (CrossFedEcho, LowAmountPausesTheLinesWithoutLosingThem)
{
    CrossFedEcho echo;
    echo.prepare (44100.0);
    const int left = echo.getLeftDelay();

    auto start = silence (2, 100);
    start.setSample (0, 0, 1.0f);
    echo.process (start, 0.5f);

    auto paused = burst (2, 20000);
    const auto dry = paused;
    echo.process (paused, 0.01f);
    EXPECT_TRUE (sameChannel (paused, 0, dry, 0));
    EXPECT_TRUE (sameChannel (paused, 1, dry, 1));

    auto resumed = silence (2, left);
    echo.process (resumed, 0.5f);
    EXPECT_EQ (firstNonZeroFrom (resumed, 0, 0), left - 100);
}

//==============================================================================
TEST (SpaceEffect, AmountIsClampedAndChangesOfAThousandthOrLessAreIgnored)
{
    struct Step
    {
        float set, stored;
    };
    const Step steps[] { { -0.3f, 0.0f },  { 7.0f, 1.0f },     { 0.5f, 0.5f },    { 0.5005f, 0.5f },
                         { 0.502f, 0.502f }, { 0.5015f, 0.502f }, { 0.4995f, 0.4995f } };

    SpaceEffect space;
    space.prepare (44100.0);
    auto block = silence (2, 64);

    for (const auto& step : steps)
    {
        space.setSpaceAmount (step.set);
        EXPECT_EQ (space.getSpaceAmount(), step.stored) << "after setting " << step.set;

        space.process (block);
        EXPECT_EQ (space.getReverbParameters().roomSize, SpaceEffect::makeReverbParameters (step.stored).roomSize)
            << "after setting " << step.set;
    }
}

TEST (SpaceEffect, ReverbGrowsLargerBrighterWetterAndWiderWithTheAmount)
{
    struct Case
    {
        float amount, roomSize, damping, wet, dry, width;
    };
    const Case cases[] { { 0.0f, 0.38f, 0.55f, 0.0f, 1.0f, 0.75f },
                         { 0.5f, 0.65f, 0.475f, 0.22f, 0.92f, 0.875f },
                         { 1.0f, 0.92f, 0.40f, 0.44f, 0.84f, 1.0f } };

    for (const auto& c : cases)
    {
        SpaceEffect space;
        space.setSpaceAmount (c.amount);
        space.prepare (48000.0);
        auto block = silence (2, 32);
        space.process (block);

        const auto& p = space.getReverbParameters();
        EXPECT_NEAR (p.roomSize, c.roomSize, 1.0e-6f) << c.amount;
        EXPECT_NEAR (p.damping, c.damping, 1.0e-6f) << c.amount;
        EXPECT_NEAR (p.wetLevel, c.wet, 1.0e-6f) << c.amount;
        EXPECT_NEAR (p.dryLevel, c.dry, 1.0e-6f) << c.amount;
        EXPECT_NEAR (p.width, c.width, 1.0e-6f) << c.amount;
        EXPECT_EQ (p.freezeMode, 0.0f) << c.amount;
    }
}

// The message thread only stores the amount; the reverb is touched on the
// audio thread when the next block starts, never while it is processing.
TEST (SpaceEffect, NewAmountReachesTheReverbAtTheStartOfTheNextBlock)
{
    SpaceEffect space;
    space.setSpaceAmount (0.5f);
    space.prepare (44100.0);
    EXPECT_FLOAT_EQ (space.getReverbParameters().roomSize, 0.65f);

    space.setSpaceAmount (1.0f);
    EXPECT_FLOAT_EQ (space.getReverbParameters().roomSize, 0.65f);

    auto block = silence (2, 16);
    space.process (block);
    EXPECT_FLOAT_EQ (space.getReverbParameters().roomSize, 0.92f);
}

TEST (SpaceEffect, AtAmountZeroNothingButTheDrySignalComesOut)
{
    SpaceEffect space;
    space.setSpaceAmount (0.0f);
    space.prepare (44100.0);
    auto settle = silence (2, 4410);  // past the reverb's 10 ms gain ramp
    space.process (settle);

    auto impulse = silence (2, 44100);
    impulse.setSample (0, 0, 0.5f);
    impulse.setSample (1, 0, 0.5f);
    space.process (impulse);

    EXPECT_NE (impulse.getSample (0, 0), 0.0f);
    EXPECT_EQ (firstNonZeroFrom (impulse, 0, 1), -1);
    EXPECT_EQ (firstNonZeroFrom (impulse, 1, 1), -1);
}

// Mono and stereo buffers get echo and reverb; a wider buffer gets the echo
// on its first two channels and no reverb, and its other channels stay put.
TEST (SpaceEffect, ReverbRunsOnMonoAndStereoAndWiderBuffersGetOnlyTheEcho)
{
    const int length = 12000;  // shorter than the first echo
    for (int channels : { 1, 2 })
    {
        SpaceEffect space;
        space.prepare (44100.0);
        auto buffer = burst (channels, length);
        space.process (buffer);
        for (int channel = 0; channel < channels; ++channel)
            EXPECT_GT (buffer.getMagnitude (channel, 1000, length - 1000), 1.0e-4f)
                << channels << " channel(s): a reverb tail before any echo";
    }

    SpaceEffect space;
    CrossFedEcho echoAlone;
    space.prepare (44100.0);
    echoAlone.prepare (44100.0);
    auto wide = burst (3, 40000);
    auto expected = wide;
    space.process (wide);
    echoAlone.process (expected, space.getSpaceAmount());

    for (int channel = 0; channel < 3; ++channel)
        EXPECT_TRUE (sameChannel (wide, channel, expected, channel)) << "channel " << channel;
}

TEST (SpaceEffect, ResetSilencesEchoAndReverbTails)
{
    SpaceEffect space;
    space.prepare (44100.0);
    auto sound = burst (2, 2000, 2000);
    space.process (sound);

    space.reset();
    auto after = silence (2, 30000);
    space.process (after);
    EXPECT_EQ (after.getMagnitude (0, 30000), 0.0f);
    EXPECT_EQ (after.getMagnitude (1, 30000), 0.0f);
}
} // namespace

namespace
{
// The synth's output stage holds its peak at 0.92; the space effect must not
// lift the dry sound past that, whatever the amount.
TEST (SpaceEffect, DrySoundPassesAtItsOwnLevel)
{
    for (float amount : { 0.0f, 0.5f, 1.0f })
    {
        SpaceEffect space;
        space.setSpaceAmount (amount);
        space.prepare (48000.0);
        auto settle = juce::AudioBuffer<float> (2, 4800);
        settle.clear();
        space.process (settle);

        juce::AudioBuffer<float> tone (2, 4800);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            for (int channel = 0; channel < 2; ++channel)
                tone.setSample (channel, i, 0.9f * std::sin (0.05f * (float) i));
        space.process (tone);

        // The first samples are dry only: the reverb's own output starts later.
        EXPECT_NEAR (tone.getSample (0, 31) / (0.9f * std::sin (0.05f * 31.0f)), 1.0f - 0.16f * amount, 0.02f) << amount;
        EXPECT_LT (tone.getMagnitude (0, 4800), 1.5f) << amount;
    }
}
} // namespace
