/*
 * Turns one block of host MIDI into audio: the player rewrites the MIDI buffer in place, the synth
 * renders what it left there, and the space effect then works on that audio. Document changes go
 * on to the player, and setting changes also update the synth and the effect.
 */
#include "playback/PreviewPlayback.h"

namespace Korvu
{

// Keeps a reference to the document's settings, so the document must outlive this object.
PreviewPlayback::PreviewPlayback (const KorvuDocument& document)
    : settings (document.settings()),
      player (document)
{
    synth.setPreset (settings.getInstrumentPreset());
    space.setSpaceAmount (settings.getSpace());
}

void PreviewPlayback::prepare (double sampleRate, int maxBlockSize)
{
    player.prepare (sampleRate);
    synth.prepare (sampleRate, maxBlockSize);
    space.prepare (sampleRate);
    space.setSpaceAmount (settings.getSpace());
}

void PreviewPlayback::release()
{
    synth.allNotesOff();
    space.reset();
}

void PreviewPlayback::render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, const HostTransport& host,
                              bool syncToHost)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    buffer.clear();
    // An empty block stops before the player, so its MIDI stays as it came and playback does not
    // advance.
    if (numSamples <= 0)
        return;

    player.renderBlock (numSamples, host, syncToHost, midi);
    synth.renderNextBlock (buffer, midi, 0, numSamples);
    space.process (buffer);
}

void PreviewPlayback::scheduleReplacedLocked (bool flushSounding)
{
    player.scheduleReplacedLocked (flushSounding);
}

void PreviewPlayback::chordEditedLocked (std::vector<VoicedNote>& notes, int slot)
{
    player.chordEditedLocked (notes, slot);
}

void PreviewPlayback::settingsChanged (std::uint32_t changedMask, bool toHost)
{
    // A setting's id is its bit position in the mask: id 3 tests bit value 8.
    const auto changed = [changedMask] (SettingId id) { return (changedMask & (1u << (unsigned) id)) != 0; };
    if (changed (SettingId::space))
        space.setSpaceAmount (settings.getSpace());
    if (changed (SettingId::preset))
        synth.setPreset (settings.getInstrumentPreset());
    player.settingsChanged (changedMask, toHost);
}

} // namespace Korvu
