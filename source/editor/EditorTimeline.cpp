#include "editor/PluginEditor.h"

#include <cmath>

namespace Korvu
{
namespace
{
    constexpr float kRulerHeight = 28.0f;
    constexpr float kIconHitMargin = 3.0f;

    bool containsGrown (juce::Rectangle<float> area, juce::Point<float> p, float margin)
    {
        return area.expanded (margin).contains (p);
    }

    int clampedBars (const KorvuAudioProcessor& processor) { return juce::jlimit (1, 16, processor.getLengthBars()); }
} // namespace

//==============================================================================
float KorvuAudioProcessorEditor::getVirtualTimelineWidth() const
{
    if (timelineBounds.getWidth() <= 0 || timelineBounds.getHeight() <= 0)
        return 800.0f;
    return juce::jmax ((float) clampedBars (processor) * kMinimumBarWidth, (float) timelineBounds.getWidth());
}

float KorvuAudioProcessorEditor::getMaxScrollX() const
{
    if (timelineBounds.isEmpty())
        return 0.0f;
    return juce::jmax (0.0f, getVirtualTimelineWidth() - (float) timelineBounds.getWidth());
}

double KorvuAudioProcessorEditor::screenXToBeat (float x) const
{
    const double totalBeats = clampedBars (processor) * 4.0;
    const double beat = (double) (x - (float) timelineBounds.getX() + scrollX) / (double) getVirtualTimelineWidth() * totalBeats;
    return juce::jlimit (0.0, totalBeats, beat);
}

int KorvuAudioProcessorEditor::computeDropInsertIndex (float x) const
{
    for (size_t i = 0; i < cardLayouts.size(); ++i)
        if (x < cardLayouts[i].cardBounds.getCentreX())
            return (int) i;
    return (int) cardLayouts.size();
}

float KorvuAudioProcessorEditor::getDropIndicatorX (int index) const
{
    if (cardLayouts.empty())
        return (float) timelineBounds.getX();
    if (index < 1)
        return cardLayouts.front().cardBounds.getX() - 2.0f;
    if (index >= (int) cardLayouts.size())
        return cardLayouts.back().cardBounds.getRight() + 2.0f;
    return (cardLayouts[(size_t) index - 1].cardBounds.getRight() + cardLayouts[(size_t) index].cardBounds.getX()) * 0.5f;
}

void KorvuAudioProcessorEditor::rebuildCardLayouts()
{
    cardLayouts.clear();  // keeps its capacity
    scrollTrackBounds = {};
    scrollThumbBounds = {};
    if (timelineBounds.isEmpty() || eventsSnapshot.empty())
        return;

    const float virtualWidth = getVirtualTimelineWidth();
    const float maxScroll = getMaxScrollX();
    const double totalBeats = clampedBars (processor) * 4.0;

    const auto timeline = timelineBounds.toFloat();
    const float cardTop = timeline.getY() + kRulerHeight + 8.0f;
    float cardHeight = timeline.getHeight() - kRulerHeight - 15.0f;
    if (maxScroll > 1.0f)
        cardHeight -= 16.0f;  // room for the scrollbar

    for (size_t i = 0; i < eventsSnapshot.size(); ++i)
    {
        const auto& event = eventsSnapshot[i];
        const float slotLeft = timeline.getX() - scrollX + (float) (event.startBeat / totalBeats * virtualWidth);
        const float slotWidth = juce::jmax (28.0f, (float) (event.lengthBeats / totalBeats * virtualWidth));

        CardLayout layout;
        layout.slot = (int) i;
        layout.cardBounds = { slotLeft + 4.0f, cardTop, slotWidth - 8.0f, cardHeight };
        const float cardRight = layout.cardBounds.getRight();
        layout.lockIconBounds = { cardRight - 25.0f, cardTop + 8.0f, 18.0f, 18.0f };
        layout.playFromIconBounds = { cardRight - 46.0f, cardTop + 8.0f, 18.0f, 18.0f };
        layout.menuIconBounds = { layout.cardBounds.getX() + 8.0f, cardTop + 8.0f, 20.0f, 18.0f };
        if (i + 1 < eventsSnapshot.size())
            layout.resizeHandleBounds = { slotLeft + slotWidth - 6.0f, cardTop, 12.0f, cardHeight };
        cardLayouts.push_back (layout);
    }

    if (maxScroll > 1.0f)
    {
        scrollTrackBounds = { timeline.getX() + 12.0f, timeline.getBottom() - 12.0f, timeline.getWidth() - 24.0f, 6.0f };
        const float thumbWidth = juce::jmax (40.0f, timeline.getWidth() / virtualWidth * scrollTrackBounds.getWidth());
        const float thumbX = scrollTrackBounds.getX() + (scrollTrackBounds.getWidth() - thumbWidth) * (scrollX / maxScroll);
        scrollThumbBounds = { thumbX, scrollTrackBounds.getY(), thumbWidth, 6.0f };
    }
}

//==============================================================================
void KorvuAudioProcessorEditor::hoverAt (juce::Point<float> p)
{
    int card = -1, lockIcon = -1, playFromIcon = -1, menuIcon = -1, resizeEdge = -1;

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
            if (containsGrown (layout.lockIconBounds, p, kIconHitMargin))
                lockIcon = layout.slot;
            else if (containsGrown (layout.playFromIconBounds, p, kIconHitMargin))
                playFromIcon = layout.slot;
            else if (containsGrown (layout.menuIconBounds, p, kIconHitMargin))
                menuIcon = layout.slot;
            break;
        }
    }

    const bool changed = card != hoveredCard || lockIcon != hoveredLockIcon || playFromIcon != hoveredPlayFromIcon
                      || menuIcon != hoveredMenuIcon || resizeEdge != hoveredResizeEdge;
    hoveredCard = card;
    hoveredLockIcon = lockIcon;
    hoveredPlayFromIcon = playFromIcon;
    hoveredMenuIcon = menuIcon;
    hoveredResizeEdge = resizeEdge;
    if (changed)
        repaint();
}

