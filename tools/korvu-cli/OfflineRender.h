#pragma once

#include "playback/PreviewPlayback.h"

namespace KorvuCli
{

/** One pass of the phrase plus 2.5 s of tail, played as the plug-in plays it at the
    given rate on its own clock (no host, no loop). */
juce::AudioBuffer<float> renderPhraseOffline (const Korvu::KorvuDocument& document, Korvu::PreviewPlayback& playback,
                                              double sampleRate);

/** Writes a 24-bit WAV; false when the file could not be written. */
bool writeWav (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& target);

} // namespace KorvuCli
