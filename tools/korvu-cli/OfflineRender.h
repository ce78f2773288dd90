#pragma once

#include "processor/PluginProcessor.h"

namespace KorvuCli
{

/** One pass of the phrase plus 2.5 s of tail, played through processBlock at the
    given rate with the processor's own clock (no host, no loop). */
juce::AudioBuffer<float> renderPhraseOffline (Korvu::KorvuAudioProcessor& processor, double sampleRate);

/** Writes a 24-bit WAV; false when the file could not be written. */
bool writeWav (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& target);

} // namespace KorvuCli