void KorvuAudioProcessorEditor::clearHover()
{
    const bool changed = hoveredCard >= 0 || hoveredLockIcon >= 0 || hoveredPlayFromIcon >= 0 || hoveredMenuIcon >= 0
                      || hoveredResizeEdge >= 0;
    hoveredCard = hoveredLockIcon = hoveredPlayFromIcon = hoveredMenuIcon = hoveredResizeEdge = -1;
    if (changed)
        repaint();
}

void KorvuAudioProcessorEditor::pressAt (juce::Point<float> p, bool isPopupMenuClick)
{
    grabKeyboardFocus();  // keyboard playing keeps working after a click

    if (! scrollTrackBounds.isEmpty() && scrollTrackBounds.expanded (4.0f).contains (p))
    {
        isDraggingScrollbar = true;
        if (scrollThumbBounds.contains (p))
        {
            scrollGrabOffset = p.x - scrollThumbBounds.getX();
            return;
        }

        // A click beside the thumb centres it on the pointer, and the drag goes on from there.
        scrollGrabOffset = scrollThumbBounds.getWidth() * 0.5f;
        const float travel = juce::jmax (scrollTrackBounds.getWidth() - scrollThumbBounds.getWidth(), 1.0f);
        const float fraction = juce::jlimit (0.0f, 1.0f, (p.x - scrollTrackBounds.getX() - scrollThumbBounds.getWidth() * 0.5f) / travel);
        scrollX = fraction * getMaxScrollX();
        rebuildCardLayouts();
        repaint();
        return;
    }

    if (! isPopupMenuClick)
    {
        for (const auto& layout : cardLayouts)
            if (! layout.resizeHandleBounds.isEmpty() && layout.resizeHandleBounds.contains (p))
            {
                resizeSlot = layout.slot;
                setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
                repaint();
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
            processor.toggleSlotLock (slot);
            refreshSnapshots();
        }
        else if (containsGrown (layout.playFromIconBounds, p, kIconHitMargin))
        {
            if (followAudioOutput())
                processor.triggerPlayFromSlot (slot);
            repaint();
        }
        else
        {
            // The chord sounds while the card is held.
            processor.noteOnChordSlot (slot);
            pressedSlot = slot;
            pressTimeMs = juce::Time::getMillisecondCounter();
            pressPosition = p;
            isDraggingCard = false;
            dragSourceSlot = dropInsertIndex = -1;
            repaint();
        }
        return;
    }
}

