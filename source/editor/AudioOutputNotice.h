#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Korvu
{

/** Stands in the CPU read-out's place while the standalone app has no audio
    output, so a silent Play is never a mystery: says "No audio output", gives
    the reason as its tooltip, and is clicked to choose a device. */
class AudioOutputNotice final : public juce::Button
{
public:
    AudioOutputNotice();

    static constexpr const char* kText = "No audio output";

    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;
};

} // namespace Korvu
