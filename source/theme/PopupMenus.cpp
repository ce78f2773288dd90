/*
 * Opens popup menus as toggles and places them tight against the control that asked for them. A
 * request first passes through one shared tracker, which decides between showing, closing and
 * ignoring. A menu that is to open gets a parent component, is shown asynchronously and is then
 * moved to a position computed in that parent's coordinates. Its completion callback reports back
 * to the tracker; without that report the next request for the same ID would be taken for a click
 * on an open menu. Two small helpers build section headers and their display text.
 */
#include "theme/PopupMenus.h"

#include "theme/OskelLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Korvu::theme
{

PopupMenuToggleTracker::Request PopupMenuToggleTracker::requestOpen (const juce::String& menuId, juce::uint32 now)
{
    if (menuId.isEmpty())
        return Request::show;

    // The closing time is recorded here rather than left to the menu's own callback, so a repeated
    // request within the guard time is ignored even if that callback has not run yet.
    if (openMenuId == menuId)
    {
        openMenuId.clear();
        lastClosedMenuId = menuId;
        lastClosedTime = now;
        return Request::closeOpenMenu;
    }

    // Unsigned difference: correct across the millisecond counter's wrap-around.
    if (lastClosedMenuId == menuId && now - lastClosedTime <= reopenGuardMs)
    {
        // One dismissal swallows one request: with the ID forgotten, a further click opens the
        // menu even inside the guard time.
        lastClosedMenuId.clear();
        return Request::ignore;
    }

    openMenuId = menuId;
    return Request::show;
}

void PopupMenuToggleTracker::menuFinished (const juce::String& menuId, int result, juce::uint32 now)
{
    if (menuId.isEmpty())
        return;

    // When menu B replaces menu A, A's callback can arrive after B was recorded as open; comparing
    // the IDs keeps it from erasing B.
    if (openMenuId == menuId)
        openMenuId.clear();

    // A choice is not a dismissal by the opener, so it lifts the guard and the next click may
    // reopen the menu at once.
    if (result != 0)
    {
        lastClosedMenuId.clear();
    }
    else
    {
        lastClosedMenuId = menuId;
        lastClosedTime = now;
    }
}

namespace
{
    constexpr juce::juce_wchar kHeaderBullet = 0x2022;
}  // namespace

juce::String makeSectionHeader (const juce::String& caption, const juce::String& nameAsWritten)
{
    return caption + "  " + juce::String::charToString (kHeaderBullet) + "  " + nameAsWritten;
}

juce::String getSectionHeaderDisplayText (const juce::String& header)
{
    const int bullet = header.indexOfChar (kHeaderBullet);
    if (bullet < 0)
        return header.toUpperCase();
    return header.substring (0, bullet).toUpperCase() + header.substring (bullet);
}

PopupMenuToggleTracker& getPopupMenuTracker()
{
    static PopupMenuToggleTracker tracker;
    return tracker;
}

juce::Point<int> getPopupMenuPosition (juce::Rectangle<int> anchor, juce::Point<int> menuSize,
                                       juce::Point<int> parentSize)
{
    const int mw = menuSize.x, mh = menuSize.y;
    const int pw = parentSize.x, ph = parentSize.y;

    int x = anchor.getX();

    // With an anchor at x 300, 80 wide, a menu 120 wide and a parent 400 wide, 420 exceeds 394, so
    // x becomes 380 - 120 = 260. Anchors of 19 px or less skip this and are only clamped below.
    if (anchor.getWidth() > 19 && anchor.getX() + mw > pw - 6)
        x = anchor.getRight() - mw;

    x = juce::jlimit (4, std::max (4, pw - mw - 4), x);

    int y = anchor.getBottom() - 2;

    // An anchor from y 200 to 220 with a menu 150 high in a parent 300 high has no room below (368
    // > 296), so the menu opens at 200 - 150 + 2 = 52 and ends at 202, again overlapping by 2 px.
    // If it fits neither way, it slides over the anchor instead.
    if (anchor.getBottom() - 2 + mh > ph - 4)
    {
        if (anchor.getY() - mh >= 2)
            y = anchor.getY() - mh + 2;
        else if (anchor.getBottom() < 6)
            y = 4;
        else
            y = std::min (anchor.getBottom() - 2, std::max (4, ph - mh - 4));
    }

    return { x, y };
}

namespace
{
    /** The plug-in editor around the target (the target itself included), else its
    top-level component; without a target, the default look and feel's menu parent. */
    juce::Component* findMenuParent (juce::Component* target)
    {
        if (target != nullptr)
        {
            // The panel the target's look names opens menus inside itself, scaled with it.
            if (auto* lf = dynamic_cast<OskelLookAndFeel*> (&target->getLookAndFeel()))
                if (auto* parent = lf->getMenuParent(); parent != nullptr && (parent == target || parent->isParentOf (target)))
                    return parent;

            for (auto* c = target; c != nullptr; c = c->getParentComponent())
                if (dynamic_cast<juce::AudioProcessorEditor*> (c) != nullptr)
                    return c;

            return target->getTopLevelComponent();
        }

        if (auto* lf = dynamic_cast<OskelLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
            if (auto* parent = lf->getMenuParent(); parent != nullptr && parent->isShowing())
                return parent;

        return nullptr;
    }

    /** The menu window JUCE has just added to the parent: its last visible child named "menu". */
    juce::Component* findMenuWindow (juce::Component& parent)
    {
        for (int i = parent.getNumChildComponents(); --i >= 0;)
            if (auto* child = parent.getChildComponent (i); child->isVisible() && child->getName() == "menu")
                return child;

        return nullptr;
    }
}  // namespace

void showOskelPopupMenu (juce::PopupMenu& menu, juce::Component* target, juce::Rectangle<int> screenArea,
                         const juce::String& menuId, std::function<void (int)> callback)
{
    auto& tracker = getPopupMenuTracker();

    switch (tracker.requestOpen (menuId, juce::Time::getMillisecondCounter()))
    {
        case PopupMenuToggleTracker::Request::closeOpenMenu:
            juce::PopupMenu::dismissAllActiveMenus();
            return;

        case PopupMenuToggleTracker::Request::ignore:
            return;

        case PopupMenuToggleTracker::Request::show:
            break;
    }

    juce::PopupMenu::dismissAllActiveMenus();

    auto* parent = findMenuParent (target);
    auto options = juce::PopupMenu::Options();

    if (target != nullptr)
        options = options.withTargetComponent (target);

    if (parent != nullptr)
        options = options.withParentComponent (parent);

    options = options.withTargetScreenArea (screenArea);

    // The ID is captured by value because the callback runs after this function has returned. The
    // tracker is told first, so a callback that reopens the same menu after a choice is not
    // treated as a second click.
    menu.showMenuAsync (options, [menuId, callback = std::move (callback)] (int result)
                        {
                            getPopupMenuTracker().menuFinished (menuId, result, juce::Time::getMillisecondCounter());

                            if (callback)
                                callback (result); });

    // JUCE places menus inside a parent by its own rules; ours keeps them tight to their opener.
    if (parent != nullptr && screenArea.getWidth() > 0 && screenArea.getHeight() > 0)
    {
        if (auto* window = findMenuWindow (*parent))
        {
            // A null source means screen coordinates; the position is computed entirely in the
            // parent's own.
            const auto anchor = parent->getLocalArea (nullptr, screenArea);
            window->setTopLeftPosition (getPopupMenuPosition (anchor, { window->getWidth(), window->getHeight() },
                                                              { parent->getWidth(), parent->getHeight() }));
        }
    }
}

}  // namespace Korvu::theme
