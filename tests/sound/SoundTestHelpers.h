/*
 * Plays notes on a single voice and measures the audio that comes out. VoiceRig sets up preset,
 * sound, voice, rate and seed before a note starts; play begins a note, and render carries on from
 * wherever the voice then is. The free functions only read a finished buffer.
 */
#pragma once

#include "sound/BoutiqueVoice.h"
#include "sound/PreviewSound.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cmath>

namespace Korvu::SoundTest
{

/** One BoutiqueVoice inside a framework synthesiser of its own, so a test
    hears the raw voice (no output stage) and can pass any velocity. */
struct VoiceRig
{
    VoiceRig (int presetNumber, double sampleRate, juce::int64 seed = 1234)
    {
        preset.store (presetNumber);
        synth.addSound (new PreviewSound());
        voice = new BoutiqueVoice (preset);
        // The synthesiser owns the voice from here and deletes it; the member pointer only gives
        // access.
        synth.addVoice (voice);
        synth.setCurrentPlaybackSampleRate (sampleRate);
        voice->setRandomSeed (seed);
        rate = sampleRate;
    }

    /** Starts a note and renders it held for the given time. */
    juce::AudioBuffer<float> play (int note, float velocity, double seconds, int channels)
    {
        synth.noteOn (1, note, velocity);
        return render (seconds, channels);
    }

    juce::AudioBuffer<float> render (double seconds, int channels)
    {
        juce::AudioBuffer<float> buffer (channels, (int) (seconds * rate));
        // Voices add to what the buffer already holds, so it must start at zero.
        buffer.clear();
        // Blocks of 256, as a host would call.
        for (int start = 0; start < buffer.getNumSamples(); start += 256)
            synth.renderNextBlock (buffer, {}, start, juce::jmin (256, buffer.getNumSamples() - start));
        return buffer;
    }

    // Declared before synth, so it is destroyed after the voice that was built with it.
    std::atomic<int> preset;
    juce::Synthesiser synth;
    BoutiqueVoice* voice = nullptr;
    double rate = 44100.0;
};

// The end is exclusive, and a negative end means the end of the buffer.
inline float peak (const juce::AudioBuffer<float>& buffer, int start = 0, int end = -1)
{
    end = end < 0 ? buffer.getNumSamples() : end;
    float result = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        result = juce::jmax (result, buffer.getMagnitude (channel, start, end - start));
    return result;
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;
    return true;
}

// The end is exclusive and must lie above start, because their difference is the divisor.
inline double mean (const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
{
    double sum = 0.0;
    for (int i = start; i < end; ++i)
        sum += buffer.getSample (channel, i);
    return sum / (end - start);
}

/** Amplitude of one frequency in a Hann-windowed stretch of a channel (Goertzel). */
inline double toneAmplitude (const juce::AudioBuffer<float>& buffer, int channel, int start, int length,
                             double frequency, double sampleRate)
{
    const double w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    const double coefficient = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0, windowSum = 0.0;

    for (int i = 0; i < length; ++i)
    {
        // The window is 0 at both ends, and length must be at least 2 or the divisor is 0.
        const double window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (length - 1));
        windowSum += window;
        const double s0 = window * buffer.getSample (channel, start + i) + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }

    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // A sine of amplitude A leaves a magnitude near A * windowSum / 2, so this returns about A.
    // The clamp keeps a rounding error below zero out of the square root.
    return 2.0 * std::sqrt (juce::jmax (0.0, power)) / windowSum;
}

} // namespace Korvu::SoundTest
