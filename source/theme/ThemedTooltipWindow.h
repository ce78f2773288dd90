#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Korvu::theme
{

/** A component that shows different tips over different parts of itself (a
    timeline's cards, say) tells the tooltip which part the tip is about, so
    the tip can stay clear of it. */
struct TooltipAnchor
{
    virtual ~TooltipAnchor() = default;
    /** The part of the component under the pointer, in its own coordinates. */
    virtual juce::Rectangle<int> getTooltipAnchorArea() = 0;
};

/**
    Tooltips in the theme's panel colour and font over a soft shadow, placed
    next to the control they describe so they never cover it: below or above
    a low control, beside a tall one.
*/
class ThemedTooltipWindow : public juce::TooltipWindow
{
public:
    ThemedTooltipWindow (juce::Component* parent, int delayMs);
    ~ThemedTooltipWindow() override;

    juce::String getTipFor (juce::Component& component) override;

    /** Room the window leaves around the bubble for its shadow. */
    static constexpr int kShadowMargin = 8;

    /** The window's bounds for a bubble of the given size, clear of the anchor
        and inside the area; the pointer picks the spot along the anchor. */
    static juce::Rectangle<int> place (juce::Point<int> bubbleSize, juce::Point<int> pointer, juce::Rectangle<int> anchor,
                                       juce::Rectangle<int> area);

    /** The bubble's size for a tip: its first line in bold, the rest below it. */
    static juce::Point<int> measureBubble (const juce::String& tip);

    static void drawBubble (juce::Graphics& g, const juce::String& tip, juce::Rectangle<float> bubble);

private:
    juce::Rectangle<int> getBoundsFor (const juce::String& tip, juce::Point<int> pointer, juce::Rectangle<int> area);

    struct Look;
    std::unique_ptr<Look> look;
    juce::Component::SafePointer<juce::Component> tipOwner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThemedTooltipWindow)
};

}  // namespace Korvu::theme
