/*
 * Drives the plugin window through its sizes and checks that each one is the 1140 by 660 layout
 * multiplied by one factor. The WindowSize helpers choose an entry through the settings menu, read
 * back which entry is ticked and measure controls in window pixels. reopen() tears the window down
 * and builds another, so a size that survives it was kept outside the window itself. The tests
 * cover the menu sizes, sizes set by dragging, and what the next window starts with.
 */
#include "EditorFixture.h"

using namespace Korvu;
using KorvuTest::EditorFixture;

namespace
{
// Each name is looked up through control(). A control that is not listed here takes no part in the
// position and overlap checks.
const char* const kControls[] {
    "playButton", "recordButton", "loopButton", "syncButton", "keyBox", "scaleBox", "moodBox", "phrasingBox",
    "barsDownButton", "barsUpButton", "bpmSlider", "settingsButton", "playStyleBox", "arpPatternBox",
    "rerollPatternButton", "bassStyleBox", "toplineModeBox", "energyArcBox", "octaveDownButton", "octaveUpButton",
    "historyBackButton", "historyForwardButton", "generateButton", "mutateButton", "spiceKnob", "spreadKnob",
    "motionKnob", "feelKnob", "instrumentBox", "spaceKnob", "dragAllHandle", "exportButton", "dragChordsHandle",
    "dragBassHandle", "dragToplineHandle", "zoomSlider",
};

class WindowSize : public EditorFixture
{
protected:
    /** Where a control lies in the window, in the window's own pixels. */
    juce::Rectangle<float> boundsInWindow (const char* name)
    {
        auto& c = control (name);
        // getLocalArea applies the transforms of the components in between, so the result includes
        // the scale the panel is drawn at.
        return pluginEditor->getLocalArea (&c, c.getLocalBounds().toFloat());
    }

    /** Picks an entry of the settings menu's "Window Size" list, as a click on it would. */
    void chooseFromMenu (const juce::String& text)
    {
        // The menu is kept in a local because the iterators refer to its items and those of its
        // submenu while the loops run.
        const auto menu = editor->buildSettingsMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == "Window Size" && it.getItem().subMenu != nullptr)
                for (juce::PopupMenu::MenuItemIterator sizes (*it.getItem().subMenu); sizes.next();)
                    if (sizes.getItem().text == text)
                    {
                        // The ID is taken from the entry with the matching text, so the tests do
                        // not depend on how the entries are numbered.
                        editor->handleSettingsResult (sizes.getItem().itemID);
                        return;
                    }
        // This records a failure but does not end the test; the caller carries on with the size
        // the window already had.
        ADD_FAILURE() << "no window size " << text;
    }

    // Gives the text of the first ticked size, or an empty string when none is ticked, as happens
    // at a size between the menu's steps.
    juce::String tickedSize()
    {
        const auto menu = editor->buildSettingsMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == "Window Size" && it.getItem().subMenu != nullptr)
                for (juce::PopupMenu::MenuItemIterator sizes (*it.getItem().subMenu); sizes.next();)
                    if (sizes.getItem().isTicked)
                        return sizes.getItem().text;
        return {};
    }

    void reopen()
    {
        // The old window has to be gone before SetUp() makes the next one, because a dragged size
        // is stored when its window closes.
        editor = nullptr;
        pluginEditor.reset();
        SetUp();
    }
};

