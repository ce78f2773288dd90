#include "ThemeTestSupport.h"

#include "theme/OskelLookAndFeel.h"
#include "theme/PopupMenus.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace juce
{
// JUCE's own hook for pumping the message queue once (its modal loops use it);
// lets the test deliver a menu's asynchronous result without a timed loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}  // namespace juce

using namespace Korvu;
using namespace KorvuTest;
using theme::PopupMenuToggleTracker;
using Request = PopupMenuToggleTracker::Request;

namespace
{
//==============================================================================
TEST (PopupMenuToggleTracker, ASecondClickOnTheOpenerClosesTheMenu)
{
    PopupMenuToggleTracker tracker;

    EXPECT_EQ (tracker.requestOpen ("settings_gear", 1000), Request::show);
    EXPECT_EQ (tracker.getOpenMenuId(), juce::String ("settings_gear"));

    // The click reaches the opener while the menu is still open.
    EXPECT_EQ (tracker.requestOpen ("settings_gear", 1500), Request::closeOpenMenu);
    EXPECT_TRUE (tracker.getOpenMenuId().isEmpty());
    EXPECT_EQ (tracker.getLastClosedMenuId(), juce::String ("settings_gear"));
    EXPECT_EQ (tracker.getLastClosedTime(), 1500u);

    tracker.menuFinished ("settings_gear", 0, 1502);

    // The next click, later on, opens it again.
    EXPECT_EQ (tracker.requestOpen ("settings_gear", 2500), Request::show);
}

TEST (PopupMenuToggleTracker, AClickThatJustDismissedTheMenuDoesNotReopenIt)
{
    struct Case
    {
        juce::uint32 dismissedAt, clickedAt;
        Request expected;
    };

    const Case cases[] {
        { 5000, 5000, Request::ignore },
        { 5000, 5219, Request::ignore },
        { 5000, 5220, Request::show },
        { 0xFFFFFFC0u, 0x00000040u, Request::ignore },  // 128 ms, across the counter's wrap-around
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.dismissedAt) + " -> " + juce::String (c.clickedAt));
        PopupMenuToggleTracker tracker;
        ASSERT_EQ (tracker.requestOpen ("settings_gear", c.dismissedAt - 3000), Request::show);

        // The mouse press outside the menu (onto its opener) dismisses it first.
        tracker.menuFinished ("settings_gear", 0, c.dismissedAt);
        EXPECT_TRUE (tracker.getOpenMenuId().isEmpty());
        EXPECT_EQ (tracker.requestOpen ("settings_gear", c.clickedAt), c.expected);
    }

    // Only once: the click after the swallowed one opens the menu.
    PopupMenuToggleTracker tracker;
    tracker.requestOpen ("settings_gear", 100);
    tracker.menuFinished ("settings_gear", 0, 200);
    EXPECT_EQ (tracker.requestOpen ("settings_gear", 250), Request::ignore);
    EXPECT_EQ (tracker.requestOpen ("settings_gear", 300), Request::show);
}

TEST (PopupMenuToggleTracker, ChoicesAndOtherMenusAreNotSwallowed)
{
    PopupMenuToggleTracker tracker;

    // A chosen item clears the dismissal record, so reopening at once works.
    tracker.requestOpen ("chord_edit_3", 100);
    tracker.menuFinished ("chord_edit_3", 2, 150);
    EXPECT_TRUE (tracker.getLastClosedMenuId().isEmpty());
    EXPECT_EQ (tracker.requestOpen ("chord_edit_3", 160), Request::show);

    // Another menu opens right away and replaces the open one; the old menu's late result leaves it alone.
    tracker.menuFinished ("chord_edit_3", 0, 170);
    EXPECT_EQ (tracker.requestOpen ("chord_edit_4", 175), Request::show);
    EXPECT_EQ (tracker.requestOpen ("settings_gear", 180), Request::show);
    tracker.menuFinished ("chord_edit_4", 0, 185);
    EXPECT_EQ (tracker.getOpenMenuId(), juce::String ("settings_gear"));

    // Untracked menus (no ID) always open.
    EXPECT_EQ (tracker.requestOpen ("", 190), Request::show);
    EXPECT_EQ (tracker.requestOpen ("", 191), Request::show);
    EXPECT_EQ (tracker.getOpenMenuId(), juce::String ("settings_gear"));
}

//==============================================================================
TEST (PopupMenuPosition, BelowTheAnchorOverlappingItByTwoPixels)
{
    EXPECT_EQ (theme::getPopupMenuPosition ({ 100, 20, 30, 30 }, { 200, 150 }, { 1140, 660 }), juce::Point<int> (100, 48));
    EXPECT_EQ (theme::getPopupMenuPosition ({ 300, 200, 2, 2 }, { 200, 150 }, { 1140, 660 }), juce::Point<int> (300, 200));
}

