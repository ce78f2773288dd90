#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Korvu::theme
{

/**
    Remembers which menu is open so that clicking the control that opened it
    closes it instead of opening it again.

    The click on the opener reaches us in one of two ways: while the menu is
    still open (we close it), or just after the menu has been dismissed by
    that very mouse press (we see a dismissal of the same menu a moment ago
    and do nothing). Times are juce::Time::getMillisecondCounter values.
*/
class PopupMenuToggleTracker
{
public:
    /** What an opening request should do. */
    enum class Request
    {
        show,           // show the menu (after dismissing any other one)
        closeOpenMenu,  // the same menu is open: dismiss it and show nothing
        ignore          // the same menu was dismissed a moment ago by this click
    };

    /** A dismissal at most this long ago swallows a request for the same menu. */
    static constexpr juce::uint32 reopenGuardMs = 219;

    /** Decides what opening `menuId` at time `now` does and records it. An empty
        ID is not tracked: such a menu is always shown. */
    Request requestOpen (const juce::String& menuId, juce::uint32 now);

    /** Records how the menu ended: a result of 0 means it was dismissed without a choice. */
    void menuFinished (const juce::String& menuId, int result, juce::uint32 now);

    const juce::String& getOpenMenuId() const noexcept { return openMenuId; }
    const juce::String& getLastClosedMenuId() const noexcept { return lastClosedMenuId; }
    juce::uint32 getLastClosedTime() const noexcept { return lastClosedTime; }

private:
    juce::String openMenuId;
    juce::String lastClosedMenuId;
    juce::uint32 lastClosedTime = 0;
};

/**
    Section headers are drawn upper-cased, but a chord symbol must keep its
    case ("CM" reads as C major). A header may therefore carry a name after a
    bullet, "Chord Slot #1  \u2022  Cm(add9)": the caption before the bullet is
    upper-cased, the name after it is drawn as written.
*/
juce::String makeSectionHeader (const juce::String& caption, const juce::String& nameAsWritten);

/** What a section header shows: "CHORD SLOT #1  \u2022  Cm(add9)". */
juce::String getSectionHeaderDisplayText (const juce::String& header);

/** The program's one tracker, created on first use. Message thread only. */
PopupMenuToggleTracker& getPopupMenuTracker();

/** Where a menu of `menuSize` opens in a parent of `parentSize`, next to `anchor`
    (in the parent's coordinates): below the anchor overlapping it by 2 px,
    right-aligned with a wide anchor near the right edge, upwards when there is
    no room below, and kept 4 px inside the parent. */
juce::Point<int> getPopupMenuPosition (juce::Rectangle<int> anchor, juce::Point<int> menuSize,
                                       juce::Point<int> parentSize);

/**
    Shows a menu asynchronously next to `screenArea` (screen coordinates) and
    calls `callback` with the chosen item ID, or 0 when it was dismissed.

    The menu opens inside the plug-in editor that contains `target` (or, with no
    target, inside the default OskelLookAndFeel's menu parent), so it stays
    within the host's window. `menuId` names the menu for the open/close toggle
    of PopupMenuToggleTracker; a second request for an open menu closes it and
    shows nothing.
*/
void showOskelPopupMenu (juce::PopupMenu& menu, juce::Component* target, juce::Rectangle<int> screenArea,
                         const juce::String& menuId, std::function<void (int)> callback);

}  // namespace Korvu::theme
