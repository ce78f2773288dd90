/*
 * Turns MIDI into audio in the caller's buffer with a fixed set of voices followed by an output
 * stage. prepare passes the sample rate to both and has to run before the first renderNextBlock. A
 * preset change reaches the audio side through an atomic flag that the next block consumes.
 */
#include "sound/PreviewSynth.h"

#include "sound/PresetTable.h"
#include "sound/PreviewSound.h"

namespace Korvu
{

PreviewSynth::PreviewSynth()
{
    // The synthesiser starts a voice only for a sound that accepts the note, so without this one
    // it would stay silent.
    synth.addSound (new PreviewSound());

    for (auto& voice : voices)
    {
        voice = new BoutiqueVoice (currentPreset);
        synth.addBoutiqueVoice (voice);
    }
}

const char* PreviewSynth::getPresetDisplayName (InstrumentPreset preset)
{
    return PresetTable::getDisplayName (preset);
}

void PreviewSynth::prepare (double sampleRate, int)
{
    const double sr = sampleRate > 0.0 ? sampleRate : 44100.0;
    synth.setCurrentPlaybackSampleRate (sr);

    // The synthesiser skips its voices when the rate has not changed; set them anyway.
    for (auto* voice : voices)
        voice->setCurrentPlaybackSampleRate (sr);

    outputStage.prepare (sr);
}

void PreviewSynth::setPreset (InstrumentPreset preset)
{
    // Choosing the current preset again raises no flag, so sounding notes carry on. The preset is
    // stored before the flag, so a block that sees the flag also sees the new preset.
    if (currentPreset.exchange ((int) preset) != (int) preset)
        presetChanged.store (true);
}

InstrumentPreset PreviewSynth::getPreset() const
{
    return (InstrumentPreset) currentPreset.load();
}

void PreviewSynth::renderNextBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int startSample,
                                    int numSamples)
{
    // Reading and clearing in one step keeps a change that arrives later for the next block.
    // Releasing before the render spares notes that start in this block.
    if (presetChanged.exchange (false))
        for (auto* voice : voices)
            if (voice->isVoiceActive())
                voice->releaseQuickly();

    synth.renderNextBlock (buffer, midi, startSample, numSamples);
    outputStage.process (buffer, startSample, numSamples);
}

void PreviewSynth::allNotesOff()
{
    for (int channel = 1; channel <= 16; ++channel)
        synth.allNotesOff (channel, false);
}

int PreviewSynth::getNumActiveVoices() const
{
    int active = 0;

    for (const auto* voice : voices)
        if (voice->isVoiceActive())
            ++active;

    return active;
}

void PreviewSynth::setVoiceRandomSeeds (juce::int64 seed)
{
    // Seed 100 gives the voices 100 to 123, all different.
    for (size_t i = 0; i < voices.size(); ++i)
        voices[i]->setRandomSeed (seed + (juce::int64) i);
}

} // namespace Korvu
