#include "OfflineRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace KorvuCli
{

juce::AudioBuffer<float> renderPhraseOffline (Korvu::KorvuAudioProcessor& processor, double sampleRate)
{
    constexpr int blockSize = 512;
    processor.getDocument().setSetting (Korvu::SettingId::hostSync, false);
    processor.setLooping (false);
    processor.prepareToPlay (sampleRate, blockSize);

    const double phraseSeconds = processor.getDocument().settings().getLengthBars() * 4.0 * 60.0 / processor.getDocument().settings().getBpm();
    const auto totalSamples = (int) std::ceil ((phraseSeconds + 2.5) * sampleRate);

    juce::AudioBuffer<float> audio (2, totalSamples);
    audio.clear();
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    processor.setPlaying (true);
    for (int done = 0; done < totalSamples; done += blockSize)
    {
        const int count = std::min (blockSize, totalSamples - done);
        block.setSize (2, count, false, false, true);
        midi.clear();
        processor.processBlock (block, midi);
        for (int channel = 0; channel < 2; ++channel)
            audio.copyFrom (channel, done, block, channel, 0, count);
    }
    processor.releaseResources();
    return audio;
}

bool writeWav (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& target)
{
    auto stream = std::make_unique<juce::FileOutputStream> (target);
    if (! stream->openedOk())
        return false;

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();  // the writer owns it now

    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

} // namespace KorvuCli
