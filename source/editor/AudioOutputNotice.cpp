#include "editor/AudioOutputNotice.h"

#include "theme/Theme.h"

namespace Korvu
{

AudioOutputNotice::AudioOutputNotice() : juce::Button (kText)
{
    setComponentID ("audio_output_notice");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The chord keys stay with the window.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void AudioOutputNotice::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const auto colour = isDown ? theme::recRed.darker (0.2f) : isHighlighted ? theme::recRed.brighter (0.25f) : theme::recRed;
    g.setColour (colour);
    g.setFont (theme::makeFont (9.4f, true).withExtraKerningFactor (0.02f));
    // On two lines where one does not fit the read-out's width.
    g.drawFittedText (kText, getLocalBounds(), juce::Justification::centredRight, 2, 1.0f);
}

} // namespace Korvu