TEST_F (WindowSize, EverySizeIsTheFullSizeLayoutScaledWithNoControlsOverlapping)
{
    // The reference positions are taken before any size is chosen, while the window is still at
    // 100 %.
    std::map<juce::String, juce::Rectangle<float>> atFullSize;
    for (const auto* name : kControls)
        atFullSize[name] = boundsInWindow (name);

    // The sizes come out as whole pixels: 75 % is 855 by 495, 125 % is 1425 by 825 and 200 % is
    // 2280 by 1320.
    for (const auto& [text, scale] : { std::pair { "75%", 0.75f }, { "100%", 1.0f }, { "125%", 1.25f }, { "150%", 1.5f }, { "200%", 2.0f } })
    {
        SCOPED_TRACE (text);
        chooseFromMenu (text);
        EXPECT_EQ (pluginEditor->getWidth(), juce::roundToInt (1140.0f * scale));
        EXPECT_EQ (pluginEditor->getHeight(), juce::roundToInt (660.0f * scale));
        EXPECT_EQ (tickedSize(), text);

        std::vector<std::pair<const char*, juce::Rectangle<float>>> placed;
        for (const auto* name : kControls)
        {
            const auto bounds = boundsInWindow (name);
            // Multiplying a rectangle scales its position as well as its size, so a control at x =
            // 100 is expected at x = 150 in the 150 % window.
            const auto expected = atFullSize[name] * scale;
            EXPECT_NEAR (bounds.getX(), expected.getX(), 0.01f) << name;
            EXPECT_NEAR (bounds.getY(), expected.getY(), 0.01f) << name;
            EXPECT_NEAR (bounds.getWidth(), expected.getWidth(), 0.01f) << name;
            EXPECT_NEAR (bounds.getHeight(), expected.getHeight(), 0.01f) << name;
            EXPECT_TRUE (pluginEditor->getLocalBounds().toFloat().contains (bounds)) << name << " lies outside the window";
            // A control is compared with those placed before it, which tests each pair once. Edges
            // that merely touch do not count as an overlap.
            for (const auto& [other, otherBounds] : placed)
                EXPECT_FALSE (bounds.intersects (otherBounds)) << name << " overlaps " << other;
            placed.emplace_back (name, bounds);
        }
    }
}

TEST_F (WindowSize, ADraggedSizeKeepsTheShapeWithinTheSmallestAndLargestSize)
{
    struct Case
    {
        juce::Rectangle<int> asked;
        // The limits are the widths reached by following either side of the request: 900 high
        // gives 900 * 1140 / 660 = 1554.5, hence 1555, and 560 high gives 967. Where both sides
        // are out of range, the two limits are the same clamped width.
        int smallestWidth, largestWidth;
    };
    // The constrainer keeps 1140:660 and clamps to 75 %..200 %; which side it
    // follows for a size of another shape is its business.
    for (const auto& c : { Case { { 0, 0, 1500, 900 }, 1500, 1555 }, Case { { 0, 0, 900, 560 }, 900, 967 },
                           Case { { 0, 0, 400, 300 }, 855, 855 }, Case { { 0, 0, 4000, 3000 }, 2280, 2280 } })
    {
        SCOPED_TRACE (c.asked.toString());
        pluginEditor->setBoundsConstrained (c.asked);
        EXPECT_GE (pluginEditor->getWidth(), c.smallestWidth);
        EXPECT_LE (pluginEditor->getWidth(), c.largestWidth);
        // Width and height are both whole pixels, so the exact ratio can be missed by up to a
        // pixel.
        EXPECT_NEAR (pluginEditor->getHeight(), pluginEditor->getWidth() * 660.0 / 1140.0, 1.0) << "the shape is kept";
        // mat00 and mat11 are the horizontal and vertical scale. Both are compared with the
        // width's ratio, so a rounded height must not stretch the panel.
        EXPECT_NEAR (editor->getTransform().mat00, (float) pluginEditor->getWidth() / 1140.0f, 1.0e-4f) << "the panel fills the window";
        EXPECT_NEAR (editor->getTransform().mat11, (float) pluginEditor->getWidth() / 1140.0f, 1.0e-4f);
    }
}

TEST_F (WindowSize, TheChosenSizeIsRememberedForTheNextWindow)
{
    EXPECT_EQ (pluginEditor->getWidth(), 1140) << "a first window opens at 100 %";

    chooseFromMenu ("150%");
    reopen();
    EXPECT_EQ (pluginEditor->getWidth(), 1710);
    EXPECT_EQ (tickedSize(), "150%");

    // A size dragged to by hand is remembered when the window closes.
    pluginEditor->setBoundsConstrained ({ 0, 0, 1254, 726 });
    reopen();
    EXPECT_EQ (pluginEditor->getWidth(), 1254);
    EXPECT_EQ (tickedSize(), "") << "110 % is none of the menu's sizes";

    // Nonsense in the file opens the window at 100 %.
    ASSERT_TRUE (updates.service().getDataFolder().getChildFile ("Window.settings").replaceWithText ("<x>"));
    reopen();
    EXPECT_EQ (pluginEditor->getWidth(), 1140);
}
} // namespace
