#pragma once

#include "sound/BoutiqueVoice.h"
#include "sound/GroupedVoicePool.h"
#include "sound/InstrumentPreset.h"
#include "sound/OutputStage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace Korvu
{

/**
    The built-in 24-voice instrument that lets the user hear a performance
    without an external synthesiser.

    Threads: prepare, renderNextBlock and allNotesOff belong to the audio
    side (the host never runs them at the same time); setPreset and
    getPreset may run on the message thread meanwhile, since the preset and
    the preset-changed flag are atomics. Nothing in renderNextBlock
    allocates: the voices and the sound are created in the constructor.
*/
class PreviewSynth
{
public:
    static constexpr int kNumVoices = 24;

    PreviewSynth();

    static const char* getPresetDisplayName (InstrumentPreset preset);

    //==============================================================================
    /** A sample rate of 0 or below is taken as 44.1 kHz. The block size is not needed. */
    void prepare (double sampleRate, int blockSize);

    /** Takes effect for new notes; sounding notes fade out quickly at the next block. */
    void setPreset (InstrumentPreset preset);
    InstrumentPreset getPreset() const;

    /** Renders the MIDI into the region, adding to what is there, then runs
        the output stage over the region. */
    void renderNextBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int startSample,
                          int numSamples);

    /** Silences every voice at once, without release tails. */
    void allNotesOff();

    //==============================================================================
    /** Voices whose note has not ended yet (including release tails). */
    int getNumActiveVoices() const;

    const BoutiqueVoice& getVoice (int index) const { return *voices[(size_t) index]; }

    /** Gives every voice a known seed (voice i gets seed + i) so a render can be repeated exactly. */
    void setVoiceRandomSeeds (juce::int64 seed);

    /** Four or eight voices at a time in vector lanes (the default), or one
        at a time, the reference that tests and benchmarks compare with. */
    void setVoiceRendering (VoiceRendering rendering) noexcept { synth.setVoiceRendering (rendering); }

private:
    std::atomic<int> currentPreset { (int) InstrumentPreset::LoFiCassette };
    std::atomic<bool> presetChanged { false };
    GroupedVoicePool synth;
    std::array<BoutiqueVoice*, kNumVoices> voices {};  // owned by synth
    OutputStage outputStage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreviewSynth)
};

} // namespace Korvu
