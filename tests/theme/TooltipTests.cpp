/*
 * Checks where a tooltip bubble is placed around a control and how its size follows its text. The
 * placement test hands fixed rectangles to ThemedTooltipWindow::place, so it needs no real window,
 * while the measuring test lays out text and has to start JUCE's GUI side first.
 */
#include "theme/ThemedTooltipWindow.h"

#include <gtest/gtest.h>

using namespace Korvu;
using theme::ThemedTooltipWindow;

namespace
{
TEST (ThemedTooltip, StaysClearOfTheControlItDescribesAndInsideTheWindow)
{
    const juce::Rectangle<int> window (0, 0, 1140, 660);
    const juce::Point<int> bubble (220, 60);

    // The expected side follows from the room left in the 1140 x 660 window. The rack button ends
    // at y = 638, which leaves 22 pixels below it for a 60 pixel bubble, so the bubble goes above.
    // The card at the right end stops at x = 1118, also 22 pixels short of the edge, so its bubble
    // goes left.
    struct Case
    {
        const char* name;
        juce::Rectangle<int> control;
        juce::Point<int> pointer;
        const char* side;
    };
    const Case cases[] {
        { "a header button", { 166, 12, 30, 30 }, { 180, 27 }, "below" },
        { "the gear at the right edge", { 1092, 12, 30, 30 }, { 1107, 27 }, "below" },
        { "a rack button at the bottom", { 1027, 600, 76, 38 }, { 1060, 620 }, "above" },
        { "a tall card", { 300, 148, 60, 300 }, { 330, 300 }, "right" },
        { "a tall card at the right end", { 1050, 148, 68, 300 }, { 1080, 440 }, "left" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bounds = ThemedTooltipWindow::place (bubble, c.pointer, c.control, window);
        // The rectangle from place includes a margin for the shadow on each side. Only the part
        // inside that margin is the visible bubble, and it must keep the measured size.
        const auto shown = bounds.reduced (ThemedTooltipWindow::kShadowMargin);
        EXPECT_EQ (shown.getWidth(), bubble.x);
        EXPECT_EQ (shown.getHeight(), bubble.y);
        EXPECT_FALSE (shown.intersects (c.control)) << shown.toString() << " covers " << c.control.toString();
        EXPECT_TRUE (window.contains (shown)) << shown.toString();

        const juce::String side (c.side);
        if (side == "below")
            EXPECT_GE (shown.getY(), c.control.getBottom());
        else if (side == "above")
            EXPECT_LE (shown.getBottom(), c.control.getY());
        else if (side == "right")
            EXPECT_GE (shown.getX(), c.control.getRight());
        else
            EXPECT_LE (shown.getRight(), c.control.getX());
    }
}

TEST (ThemedTooltip, TheBubbleGrowsWithItsLines)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto one = ThemedTooltipWindow::measureBubble ("Cm(add9)");
    const auto three = ThemedTooltipWindow::measureBubble ("Cm(add9)\nC3 Eb4 G4 D5\n1 beat");
    EXPECT_GT (three.y, one.y + 20) << "two more lines of text";
    EXPECT_GE (three.x, one.x);
    EXPECT_GT (ThemedTooltipWindow::measureBubble ("A much longer line of text than the chord name").x, one.x);
}
} // namespace
