#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace Korvu
{

/** The preview synthesiser's only sound: every note on every channel. */
class PreviewSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

} // namespace Korvu
