#pragma once

#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Korvu
{

/**
    A small hardware-style button the user drags out of the window to drop a
    MIDI file elsewhere: all stems, or one. While a recorded take exists it
    drags the take instead of the performance.
*/
class MidiDragHandleComponent : public juce::Component
{
public:
    MidiDragHandleComponent (KorvuAudioProcessor& processor, StemType stem, const juce::String& label,
                             juce::Colour colour, bool stemChip);

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Writes the file a drag would hand over (take or performance, this
        handle's stem) and returns its path, or an empty string on failure. */
    juce::String writeDragFile() const;

    /** Starts a drag once the pointer has moved 4 pixels or more from the press. */
    bool shouldStartDrag (int distanceFromDragStart) const noexcept { return ! dragging && distanceFromDragStart >= 4; }

    StemType getStem() const noexcept { return stem; }
    bool isHovered() const noexcept { return hovered; }
    bool isDragging() const noexcept { return dragging; }

private:
    KorvuAudioProcessor& processor;
    StemType stem;
    juce::String label;
    juce::Colour colour;
    bool stemChip;
    bool hovered = false;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiDragHandleComponent)
};

} // namespace Korvu
