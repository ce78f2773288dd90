#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace Korvu
{

/**
    The framework's synthesiser with its voice stealing made allocation-free.

    juce::Synthesiser (7.0.5) clears and regrows its list of steal candidates
    on every steal, which allocates on the audio thread whenever a dense
    passage uses up all voices. This picks the same voice by the same rules
    (same note first, then the oldest released, the oldest without a key
    down, the oldest unprotected; the lowest and highest held notes are
    protected) from a fixed array.
*/
class PreviewVoicePool : public juce::Synthesiser
{
public:
    static constexpr int kMaxVoices = 64;

protected:
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;

private:
    mutable std::array<juce::SynthesiserVoice*, kMaxVoices> candidates {};
};

} // namespace Korvu
