/*
 * Sizes, places and paints the tooltip bubble in place of the stock JUCE look. The base window
 * asks getTipFor for the text, which also records the component the tip belongs to. Bounds
 * requests then come back through Look to getBoundsFor, which measures the bubble and sets it next
 * to that component, and painting goes through Look to drawBubble. measureBubble and drawBubble
 * split lines, pick fonts and pad alike, so they have to change together.
 */
#include "theme/ThemedTooltipWindow.h"

#include "theme/SoftShadow.h"
#include "theme/ThemeColours.h"
#include "theme/ThemeFonts.h"

namespace Korvu::theme
{
namespace
{
    constexpr float kTitleSize = 12.5f, kBodySize = 11.0f;
    constexpr int kPadding = 9, kGap = 6, kLowControl = 60;

    juce::Font titleFont() { return makeFont (kTitleSize, true); }
    juce::Font bodyFont() { return makeFont (kBodySize, false); }
} // namespace

struct ThemedTooltipWindow::Look final : juce::LookAndFeel_V4
{
    explicit Look (ThemedTooltipWindow& w) : window (w) {}

    juce::Rectangle<int> getTooltipBounds (const juce::String& tip, juce::Point<int> pointer, juce::Rectangle<int> area) override
    {
        return window.getBoundsFor (tip, pointer, area);
    }

    void drawTooltip (juce::Graphics& g, const juce::String& tip, int width, int height) override
    {
        // Takes off the margin that place() added, leaving the measured bubble with the shadow's
        // room around it.
        ThemedTooltipWindow::drawBubble (g, tip, juce::Rectangle<int> (width, height).reduced (kShadowMargin).toFloat());
    }

    ThemedTooltipWindow& window;
};

ThemedTooltipWindow::ThemedTooltipWindow (juce::Component* parent, int delayMs)
    : juce::TooltipWindow (parent, delayMs), look (std::make_unique<Look> (*this))
{
    setOpaque (false);  // rounded corners over a shadow
    setLookAndFeel (look.get());
}

ThemedTooltipWindow::~ThemedTooltipWindow()
{
    // look is a member and is destroyed before the Component base, so the base has to let go of it
    // first.
    setLookAndFeel (nullptr);
}

juce::String ThemedTooltipWindow::getTipFor (juce::Component& component)
{
    // Recorded even when the tip is empty; the SafePointer turns null if the component is deleted
    // before the bounds are worked out.
    tipOwner = &component;
    return juce::TooltipWindow::getTipFor (component);
}

juce::Rectangle<int> ThemedTooltipWindow::getBoundsFor (const juce::String& tip, juce::Point<int> pointer, juce::Rectangle<int> area)
{
    // The pointer's own spot when the owner is gone or lives elsewhere.
    juce::Rectangle<int> anchor (pointer.x - 8, pointer.y - 10, 16, 20);
    // The anchor is converted to the parent's coordinates, so the owner must sit inside that same
    // parent.
    if (auto* owner = tipOwner.getComponent(); owner != nullptr && getParentComponent() != nullptr
                                                && getParentComponent()->isParentOf (owner))
    {
        auto* anchored = dynamic_cast<TooltipAnchor*> (owner);
        const auto ownArea = anchored != nullptr ? anchored->getTooltipAnchorArea() : owner->getLocalBounds();
        if (! ownArea.isEmpty())
            anchor = getParentComponent()->getLocalArea (owner, ownArea);
    }
    return place (measureBubble (tip), pointer, anchor, area);
}

juce::Rectangle<int> ThemedTooltipWindow::place (juce::Point<int> bubbleSize, juce::Point<int> pointer, juce::Rectangle<int> anchor,
                                                 juce::Rectangle<int> area)
{
    const int w = bubbleSize.x, h = bubbleSize.y;
    juce::Rectangle<int> bubble;

    // In both branches the inner jmax stops the range's upper end falling below its lower one when
    // the bubble is larger than the area; the bubble then starts at the left or top edge.
    if (anchor.getHeight() <= kLowControl)
    {
        // Below a low control, or above it where the window ends.
        const int x = juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - w), pointer.x - w / 2);
        const int below = anchor.getBottom() + kGap;
        // With an anchor at y 200, 24 high, a 40 high bubble starts at 230 and fits a 600 high
        // area; in one ending at 260 it flips to 200 - 6 - 40 = 154.
        bubble = { x, below + h <= area.getBottom() ? below : anchor.getY() - kGap - h, w, h };
    }
    else
    {
        // Beside a tall one, at the pointer's height.
        const int y = juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - h), pointer.y - h / 2);
        const int right = anchor.getRight() + kGap;
        bubble = { right + w <= area.getRight() ? right : anchor.getX() - kGap - w, y, w, h };
    }
    return bubble.expanded (kShadowMargin);
}

juce::Point<int> ThemedTooltipWindow::measureBubble (const juce::String& tip)
{
    const auto lines = juce::StringArray::fromLines (tip);
    float width = 0.0f;
    for (int i = 0; i < lines.size(); ++i)
        width = juce::jmax (width, getTextWidth (i == 0 ? titleFont() : bodyFont(), lines[i]));
    const float height = titleFont().getHeight() + (float) juce::jmax (0, lines.size() - 1) * (bodyFont().getHeight() + 2.0f);
    // Rounding up keeps fractional text widths from being cut. The 4 px less in height matches the
    // vertical inset of 7 in drawBubble, against 9 at the sides.
    return { (int) std::ceil (width) + 2 * kPadding, (int) std::ceil (height) + 2 * kPadding - 4 };
}

void ThemedTooltipWindow::drawBubble (juce::Graphics& g, const juce::String& tip, juce::Rectangle<float> bubble)
{
    juce::Path shape;
    shape.addRoundedRectangle (bubble, 7.0f);
    static const DropShadow shadow { { juce::Colour (0x99000000u), 8, { 0, 3 } } };
    shadow.render (g, shape);

    g.setColour (bgCardHover);
    g.fillPath (shape);
    g.setColour (bevelLight);
    g.strokePath (shape, juce::PathStrokeType (1.0f));

    auto text = bubble.reduced ((float) kPadding, (float) kPadding - 2.0f);
    const auto lines = juce::StringArray::fromLines (tip);
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto font = i == 0 ? titleFont() : bodyFont();
        g.setFont (font);
        g.setColour (i == 0 ? textPrimary : textRow);
        g.drawText (lines[i], text.removeFromTop (font.getHeight() + (i == 0 ? 0.0f : 2.0f)), juce::Justification::centredLeft, false);
    }
}

}  // namespace Korvu::theme
