/*
 * Lays out the chord cards and the scrollbar of the timeline, and turns pointer and wheel input
 * into scrolling, zooming, playing, moving and resizing. The layout follows from the events
 * snapshot, the zoom and the scroll offset; hit tests read the resulting rectangles, so a change
 * of scroll or zoom is followed by a rebuild. A press picks one gesture, dragTo carries it on and
 * releaseAt ends it. Edits go to the processor's document, and the snapshots are refreshed after
 * them.
 */
#include "editor/KorvuPanel.h"

#include "editor/ChordCardText.h"
#include "editor/ChordNameFit.h"

#include <cmath>

namespace Korvu
{
namespace
{
    constexpr float kRulerHeight = 28.0f;
    constexpr float kIconHitMargin = 3.0f;
    constexpr float kNameFloorSize = 10.0f;  // the smallest chord name still read at a glance

    // Grows the target on every side, so an 18 by 18 icon with a margin of 3 answers over 24 by
    // 24.
    bool containsGrown (juce::Rectangle<float> area, juce::Point<float> p, float margin)
    {
        return area.expanded (margin).contains (p);
    }

    // At least 1, because the bar width and the beat positions are divided by values made from it.
    int clampedBars (const KorvuAudioProcessor& processor) { return juce::jlimit (1, 16, processor.getDocument().settings().getLengthBars()); }
} // namespace

//==============================================================================
float KorvuPanel::getVirtualTimelineWidth() const
{
    // A timeline without a size still gets a width above zero, since callers divide by it.
    if (timelineBounds.getWidth() <= 0 || timelineBounds.getHeight() <= 0)
        return 800.0f;
    // Zoomed out the whole phrase fills the timeline; zoomed in, four bars do.
    // Between the two the bar width moves geometrically, so each wheel step
    // feels the same.
    const float bars = (float) clampedBars (processor);
    const float fitBarWidth = (float) timelineBounds.getWidth() / bars;
    // A phrase no longer than the close view already has bars at least this wide; the ratio below
    // is then 1 and zooming changes nothing.
    const float closeBarWidth = juce::jmax (fitBarWidth, (float) timelineBounds.getWidth() / kBarsInCloseView);
    // With 800 pixels and 16 bars, a bar is 50 wide at zoom 0 and 200 at zoom 1. Zoom 0.5 gives 50
    // * sqrt (4) = 100, so the phrase is 1600 wide.
    return bars * fitBarWidth * std::pow (closeBarWidth / fitBarWidth, timelineZoom);
}

void KorvuPanel::setTimelineZoom (float zoom, float anchorX)
{
    zoom = juce::jlimit (0.0f, 1.0f, zoom);
    // Compared after the clamp, so a wheel step against either end of the range does no work.
    if (zoom == timelineZoom)
        return;

    // The beat under the anchor stays where it is.
    const float fraction = (anchorX - (float) timelineBounds.getX() + scrollX) / getVirtualTimelineWidth();
    // The fraction above needs the old width and the scroll below the new one, so the zoom changes
    // between them. At 800 pixels and 16 bars, going from zoom 0 to 1 around the middle takes
    // fraction 0.5 to 0.5 * 3200 - 400 = 1200.
    timelineZoom = zoom;
    scrollX = juce::jlimit (0.0f, getMaxScrollX(), fraction * getVirtualTimelineWidth() - (anchorX - (float) timelineBounds.getX()));
    zoomSlider.setValue (zoom, juce::dontSendNotification);
    rebuildCardLayouts();
    repaintWholeWindow();
}

float KorvuPanel::getMaxScrollX() const
{
    if (timelineBounds.isEmpty())
        return 0.0f;
    // Zero while the phrase fits; otherwise the part of it that lies outside the view.
    return juce::jmax (0.0f, getVirtualTimelineWidth() - (float) timelineBounds.getWidth());
}

// Inverse of the card placement in rebuildCardLayouts. With 64 beats across 3200 pixels and a
// scroll of 1200, a point 400 pixels into the timeline is beat 1600 / 3200 * 64 = 32. Points
// outside the phrase go to its nearest end.
double KorvuPanel::screenXToBeat (float x) const
{
    const double totalBeats = clampedBars (processor) * 4.0;
    const double beat = (double) (x - (float) timelineBounds.getX() + scrollX) / (double) getVirtualTimelineWidth() * totalBeats;
    return juce::jlimit (0.0, totalBeats, beat);
}

// Gives the gap a dragged card would drop into, from 0 to the number of cards, counted with the
// dragged card still in its place. With card centres at 100, 300 and 500, x = 350 gives 2 and x =
// 600 gives 3.
int KorvuPanel::computeDropInsertIndex (float x) const
{
    for (size_t i = 0; i < cardLayouts.size(); ++i)
        if (x < cardLayouts[i].cardBounds.getCentreX())
            return (int) i;
    return (int) cardLayouts.size();
}

float KorvuPanel::getDropIndicatorX (int index) const
{
    if (cardLayouts.empty())
        return (float) timelineBounds.getX();
    if (index < 1)
        return cardLayouts.front().cardBounds.getX() - 2.0f;
    if (index >= (int) cardLayouts.size())
        return cardLayouts.back().cardBounds.getRight() + 2.0f;
    // Between two cards the marker sits in the middle of their gap; the ends, handled above, put
    // it 2 pixels outside the outer card.
    return (cardLayouts[(size_t) index - 1].cardBounds.getRight() + cardLayouts[(size_t) index].cardBounds.getX()) * 0.5f;
}

// Adds one layout per event in snapshot order, so a slot number is also an index into cardLayouts.
// scrollX is used as it stands; the scrolling and zooming methods bring it into range first. The
// old rectangles go before the early return, so an empty timeline keeps no hit areas.
void KorvuPanel::rebuildCardLayouts()
{
    cardLayouts.clear();  // keeps its capacity
    timelineLayer = {};
    scrollTrackBounds = {};
    scrollThumbBounds = {};
    if (timelineBounds.isEmpty() || eventsSnapshot.empty())
        return;

    const float virtualWidth = getVirtualTimelineWidth();
    const float maxScroll = getMaxScrollX();
    const double totalBeats = clampedBars (processor) * 4.0;

    const auto timeline = timelineBounds.toFloat();
    const float cardTop = timeline.getY() + kRulerHeight + 8.0f;
    // The ruler and an 8 pixel gap lie above the cards and 7 pixels below, so a 200 pixel timeline
    // has cards 157 tall, or 141 with the scrollbar.
    float cardHeight = timeline.getHeight() - kRulerHeight - 15.0f;
    if (maxScroll > 1.0f)
        cardHeight -= 16.0f;  // room for the scrollbar

    for (size_t i = 0; i < eventsSnapshot.size(); ++i)
    {
        const auto& event = eventsSnapshot[i];
        const float slotLeft = timeline.getX() - scrollX + (float) (event.startBeat / totalBeats * virtualWidth);
        const float slotWidth = (float) (event.lengthBeats / totalBeats * virtualWidth);
        // Narrow cards give up some of the gap between them rather than their face.
        const float inset = juce::jlimit (2.0f, 4.0f, slotWidth * 0.1f);

        CardLayout layout;
        layout.slot = (int) i;
        // The inset is a tenth of the slot within 2 to 4 pixels: a 30 pixel slot loses 3 on each
        // side and leaves a 24 pixel card.
        layout.cardBounds = { slotLeft + inset, cardTop, slotWidth - 2.0f * inset, cardHeight };
        const float cardRight = layout.cardBounds.getRight();
        // The icons on the right are placed from the card's right edge, with 3 pixels between the
        // two.
        layout.lockIconBounds = { cardRight - 25.0f, cardTop + 8.0f, 18.0f, 18.0f };
        layout.playFromIconBounds = { cardRight - 46.0f, cardTop + 8.0f, 18.0f, 18.0f };
        layout.menuIconBounds = { layout.cardBounds.getX() + 8.0f, cardTop + 8.0f, 20.0f, 18.0f };
        const auto c = layout.cardBounds;
        const float nominalSize = c.getWidth() < 48.0f ? 12.5f : (c.getWidth() < 72.0f ? 15.5f : (c.getWidth() < 105.0f ? 20.0f : 25.0f));
        layout.name = fitChordName (event.spec.getDisplayNameForms (processor.getDocument().preferFlatsForCurrentKey()),
                                    getNameArea (c).getWidth() - (c.getWidth() >= 40.0f ? 8.0f : 0.0f), nominalSize, kNameFloorSize);
        // The handle is 12 pixels wide and centred on the boundary between two slots, so it
        // reaches over both cards. The last card has no neighbour to trade length with and gets
        // none.
        if (i + 1 < eventsSnapshot.size())
            layout.resizeHandleBounds = { slotLeft + slotWidth - 6.0f, cardTop, 12.0f, cardHeight };
        cardLayouts.push_back (layout);
    }

    if (maxScroll > 1.0f)
    {
        scrollTrackBounds = { timeline.getX() + 12.0f, timeline.getBottom() - 12.0f, timeline.getWidth() - 24.0f, 6.0f };
        // The thumb's share of the track is the visible share of the phrase, but at least 40
        // pixels so it can be grabbed. With 800 of 3200 pixels visible, a 776 pixel track gets a
        // 194 pixel thumb.
        const float thumbWidth = juce::jmax (40.0f, timeline.getWidth() / virtualWidth * scrollTrackBounds.getWidth());
        // The scroll range maps onto the track left over beside the thumb: at scroll 1200 of 2400
        // the thumb starts 582 * 0.5 = 291 pixels in.
        const float thumbX = scrollTrackBounds.getX() + (scrollTrackBounds.getWidth() - thumbWidth) * (scrollX / maxScroll);
        scrollThumbBounds = { thumbX, scrollTrackBounds.getY(), thumbWidth, 6.0f };
    }
}

//==============================================================================
void KorvuPanel::hoverAt (juce::Point<float> p)
{
    int card = -1, lockIcon = -1, playFromIcon = -1, menuIcon = -1, resizeEdge = -1;

    // Boundaries go before cards because their handles overlap the card edges. Over a handle, no
    // card or icon counts as hovered.
    for (const auto& layout : cardLayouts)
        if (! layout.resizeHandleBounds.isEmpty() && layout.resizeHandleBounds.contains (p))
        {
            resizeEdge = layout.slot;
            break;
        }

    if (resizeEdge >= 0)
    {
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    }
    else
    {
        setMouseCursor (juce::MouseCursor::NormalCursor);
        for (const auto& layout : cardLayouts)
        {
            if (! layout.cardBounds.contains (p))
                continue;
            card = layout.slot;
            // The grown lock and play areas overlap by 3 pixels. The lock is tested first here and
            // in pressAt, so the icon that lights up is the one a click reaches.
            if (containsGrown (layout.lockIconBounds, p, kIconHitMargin))
                lockIcon = layout.slot;
            else if (containsGrown (layout.playFromIconBounds, p, kIconHitMargin))
                playFromIcon = layout.slot;
            else if (containsGrown (layout.menuIconBounds, p, kIconHitMargin))
                menuIcon = layout.slot;
            break;
        }
    }

    // Pointer moves within the same target leave the window unpainted.
    const bool changed = card != hoveredCard || lockIcon != hoveredLockIcon || playFromIcon != hoveredPlayFromIcon
                      || menuIcon != hoveredMenuIcon || resizeEdge != hoveredResizeEdge;
    hoveredCard = card;
    hoveredLockIcon = lockIcon;
    hoveredPlayFromIcon = playFromIcon;
    hoveredMenuIcon = menuIcon;
    hoveredResizeEdge = resizeEdge;
    if (changed)
        repaintWholeWindow();
}

void KorvuPanel::clearHover()
{
    const bool changed = hoveredCard >= 0 || hoveredLockIcon >= 0 || hoveredPlayFromIcon >= 0 || hoveredMenuIcon >= 0
                      || hoveredResizeEdge >= 0;
    hoveredCard = hoveredLockIcon = hoveredPlayFromIcon = hoveredMenuIcon = hoveredResizeEdge = -1;
    if (changed)
        repaintWholeWindow();
}

// Looks for a target in a fixed order: scrollbar, then boundary, then card. The first hit takes
// the press.
void KorvuPanel::pressAt (juce::Point<float> p, bool isPopupMenuClick)
{
    grabKeyboardFocus();  // keyboard playing keeps working after a click

    // The 6 pixel track answers over 14 pixels of height. The empty test comes first because
    // expanding an empty rectangle would give it an area.
    if (! scrollTrackBounds.isEmpty() && scrollTrackBounds.expanded (4.0f).contains (p))
    {
        isDraggingScrollbar = true;
        if (scrollThumbBounds.contains (p))
        {
            // Remembers where on the thumb it was taken, so the drag doesn't make it jump.
            scrollGrabOffset = p.x - scrollThumbBounds.getX();
            return;
        }

        // A click beside the thumb centres it on the pointer, and the drag goes on from there.
        scrollGrabOffset = scrollThumbBounds.getWidth() * 0.5f;
        // At least 1, so a thumb as wide as the track doesn't cause a division by zero.
        const float travel = juce::jmax (scrollTrackBounds.getWidth() - scrollThumbBounds.getWidth(), 1.0f);
        const float fraction = juce::jlimit (0.0f, 1.0f, (p.x - scrollTrackBounds.getX() - scrollThumbBounds.getWidth() * 0.5f) / travel);
        scrollX = fraction * getMaxScrollX();
        rebuildCardLayouts();
        repaintWholeWindow();
        return;
    }

    // A popup click skips the handles and opens the menu of the card under it, even close to a
    // boundary.
    if (! isPopupMenuClick)
    {
        for (const auto& layout : cardLayouts)
            if (! layout.resizeHandleBounds.isEmpty() && layout.resizeHandleBounds.contains (p))
            {
                resizeSlot = layout.slot;
                setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
                repaintWholeWindow();
                return;
            }
    }

    for (const auto& layout : cardLayouts)
    {
        if (! layout.cardBounds.contains (p))
            continue;

        const int slot = layout.slot;
        if (isPopupMenuClick || containsGrown (layout.menuIconBounds, p, kIconHitMargin))
        {
            showChordEditMenu (slot, localPointToGlobal (p).roundToInt());
        }
        else if (containsGrown (layout.lockIconBounds, p, kIconHitMargin))
        {
            processor.getDocument().toggleSlotLock (slot);
            refreshSnapshots();
        }
        else if (containsGrown (layout.playFromIconBounds, p, kIconHitMargin))
        {
            if (followAudioOutput())
                processor.getPlayer().triggerPlayFromSlot (slot);
            repaintWholeWindow();
        }
        else
        {
            // The chord sounds while the card is held.
            processor.getPlayer().noteOnChordSlot (slot);
            pressedSlot = slot;
            pressTimeMs = juce::Time::getMillisecondCounter();
            pressPosition = p;
            isDraggingCard = false;
            dragSourceSlot = dropInsertIndex = -1;
            repaintWholeWindow();
        }
        // Leaves at once, so the layout reference isn't used again if a handler has rebuilt
        // cardLayouts.
        return;
    }
}

void KorvuPanel::dragTo (juce::Point<float> p)
{
    if (isDraggingScrollbar)
    {
        const float travel = juce::jmax (scrollTrackBounds.getWidth() - scrollThumbBounds.getWidth(), 1.0f);
        const float fraction = juce::jlimit (0.0f, 1.0f, (p.x - scrollTrackBounds.getX() - scrollGrabOffset) / travel);
        scrollX = fraction * getMaxScrollX();
        rebuildCardLayouts();
        repaintWholeWindow();
    }
    else if (resizeSlot >= 0)
    {
        // The processor snaps the boundary and keeps the minimum lengths.
        processor.getDocument().resizeBoundaryBetweenSlots (resizeSlot, screenXToBeat (p.x));
        refreshSnapshots();
    }
    else if (pressedSlot >= 0 && ! isDraggingCard)
    {
        // Ten pixels in any direction separate a drag from an unsteady press, and a single card
        // has nowhere to move.
        if (pressPosition.getDistanceFrom (p) >= 10.0f && eventsSnapshot.size() >= 2)
        {
            processor.getPlayer().noteOffChordSlot (false);  // the held chord stops as the card lifts
            isDraggingCard = true;
            dragSourceSlot = pressedSlot;
            dragX = p.x;
            dropInsertIndex = computeDropInsertIndex (p.x);
            setMouseCursor (juce::MouseCursor::DraggingHandCursor);
            repaintWholeWindow();
        }
    }
    else if (isDraggingCard)
    {
        dragX = p.x;
        dropInsertIndex = computeDropInsertIndex (p.x);
        repaintWholeWindow();
    }
}

void KorvuPanel::releaseAt (juce::uint32 nowMs)
{
    if (isDraggingCard)
    {
        if (dragSourceSlot >= 0 && dropInsertIndex >= 0)
        {
            processor.getDocument().moveChordSlot (dragSourceSlot, dropInsertIndex);
            refreshSnapshots();
        }
        isDraggingCard = false;
        // pressedSlot is cleared without another note off, because dragTo sent it when the card
        // lifted.
        dragSourceSlot = dropInsertIndex = pressedSlot = -1;
        setMouseCursor (juce::MouseCursor::NormalCursor);
        repaintWholeWindow();
        return;
    }

    if (pressedSlot >= 0)
    {
        // A quick tap rings on briefly instead of being cut off.
        processor.getPlayer().noteOffChordSlot (nowMs - pressTimeMs < 180);
        pressedSlot = -1;
        repaintWholeWindow();
    }

    if (isDraggingScrollbar || resizeSlot >= 0)
    {
        isDraggingScrollbar = false;
        resizeSlot = -1;
        setMouseCursor (juce::MouseCursor::NormalCursor);
        repaintWholeWindow();
    }
}

void KorvuPanel::scrollByWheel (juce::Point<float> p, float deltaX, float deltaY, bool zooms)
{
    if (! timelineBounds.toFloat().contains (p))
        return;

    // The stronger axis wins, so sideways and upright wheels both work; equal amounts use deltaY.
    const float delta = std::abs (deltaY) < std::abs (deltaX) ? deltaX : deltaY;
    if (zooms)
    {
        setTimelineZoom (timelineZoom + delta, p.x);
        return;
    }

    if (getMaxScrollX() <= 0.0f)
        return;
    // A delta of 0.5 moves the view 110 pixels towards the start.
    scrollX = juce::jlimit (0.0f, getMaxScrollX(), scrollX - 220.0f * delta);
    rebuildCardLayouts();
    repaintWholeWindow();
}

// Scrolls one step per call while a dragged card is near either end of the timeline, so the drop
// can reach cards out of view.
void KorvuPanel::autoScrollWhileDragging()
{
    if (! isDraggingCard || timelineBounds.isEmpty() || getMaxScrollX() <= 0.0f)
        return;

    const float left = (float) timelineBounds.getX();
    const float width = (float) timelineBounds.getWidth();
    float step = 0.0f;
    // The step grows across the last 60 pixels: just inside the zone it is 2.4 pixels, halfway 8,
    // and past the edge up to 24.
    if (dragX < left + 60.0f)
        step = -16.0f * juce::jlimit (0.15f, 1.5f, (left + 60.0f - dragX) / 60.0f);
    else if (dragX > left + width - 60.0f)
        step = 16.0f * juce::jlimit (0.15f, 1.5f, (dragX - (left + width - 60.0f)) / 60.0f);

    if (std::abs (step) > 0.1f)
    {
        scrollX = juce::jlimit (0.0f, getMaxScrollX(), scrollX + step);
        rebuildCardLayouts();
        dropInsertIndex = computeDropInsertIndex (dragX);  // the cards moved under a still pointer
    }
}

juce::String KorvuPanel::getTooltip()
{
    // The hovered slot may be older than the snapshot, so it is checked against the size before
    // use.
    if (hoveredCard < 0 || (size_t) hoveredCard >= eventsSnapshot.size() || isDraggingCard || resizeSlot >= 0)
        return {};
    return ChordCardText::describe (eventsSnapshot[(size_t) hoveredCard], processor.getDocument().preferFlatsForCurrentKey(), processor.getDocument().settings().getOctaveShift());
}

juce::Rectangle<int> KorvuPanel::getTooltipAnchorArea()
{
    if (hoveredCard < 0 || (size_t) hoveredCard >= cardLayouts.size())
        return {};
    return cardLayouts[(size_t) hoveredCard].cardBounds.getSmallestIntegerContainer();
}

//==============================================================================
void KorvuPanel::mouseMove (const juce::MouseEvent& event) { hoverAt (event.position); }
// The pointer went onto a control or a menu, or out of the window: no mouseMove follows.
void KorvuPanel::mouseExit (const juce::MouseEvent&) { clearHover(); }
void KorvuPanel::mouseDown (const juce::MouseEvent& event) { pressAt (event.position, event.mods.isPopupMenu()); }
void KorvuPanel::mouseDrag (const juce::MouseEvent& event) { dragTo (event.position); }
void KorvuPanel::mouseUp (const juce::MouseEvent&) { releaseAt (juce::Time::getMillisecondCounter()); }

void KorvuPanel::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    scrollByWheel (event.position, wheel.deltaX, wheel.deltaY, event.mods.isCommandDown() || event.mods.isCtrlDown());
}

} // namespace Korvu
