/*
 * Shows the phrase as chord cards along a beat axis that can be zoomed and scrolled, and turns the
 * mouse into playing, reordering and resizing. showProgression() takes snapshots from the
 * document, and rebuildCardLayouts() turns them into rectangles that the hit tests read. Those
 * rectangles include the scroll position, so a change of size, zoom, scroll or events needs a
 * rebuild. A press starts one gesture, which mouseDrag() continues and release() ends; a slot of
 * -1 means none. Edits go to the document first and are then announced through
 * onProgressionEdited.
 */
#include "editor/ChordTimelineComponent.h"

#include "editor/ChordCardText.h"
#include "theme/Theme.h"

#include <cmath>

namespace Korvu
{
namespace
{
    constexpr float kRulerHeight = 28.0f;
    constexpr float kIconHitMargin = 3.0f;
    constexpr float kNameFloorSize = 10.0f;  // the smallest chord name still read at a glance

    bool containsGrown (juce::Rectangle<float> area, juce::Point<float> p, float margin)
    {
        return area.expanded (margin).contains (p);
    }
} // namespace

ChordTimelineComponent::ChordTimelineComponent (KorvuAudioProcessor& p) : processor (p)
{
    // The window keeps the keys for the chord keys; a click here hands them back through onPressed.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);

    zoomSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    zoomSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    zoomSlider.setRange (0.0, 1.0, 0.0);
    zoomSlider.setDoubleClickReturnValue (true, 0.0);
    zoomSlider.setTooltip ("Timeline zoom: from the whole phrase to four bars (Ctrl + mouse wheel over the timeline)");
    zoomSlider.setWantsKeyboardFocus (false);
    zoomSlider.setMouseClickGrabsKeyboardFocus (false);
    // The slider has no pointer position over the cards, so it zooms around the middle of the
    // well.
    zoomSlider.onValueChange = [this] { zoomTo ((float) zoomSlider.getValue(), (float) getWellBounds().getCentreX()); };
    // A control is drawn again only when it changes itself; the playhead passing just copies its image.
    zoomSlider.setBufferedToImage (true);
    addAndMakeVisible (zoomSlider);
}

ChordTimelineComponent::~ChordTimelineComponent() = default;

void ChordTimelineComponent::showProgression()
{
    // The snapshots come first and the layouts last, with the scroll clamped in between, because a
    // shorter phrase can leave the old scroll position beyond its end.
    eventsSnapshot = processor.getDocument().getEventsSnapshot();
    performedSnapshot = processor.getDocument().getPerformedNotesSnapshot();
    clampScroll();
    rebuildCardLayouts();
}

int ChordTimelineComponent::clampedBars() const
{
    // The lower limit of one bar also keeps getVirtualWidth() from dividing by zero.
    return juce::jlimit (1, 16, processor.getDocument().settings().getLengthBars());
}

juce::Rectangle<int> ChordTimelineComponent::getWellBounds() const
{
    // The strip cut off at the bottom holds the zoom slider, so wheel turns there do not count as
    // being over the cards.
    return getLocalBounds().withTrimmedBottom (kHelpRowHeight);
}

void ChordTimelineComponent::resized()
{
    const auto well = getWellBounds();
    zoomSlider.setBounds (well.getX() + 40, well.getBottom() + 2, 120, 18);
    restingImage = {};
    clampScroll();
    rebuildCardLayouts();
}

//==============================================================================
float ChordTimelineComponent::getVirtualWidth() const
{
    const auto well = getWellBounds();
    // Without a usable size a positive width is still returned, because zoomTo() and beatAt()
    // divide by it.
    if (well.getWidth() <= 0 || well.getHeight() <= 0)
        return 800.0f;
    // Zoomed out the whole phrase fills the timeline; zoomed in, four bars do.
    // Between the two the bar width moves geometrically, so each wheel step
    // feels the same.
    const float bars = (float) clampedBars();
    // With a well of 1600 px, 16 bars and four bars in the close view, a bar is 100 px zoomed out
    // and 400 zoomed in. At zoom 0.5 it is 100 * 4^0.5 = 200 px, so the phrase is 3200 px wide.
    // For a phrase no longer than the close view both widths are equal, and zooming changes
    // nothing.
    const float fitBarWidth = (float) well.getWidth() / bars;
    const float closeBarWidth = juce::jmax (fitBarWidth, (float) well.getWidth() / kBarsInCloseView);
    return bars * fitBarWidth * std::pow (closeBarWidth / fitBarWidth, zoom);
}

void ChordTimelineComponent::zoomTo (float newZoom, float anchorX)
{
    newZoom = juce::jlimit (0.0f, 1.0f, newZoom);
    // Compared after clamping, so turning the wheel further at either end of the range causes no
    // rebuild.
    if (newZoom == zoom)
        return;

    // The beat under the anchor stays where it is.
    const float left = (float) getWellBounds().getX();
    // Must be worked out before zoom changes, because getVirtualWidth() reads it. With the anchor
    // 800 px into a 1600 px phrase the fraction is 0.5; at a width of 3200 the scroll becomes 1600
    // - 800 = 800, and the same beat is under the anchor.
    const float fraction = (anchorX - left + scrollX) / getVirtualWidth();
    zoom = newZoom;
    scrollX = juce::jlimit (0.0f, getMaxScrollX(), fraction * getVirtualWidth() - (anchorX - left));
    // Set without a notification: the zoom is already applied, and the slider's handler would only
    // call back into this method.
    zoomSlider.setValue (zoom, juce::dontSendNotification);
    rebuildCardLayouts();
    repaintAll();
}

float ChordTimelineComponent::getMaxScrollX() const
{
    const auto well = getWellBounds();
    if (well.isEmpty())
        return 0.0f;
    // Zero when the phrase fits the well, which also means no scrollbar and no wheel scrolling.
    return juce::jmax (0.0f, getVirtualWidth() - (float) well.getWidth());
}

void ChordTimelineComponent::clampScroll()
{
    scrollX = juce::jlimit (0.0f, juce::jmax (0.0f, getMaxScrollX()), scrollX);
}

void ChordTimelineComponent::setScrollX (float newScrollX)
{
    // The cards' rectangles are in screen positions, so even a plain scroll has to lay them out
    // again before the repaint.
    scrollX = juce::jlimit (0.0f, getMaxScrollX(), newScrollX);
    rebuildCardLayouts();
    repaintAll();
}

double ChordTimelineComponent::beatAt (float x) const
{
    const double beats = totalBeats();
    // The reverse of how rebuildCardLayouts() places a slot. The limits below keep a drag past
    // either end of the well on a beat within the phrase.
    const double beat = (double) (x - (float) getWellBounds().getX() + scrollX) / (double) getVirtualWidth() * beats;
    return juce::jlimit (0.0, beats, beat);
}

int ChordTimelineComponent::computeDropInsertIndex (float x) const
{
    // The result names a gap and not a card: 0 is before the first card and the card count is
    // after the last. With centres at 100, 200 and 300, x = 150 gives 1 and x = 350 gives 3.
    for (size_t i = 0; i < cardLayouts.size(); ++i)
        if (x < cardLayouts[i].cardBounds.getCentreX())
            return (int) i;
    return (int) cardLayouts.size();
}

float ChordTimelineComponent::getDropIndicatorX (int index) const
{
    if (cardLayouts.empty())
        return (float) getWellBounds().getX();
    if (index < 1)
        return cardLayouts.front().cardBounds.getX() - 2.0f;
    if (index >= (int) cardLayouts.size())
        return cardLayouts.back().cardBounds.getRight() + 2.0f;
    // An inner gap is marked halfway between its two neighbours; the outer ones above lie 2 px
    // outside the row.
    return (cardLayouts[(size_t) index - 1].cardBounds.getRight() + cardLayouts[(size_t) index].cardBounds.getX()) * 0.5f;
}

void ChordTimelineComponent::rebuildCardLayouts()
{
    // Everything is emptied before the early return, so a phrase without events leaves no old card
    // or scrollbar to be hit. Pointers and references into cardLayouts end here.
    cardLayouts.clear();  // keeps its capacity
    restingImage = {};
    scrollTrackBounds = {};
    scrollThumbBounds = {};
    const auto well = getWellBounds();
    if (well.isEmpty() || eventsSnapshot.empty())
        return;

    const float virtualWidth = getVirtualWidth();
    const float maxScroll = getMaxScrollX();
    const double beats = totalBeats();

    const auto timeline = well.toFloat();
    const float cardTop = timeline.getY() + kRulerHeight + 8.0f;
    float cardHeight = timeline.getHeight() - kRulerHeight - 15.0f;
    if (maxScroll > 1.0f)
        cardHeight -= 16.0f;  // room for the scrollbar

    const bool flats = processor.getDocument().preferFlatsForCurrentKey();
    for (size_t i = 0; i < eventsSnapshot.size(); ++i)
    {
        const auto& event = eventsSnapshot[i];
        // Beats become pixels in proportion. With 64 beats over 1600 px and no scroll, a chord of
        // 4 beats at beat 8 has its slot from 200 to 300; the inset is limited to 4, so the card
        // runs from 204 to 296.
        const float slotLeft = timeline.getX() - scrollX + (float) (event.startBeat / beats * virtualWidth);
        const float slotWidth = (float) (event.lengthBeats / beats * virtualWidth);
        // Narrow cards give up some of the gap between them rather than their face.
        const float inset = juce::jlimit (2.0f, 4.0f, slotWidth * 0.1f);

        CardLayout layout;
        layout.slot = (int) i;
        layout.cardBounds = { slotLeft + inset, cardTop, slotWidth - 2.0f * inset, cardHeight };
        const float cardRight = layout.cardBounds.getRight();
        layout.lockIconBounds = { cardRight - 25.0f, cardTop + 8.0f, 18.0f, 18.0f };
        layout.playFromIconBounds = { cardRight - 46.0f, cardTop + 8.0f, 18.0f, 18.0f };
        layout.menuIconBounds = { layout.cardBounds.getX() + 8.0f, cardTop + 8.0f, 20.0f, 18.0f };
        const auto c = layout.cardBounds;
        // The starting size goes by the card's width, and fitChordName() then shrinks or shortens
        // the name as needed. A card 92 px wide starts at 20 and offers 92 - 4 - 8 = 80 px for the
        // text.
        const float nominalSize = c.getWidth() < 48.0f ? 12.5f : (c.getWidth() < 72.0f ? 15.5f : (c.getWidth() < 105.0f ? 20.0f : 25.0f));
        layout.name = fitChordName (event.spec.getDisplayNameForms (flats),
                                    getNameArea (c).getWidth() - (c.getWidth() >= 40.0f ? 8.0f : 0.0f), nominalSize, kNameFloorSize);
        // The last card has no boundary to drag after it. The others get a 12 px strip centred on
        // the slot's end, which reaches over the edges of both neighbours.
        if (i + 1 < eventsSnapshot.size())
            layout.resizeHandleBounds = { slotLeft + slotWidth - 6.0f, cardTop, 12.0f, cardHeight };
        cardLayouts.push_back (layout);
    }

    if (maxScroll > 1.0f)
    {
        scrollTrackBounds = { timeline.getX() + 12.0f, timeline.getBottom() - 12.0f, timeline.getWidth() - 24.0f, 6.0f };
        // The thumb is to the track what the well is to the phrase: 1600 of 3200 px gives half of
        // a 1576 px track, so 788. It stays at least 40 px wide to remain easy to grab. Dividing
        // by maxScroll below is possible because this block needs it to be above 1.
        const float thumbWidth = juce::jmax (40.0f, timeline.getWidth() / virtualWidth * scrollTrackBounds.getWidth());
        const float thumbX = scrollTrackBounds.getX() + (scrollTrackBounds.getWidth() - thumbWidth) * (scrollX / maxScroll);
        scrollThumbBounds = { thumbX, scrollTrackBounds.getY(), thumbWidth, 6.0f };
    }
}

juce::Rectangle<float> ChordTimelineComponent::getNameArea (juce::Rectangle<float> c)
{
    // Starts below the top rows with the icons and takes about a third of the card. On cards lower
    // than about 36 px the space left under those rows is the smaller limit.
    return { c.getX() + 2.0f, c.getY() + 24.0f, c.getWidth() - 4.0f, juce::jmin (c.getHeight() - 24.0f, 0.34f * c.getHeight()) };
}

//==============================================================================
bool ChordTimelineComponent::Hover::operator== (const Hover& other) const
{
    // All five fields count, so moving from a card onto its own icon is a change. A field added to
    // Hover must be compared here, or setHover() would skip the repaint.
    return card == other.card && lockIcon == other.lockIcon && playFromIcon == other.playFromIcon && menuIcon == other.menuIcon
        && resizeEdge == other.resizeEdge;
}

const ChordTimelineComponent::CardLayout* ChordTimelineComponent::resizeHandleAt (juce::Point<float> p) const
{
    // The pointer returned refers into cardLayouts, so it must not be kept across a rebuild.
    for (const auto& layout : cardLayouts)
        if (! layout.resizeHandleBounds.isEmpty() && layout.resizeHandleBounds.contains (p))
            return &layout;
    return nullptr;
}

ChordTimelineComponent::Hover ChordTimelineComponent::findHover (juce::Point<float> p) const
{
    Hover found;
    // Edges come before cards because the strips overlap them. The card stays unset in that case,
    // so no tooltip shows over an edge.
    if (const auto* edge = resizeHandleAt (p))
    {
        found.resizeEdge = edge->slot;
        return found;
    }

    for (const auto& layout : cardLayouts)
    {
        if (! layout.cardBounds.contains (p))
            continue;
        found.card = layout.slot;
        // With their margins the lock and play icons overlap by 3 px. The lock is tested first
        // here and in pressCard(), so the lit icon is the one that a click there uses.
        if (containsGrown (layout.lockIconBounds, p, kIconHitMargin))
            found.lockIcon = layout.slot;
        else if (containsGrown (layout.playFromIconBounds, p, kIconHitMargin))
            found.playFromIcon = layout.slot;
        else if (containsGrown (layout.menuIconBounds, p, kIconHitMargin))
            found.menuIcon = layout.slot;
        break;
    }
    return found;
}

void ChordTimelineComponent::setHover (const Hover& now)
{
    // Mouse moves arrive constantly, so a repaint is asked for just when the pointer reaches
    // something else.
    if (now == hovered)
        return;
    hovered = now;
    repaintAll();
}

void ChordTimelineComponent::hoverAt (juce::Point<float> p)
{
    const auto now = findHover (p);
    setMouseCursor (now.resizeEdge >= 0 ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
    setHover (now);
}

bool ChordTimelineComponent::pressScrollbar (juce::Point<float> p)
{
    // The margin makes the 6 px track answer over 14 px. The track is empty while the phrase fits,
    // and the press then goes on to the cards.
    if (scrollTrackBounds.isEmpty() || ! scrollTrackBounds.expanded (4.0f).contains (p))
        return false;

    isDraggingScrollbar = true;
    if (scrollThumbBounds.contains (p))
    {
        // Remembers where on the thumb it was taken, so that it does not jump under the pointer
        // when the drag starts.
        scrollGrabOffset = p.x - scrollThumbBounds.getX();
        return true;
    }

    // A click beside the thumb centres it on the pointer, and the drag goes on from there.
    scrollGrabOffset = scrollThumbBounds.getWidth() * 0.5f;
    dragScrollbarTo (p.x);
    return true;
}

void ChordTimelineComponent::dragScrollbarTo (float x)
{
    // The thumb's left edge travels this far. The minimum of 1 avoids a division by zero when the
    // thumb is as wide as the track. With a track from 12, a travel of 788 and a grab offset of
    // 44, x = 450 gives 394 / 788, half of the scroll range.
    const float travel = juce::jmax (scrollTrackBounds.getWidth() - scrollThumbBounds.getWidth(), 1.0f);
    const float fraction = juce::jlimit (0.0f, 1.0f, (x - scrollTrackBounds.getX() - scrollGrabOffset) / travel);
    setScrollX (fraction * getMaxScrollX());
}

void ChordTimelineComponent::pressCard (const CardLayout& layout, juce::Point<float> p, bool isPopupMenuClick)
{
    // Copied first: layout refers into cardLayouts, which a rebuild during one of the callbacks
    // would clear.
    const int slot = layout.slot;
    if (isPopupMenuClick || containsGrown (layout.menuIconBounds, p, kIconHitMargin))
    {
        if (onChordMenuRequested != nullptr)
            onChordMenuRequested (slot, localPointToGlobal (p).roundToInt());
    }
    else if (containsGrown (layout.lockIconBounds, p, kIconHitMargin))
    {
        processor.getDocument().toggleSlotLock (slot);
        if (onProgressionEdited != nullptr)
            onProgressionEdited();
    }
    else if (containsGrown (layout.playFromIconBounds, p, kIconHitMargin))
    {
        // Without a canPlay callback, playing is allowed.
        if (canPlay == nullptr || canPlay())
            processor.getPlayer().triggerPlayFromSlot (slot);
        repaintAll();
    }
    else
    {
        // The chord sounds while the card is held.
        processor.getPlayer().noteOnChordSlot (slot);
        // Set in this branch alone, so a drag that begins on an icon neither moves the card nor
        // has a held chord to stop.
        pressedSlot = slot;
        pressPosition = p;
        isDraggingCard = false;
        dragSourceSlot = dropInsertIndex = -1;
        repaintAll();
    }
}

void ChordTimelineComponent::mouseDown (const juce::MouseEvent& event)
{
    if (onPressed != nullptr)
        onPressed();  // keyboard playing keeps working after a click

    const auto p = event.position;
    const bool isPopupMenuClick = event.mods.isPopupMenu();
    // The scrollbar is asked first, then the edges, then the cards, and the first that takes the
    // press ends the search.
    if (pressScrollbar (p))
        return;

    // A menu click on an edge passes on to the card beneath it, so the menu also opens there.
    if (const auto* edge = resizeHandleAt (p); edge != nullptr && ! isPopupMenuClick)
    {
        resizeSlot = edge->slot;
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
        repaintAll();
        return;
    }

    for (const auto& layout : cardLayouts)
        if (layout.cardBounds.contains (p))
            return pressCard (layout, p, isPopupMenuClick);
}

void ChordTimelineComponent::dragCardTo (juce::Point<float> p)
{
    if (! isDraggingCard)
    {
        // Until the pointer is 10 px away the press still counts as playing the chord, so an
        // unsteady click moves nothing. A single card has nowhere to go.
        if (pressPosition.getDistanceFrom (p) < 10.0f || eventsSnapshot.size() < 2)
            return;
        processor.getPlayer().noteOffChordSlot (false);  // the held chord stops as the card lifts
        isDraggingCard = true;
        dragSourceSlot = pressedSlot;
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    }
    // Kept for autoScrollWhileDragging(), which needs the position while the pointer rests near an
    // edge.
    dragX = p.x;
    dropInsertIndex = computeDropInsertIndex (p.x);
    repaintAll();
}

void ChordTimelineComponent::mouseDrag (const juce::MouseEvent& event)
{
    const auto p = event.position;
    if (isDraggingScrollbar)
    {
        dragScrollbarTo (p.x);
    }
    else if (resizeSlot >= 0)
    {
        // The processor snaps the boundary and keeps the minimum lengths.
        processor.getDocument().resizeBoundaryBetweenSlots (resizeSlot, beatAt (p.x));
        if (onProgressionEdited != nullptr)
            onProgressionEdited();
    }
    else if (pressedSlot >= 0)
    {
        dragCardTo (p);
    }
}

void ChordTimelineComponent::release (int heldForMs)
{
    if (isDraggingCard)
    {
        const bool drops = dragSourceSlot >= 0 && dropInsertIndex >= 0;
        // Copied because the drag state is cleared before the document and the callback are
        // called, so neither runs with a drag still open. The target gap is counted with the
        // dragged card still in its place: the end of a row of three is 3.
        const int from = dragSourceSlot, to = dropInsertIndex;
        isDraggingCard = false;
        dragSourceSlot = dropInsertIndex = pressedSlot = -1;
        setMouseCursor (juce::MouseCursor::NormalCursor);
        if (drops)
        {
            processor.getDocument().moveChordSlot (from, to);
            if (onProgressionEdited != nullptr)
                onProgressionEdited();
        }
        repaintAll();
        return;
    }

    // Reached when the press never became a drag. A tap of 120 ms passes true and a hold of 300 ms
    // passes false.
    if (pressedSlot >= 0)
    {
        // A quick tap rings on briefly instead of being cut off.
        processor.getPlayer().noteOffChordSlot (heldForMs < 180);
        pressedSlot = -1;
        repaintAll();
    }

    if (isDraggingScrollbar || resizeSlot >= 0)
    {
        isDraggingScrollbar = false;
        resizeSlot = -1;
        setMouseCursor (juce::MouseCursor::NormalCursor);
        repaintAll();
    }
}

void ChordTimelineComponent::scrollByWheel (juce::Point<float> p, float delta, bool zooms)
{
    if (! getWellBounds().toFloat().contains (p))
        return;
    // The whole zoom range is a delta of 1, and the pointer is the anchor.
    if (zooms)
        return zoomTo (zoom + delta, p.x);
    // A delta of 0.1 moves the view 22 px towards the start of the phrase.
    if (getMaxScrollX() > 0.0f)
        setScrollX (scrollX - 220.0f * delta);
}

void ChordTimelineComponent::autoScrollWhileDragging()
{
    const auto well = getWellBounds();
    if (! isDraggingCard || well.isEmpty() || getMaxScrollX() <= 0.0f)
        return;

    const float left = (float) well.getX();
    const float width = (float) well.getWidth();
    // Scrolls faster the deeper the pointer is in the 60 px zone at either end. Halfway into it
    // the factor is 0.5 and the step 8 px. The limits keep a step between 2.4 px and 24 px, the
    // latter reached 30 px outside the well.
    float step = 0.0f;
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

juce::String ChordTimelineComponent::getTooltip()
{
    // The hover can be older than the phrase, since showProgression() does not reset it, so the
    // index is checked against the present events. While a card or an edge is dragged there is no
    // tooltip.
    if (hovered.card < 0 || (size_t) hovered.card >= eventsSnapshot.size() || isDraggingCard || resizeSlot >= 0)
        return {};
    return ChordCardText::describe (eventsSnapshot[(size_t) hovered.card], processor.getDocument().preferFlatsForCurrentKey(), processor.getDocument().settings().getOctaveShift());
}

juce::Rectangle<int> ChordTimelineComponent::getTooltipAnchorArea()
{
    // Checked against the layouts and not the events, because those are empty while the well has
    // no size.
    if (hovered.card < 0 || (size_t) hovered.card >= cardLayouts.size())
        return {};
    return cardLayouts[(size_t) hovered.card].cardBounds.getSmallestIntegerContainer();
}

//==============================================================================
void ChordTimelineComponent::mouseMove (const juce::MouseEvent& event) { hoverAt (event.position); }
// The pointer went onto a control or a menu, or out of the window: no mouseMove follows.
void ChordTimelineComponent::mouseExit (const juce::MouseEvent&) { setHover ({}); }
void ChordTimelineComponent::mouseUp (const juce::MouseEvent& event) { release (event.getLengthOfMousePress()); }

void ChordTimelineComponent::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // The stronger axis counts, so a sideways swipe scrolls as well; when both are equal the
    // vertical one is used.
    const float delta = std::abs (wheel.deltaY) < std::abs (wheel.deltaX) ? wheel.deltaX : wheel.deltaY;
    scrollByWheel (event.position, delta, event.mods.isCommandDown() || event.mods.isCtrlDown());
}

} // namespace Korvu
