#pragma once

#include "sound/PreviewSynth.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Korvu::SoundTest
{

struct TimedMessage
{
    double seconds;
    juce::MidiMessage message;
};

/** Seventy notes over three and a half seconds on several pitches and
    velocities, ons and offs at odd times: at first so dense that voices are
    stolen, later sparse enough that voices end on their own, mid-block,
    beside others still sounding, and are used again. A preset change at
    1.4 s (fading notes of the old preset share the block with new notes of
    the next one). */
inline std::vector<TimedMessage> densePerformance()
{
    std::vector<TimedMessage> messages;
    juce::Random random (20240611);
    for (int n = 0; n < 70; ++n)
    {
        const double on = n < 30 ? 0.0007 + 0.03 * n + 0.01 * random.nextDouble()
                                 : 0.9 + 0.065 * (n - 30) + 0.02 * random.nextDouble();
        const int note = 30 + random.nextInt (64);
        const auto velocity = (juce::uint8) (10 + random.nextInt (118));
        messages.push_back ({ on, juce::MidiMessage::noteOn (1, note, velocity) });
        if (n % 5 != 4)
            messages.push_back ({ on + 0.05 + 0.6 * random.nextDouble(), juce::MidiMessage::noteOff (1, note) });
    }
    return messages;
}

struct Render
{
    juce::AudioBuffer<float> audio;
    int activeVoicesAtEnd = 0;
};

inline Render renderPerformance (int preset, int changedPreset, VoiceRendering rendering, double sampleRate, int channels)
{
    PreviewSynth synth;
    synth.prepare (sampleRate, 512);
    synth.setVoiceRendering (rendering);
    synth.setPreset ((InstrumentPreset) preset);
    synth.setVoiceRandomSeeds (77);

    const auto messages = densePerformance();
    juce::AudioBuffer<float> audio (channels, (int) (4.5 * sampleRate));
    audio.clear();

    // Irregular host blocks: the voices' state crosses block and group boundaries.
    const int blockSizes[] { 512, 100, 333, 1, 64, 1024 };
    int block = 0;
    for (int start = 0; start < audio.getNumSamples();)
    {
        const int count = juce::jmin (blockSizes[block++ % 6], audio.getNumSamples() - start);
        if (start <= (int) (1.4 * sampleRate) && (int) (1.4 * sampleRate) < start + count)
            synth.setPreset ((InstrumentPreset) changedPreset);

        juce::MidiBuffer midi;
        for (const auto& m : messages)
        {
            const int position = (int) (m.seconds * sampleRate);
            if (position >= start && position < start + count)
                midi.addEvent (m.message, position);  // the synthesiser reads positions in buffer samples
        }
        synth.renderNextBlock (audio, midi, start, count);
        start += count;
    }
    return { std::move (audio), synth.getNumActiveVoices() };
}

inline double peakDifferenceDb (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    double worst = 0.0;
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs ((double) a.getSample (channel, i) - (double) b.getSample (channel, i)));
    return worst > 0.0 ? 20.0 * std::log10 (worst) : -std::numeric_limits<double>::infinity();
}

} // namespace Korvu::SoundTest