void KorvuAudioProcessorEditor::dragTo (juce::Point<float> p)
{
    if (isDraggingScrollbar)
    {
        const float travel = juce::jmax (scrollTrackBounds.getWidth() - scrollThumbBounds.getWidth(), 1.0f);
        const float fraction = juce::jlimit (0.0f, 1.0f, (p.x - scrollTrackBounds.getX() - scrollGrabOffset) / travel);
        scrollX = fraction * getMaxScrollX();
        rebuildCardLayouts();
        repaint();
    }
    else if (resizeSlot >= 0)
    {
        // The processor snaps the boundary and keeps the minimum lengths.
        processor.resizeBoundaryBetweenSlots (resizeSlot, screenXToBeat (p.x));
        refreshSnapshots();
    }
    else if (pressedSlot >= 0 && ! isDraggingCard)
    {
        if (pressPosition.getDistanceFrom (p) >= 10.0f && eventsSnapshot.size() >= 2)
        {
            processor.noteOffChordSlot (false);  // the held chord stops as the card lifts
            isDraggingCard = true;
            dragSourceSlot = pressedSlot;
            dragX = p.x;
            dropInsertIndex = computeDropInsertIndex (p.x);
            setMouseCursor (juce::MouseCursor::DraggingHandCursor);
            repaint();
        }
    }
    else if (isDraggingCard)
    {
        dragX = p.x;
        dropInsertIndex = computeDropInsertIndex (p.x);
        repaint();
    }
}

void KorvuAudioProcessorEditor::releaseAt (juce::uint32 nowMs)
{
    if (isDraggingCard)
    {
        if (dragSourceSlot >= 0 && dropInsertIndex >= 0)
        {
            processor.moveChordSlot (dragSourceSlot, dropInsertIndex);
            refreshSnapshots();
        }
        isDraggingCard = false;
        dragSourceSlot = dropInsertIndex = pressedSlot = -1;
        setMouseCursor (juce::MouseCursor::NormalCursor);
        repaint();
        return;
    }

    if (pressedSlot >= 0)
    {
        // A quick tap rings on briefly instead of being cut off.
        processor.noteOffChordSlot (nowMs - pressTimeMs < 180);
        pressedSlot = -1;
        repaint();
    }

    if (isDraggingScrollbar || resizeSlot >= 0)
    {
        isDraggingScrollbar = false;
        resizeSlot = -1;
        setMouseCursor (juce::MouseCursor::NormalCursor);
        repaint();
    }
}

void KorvuAudioProcessorEditor::scrollByWheel (juce::Point<float> p, float deltaX, float deltaY)
{
    if (! timelineBounds.toFloat().contains (p))
        return;
    if ((float) clampedBars (processor) * kMinimumBarWidth <= (float) timelineBounds.getWidth())
        return;

    const float delta = std::abs (deltaY) < std::abs (deltaX) ? deltaX : deltaY;
    scrollX = juce::jlimit (0.0f, getMaxScrollX(), scrollX - 220.0f * delta);
    rebuildCardLayouts();
    repaint();
}

void KorvuAudioProcessorEditor::autoScrollWhileDragging()
{
    if (! isDraggingCard || timelineBounds.isEmpty()
        || (float) clampedBars (processor) * kMinimumBarWidth <= (float) timelineBounds.getWidth())
        return;

    const float left = (float) timelineBounds.getX();
    const float width = (float) timelineBounds.getWidth();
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

//==============================================================================
void KorvuAudioProcessorEditor::mouseMove (const juce::MouseEvent& event) { hoverAt (event.position); }
// The pointer went onto a control or a menu, or out of the window: no mouseMove follows.
void KorvuAudioProcessorEditor::mouseExit (const juce::MouseEvent&) { clearHover(); }
void KorvuAudioProcessorEditor::mouseDown (const juce::MouseEvent& event) { pressAt (event.position, event.mods.isPopupMenu()); }
void KorvuAudioProcessorEditor::mouseDrag (const juce::MouseEvent& event) { dragTo (event.position); }
void KorvuAudioProcessorEditor::mouseUp (const juce::MouseEvent&) { releaseAt (juce::Time::getMillisecondCounter()); }

void KorvuAudioProcessorEditor::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    scrollByWheel (event.position, wheel.deltaX, wheel.deltaY);
}

} // namespace Korvu
