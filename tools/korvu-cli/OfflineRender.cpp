/*
 * Plays a phrase through the given playback block by block into one stereo buffer, and stores such
 * a buffer as a WAV file. The playback is prepared before the player starts and released after the
 * last block, so a caller that wants to play again must prepare it again.
 */
#include "OfflineRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace KorvuCli
{

juce::AudioBuffer<float> renderPhraseOffline (const Korvu::KorvuDocument& document, Korvu::PreviewPlayback& playback,
                                              double sampleRate)
{
    constexpr int blockSize = 512;
    auto& player = playback.getPlayer();
    player.setLooping (false);
    playback.prepare (sampleRate, blockSize);

    const auto& settings = document.settings();
    // Counts four beats to a bar: 8 bars at 120 BPM last 8 * 4 * 60 / 120 = 16 seconds.
    const double phraseSeconds = settings.getLengthBars() * 4.0 * 60.0 / settings.getBpm();
    const auto totalSamples = (int) std::ceil ((phraseSeconds + 2.5) * sampleRate);

    juce::AudioBuffer<float> audio (2, totalSamples);
    audio.clear();
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    player.setPlaying (true);
    for (int done = 0; done < totalSamples; done += blockSize)
    {
        // The last block is usually shorter: 18.5 seconds at 48000 Hz are 888000 samples, which
        // leaves 192 after 1734 full blocks.
        const int count = std::min (blockSize, totalSamples - done);
        // The final true keeps the memory already allocated when the block shrinks.
        block.setSize (2, count, false, false, true);
        midi.clear();
        playback.render (block, midi, {}, false);
        for (int channel = 0; channel < 2; ++channel)
            audio.copyFrom (channel, done, block, channel, 0, count);
    }
    playback.release();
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
    // On failure the stream still belongs to the unique_ptr, which closes it on return.
    if (writer == nullptr)
        return false;
    stream.release();  // the writer owns it now

    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

} // namespace KorvuCli
