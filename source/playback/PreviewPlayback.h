#pragma once

#include "playback/PhrasePlayer.h"
#include "sound/PreviewSynth.h"
#include "sound/SpaceEffect.h"

namespace Korvu
{

/**
    A document played and heard: the phrase player's MIDI through the preview
    synth and the space effect. The processor adds the host around it; the
    command-line tool renders offline with it. As the document's listener it
    passes every change on to the player and follows the sound settings.

    Threads: render runs on the audio thread, prepare and release before and
    after it; the rest as PhrasePlayer says.
*/
class PreviewPlayback : public DocumentListener
{
public:
    explicit PreviewPlayback (const KorvuDocument& document);

    void prepare (double sampleRate, int maxBlockSize);
    void release();
    /** One block: midi brings the host's input and leaves with what played; the
        buffer is overwritten. Audio thread; never allocates. */
    void render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, const HostTransport& host, bool syncToHost);

    PhrasePlayer& getPlayer() noexcept { return player; }
    const PhrasePlayer& getPlayer() const noexcept { return player; }

    void scheduleReplacedLocked (bool flushSounding) override;
    void chordEditedLocked (std::vector<VoicedNote>& notes, int slot) override;
    void settingsChanged (std::uint32_t changedMask, bool toHost) override;

private:
    const SettingsStore& settings;
    PhrasePlayer player;
    PreviewSynth synth;
    SpaceEffect space;
};

} // namespace Korvu
