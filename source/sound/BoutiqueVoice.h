#pragma once

#include "sound/VoiceEnvelope.h"
#include "sound/VoiceState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace Korvu
{

/**
    One voice of the preview synthesiser: a small self-contained instrument
    whose oscillators, envelopes and filter follow the preset that was
    current when its note started.

    The voice keeps that captured preset for the whole note; a preset change
    reaches a sounding voice only through releaseQuickly().
*/
class BoutiqueVoice : public juce::SynthesiserVoice
{
public:
    /** The voice reads currentPreset (owned by the synthesiser) at each note start. */
    explicit BoutiqueVoice (const std::atomic<int>& currentPreset);

    //==============================================================================
    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound, int pitchWheel) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void setCurrentPlaybackSampleRate (double newRate) override;

    using juce::SynthesiserVoice::renderNextBlock;
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;

    //==============================================================================
    /** Fades the note out over 25 ms (the modulation envelope takes its own
        release) so that a preset change does not wait for long tails. */
    void releaseQuickly() noexcept;

    /** Reseeds the voice's generator (random start phases and noise), so a
        render can be repeated exactly. */
    void setRandomSeed (juce::int64 seed) noexcept { state.noise.seed = seed; }

    /** The preset number captured when the current or last note started. */
    int getCapturedPreset() const noexcept { return capturedPreset; }
    float getVelocity() const noexcept { return state.velocity; }
    float getLeftGain() const noexcept { return state.panLeft; }
    float getRightGain() const noexcept { return state.panRight; }

private:
    // Renders voices in vector lanes from their state and envelopes.
    friend class VoiceLaneGroup;

    /** After the last sample of a note that ended by itself. */
    void noteHasEnded() noexcept { clearCurrentNote(); }

    const std::atomic<int>& currentPreset;
    int capturedPreset = -1;
    VoiceEnvelope amplitudeEnvelope, modulationEnvelope;
    VoiceState state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoutiqueVoice)
};

} // namespace Korvu