TEST (PopupMenuPosition, NearTheRightEdgeRightAlignedAndFourPixelsInside)
{
    // A wide anchor near the right edge: the menu's right edge lines up with the anchor's.
    EXPECT_EQ (theme::getPopupMenuPosition ({ 1000, 20, 30, 30 }, { 200, 150 }, { 1140, 660 }).x, 830);

    // Right-aligned but still too far right: held 4 px inside.
    EXPECT_EQ (theme::getPopupMenuPosition ({ 1110, 20, 40, 30 }, { 200, 150 }, { 1140, 660 }).x, 1140 - 200 - 4);

    // A point anchor (a right-click) is not right-aligned, only held inside.
    EXPECT_EQ (theme::getPopupMenuPosition ({ 1100, 300, 2, 2 }, { 200, 150 }, { 1140, 660 }).x, 936);

    // Held 4 px inside on the left too, and at 4 when the menu is wider than the parent.
    EXPECT_EQ (theme::getPopupMenuPosition ({ -50, 20, 30, 30 }, { 200, 150 }, { 1140, 660 }).x, 4);
    EXPECT_EQ (theme::getPopupMenuPosition ({ 50, 20, 30, 30 }, { 300, 150 }, { 200, 660 }).x, 4);
}

TEST (PopupMenuPosition, NearTheBottomOpensUpwardsOverTheAnchor)
{
    // No room below: the menu's bottom overlaps the anchor's top by 2 px.
    EXPECT_EQ (theme::getPopupMenuPosition ({ 100, 600, 30, 30 }, { 200, 150 }, { 1140, 660 }).y, 452);

    // Fits exactly 4 px above the bottom: still below.
    EXPECT_EQ (theme::getPopupMenuPosition ({ 100, 478, 30, 30 }, { 200, 150 }, { 1140, 660 }).y, 506);

    // No room either way: as low as fits, never above the anchor's bottom.
    EXPECT_EQ (theme::getPopupMenuPosition ({ 100, 100, 30, 30 }, { 200, 500 }, { 1140, 560 }).y, 56);
    EXPECT_EQ (theme::getPopupMenuPosition ({ 100, 100, 30, 30 }, { 200, 600 }, { 1140, 560 }).y, 4);
    EXPECT_EQ (theme::getPopupMenuPosition ({ 100, -40, 30, 30 }, { 200, 600 }, { 1140, 560 }).y, 4);
}

//==============================================================================
/** Delivers the messages already waiting, menu results among them. */
void deliverPendingMessages()
{
    for (int i = 0; i < 100 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

juce::Component* findVisibleMenu (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (child->isVisible() && child->getName() == "menu")
            return child;

    return nullptr;
}

TEST (ShowOskelPopupMenu, OpensInsideTheTopLevelComponentNextToTheAnchorAndTogglesClosed)
{
    // JUCE places menus within a display's area; tests/theme/CMakeLists.txt runs this on a virtual one.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        if (juce::SystemStats::getEnvironmentVariable ("KORVU_REQUIRE_DISPLAY", {}).isNotEmpty())
            FAIL() << "no display";

        GTEST_SKIP() << "needs a display";
    }

    theme::OskelLookAndFeel lf;
    juce::Component window;
    juce::Component opener;
    window.setBounds (0, 0, 600, 400);
    opener.setBounds (540, 10, 30, 30);
    window.addAndMakeVisible (opener);

    juce::PopupMenu menu;
    menu.setLookAndFeel (&lf);
    menu.addItem (1, "Export Full Performance MIDI...");
    menu.addItem (2, "Check for Updates...");

    auto results = std::make_shared<std::vector<int>>();
    const auto anchor = opener.getScreenBounds();
    theme::showOskelPopupMenu (menu, &opener, anchor, "test_menu", [results] (int r)
                               { results->push_back (r); });

    auto* shown = findVisibleMenu (window);
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (theme::getPopupMenuTracker().getOpenMenuId(), juce::String ("test_menu"));
    EXPECT_EQ (shown->getPosition(), theme::getPopupMenuPosition (window.getLocalArea (nullptr, anchor),
                                                                  { shown->getWidth(), shown->getHeight() },
                                                                  { 600, 400 }));
    EXPECT_EQ (shown->getRight(), 570);  // right-aligned with the opener

    // Asking for the same menu again closes it and shows nothing new.
    theme::showOskelPopupMenu (menu, &opener, anchor, "test_menu", [results] (int r)
                               { results->push_back (100 + r); });
    deliverPendingMessages();

    EXPECT_EQ (findVisibleMenu (window), nullptr);
    EXPECT_EQ (*results, std::vector<int> { 0 });
    EXPECT_TRUE (theme::getPopupMenuTracker().getOpenMenuId().isEmpty());
    EXPECT_EQ (theme::getPopupMenuTracker().getLastClosedMenuId(), juce::String ("test_menu"));
}
}  // namespace
