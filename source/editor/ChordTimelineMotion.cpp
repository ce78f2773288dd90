/*
 * Turns the player's state into repaint areas. Each look reads one MovingState, stores it in shown
 * and derives the lit flags from it; repaintWhatMoved compares that with the previous look and
 * invalidates the differences. Its areas come from the current card layouts, scroll and zoom, so a
 * change to those needs repaintAll instead.
 */
#include "editor/ChordTimelineComponent.h"

// What moves on the timeline between two ticks of the window: the playhead
// strip, the notes that lit up or went out, and the cards whose highlight
// changed. Only the areas where they were and where they are now are drawn
// again.

namespace Korvu
{
namespace
{
    constexpr float kPlayheadHalfWidth = 4.5f;  // the glow, the marker and a pixel of rounding either side
} // namespace

ChordTimelineComponent::MovingState ChordTimelineComponent::readMovingState() const
{
    MovingState state;
    state.playing = processor.getPlayer().isPlaying();
    state.playheadBeat = processor.getPlayer().getDisplayBeat();
    state.heldBeat = processor.getPlayer().getHeldSlotBeat();
    // Forced to -1 when stopped, so that stopping counts as a change of highlight and the card is
    // repainted unlit.
    state.highlightedSlot = state.playing ? processor.getPlayer().getHighlightedSlot() : -1;
    state.pendingSlot = processor.getPlayer().getPendingSlot();
    state.heldSlot = processor.getPlayer().getHeldSlot();
    return state;
}

bool ChordTimelineComponent::isLit (const PerformedNote& note, const MovingState& state)
{
    // The end is exclusive: a note at beat 2 lasting 1 beat is lit at 2.0 but not at 3.0, where
    // the next may start.
    const auto covers = [&note] (double beat) { return beat >= note.startBeat && beat < note.startBeat + note.lengthBeats; };
    return (state.playing && covers (state.playheadBeat)) || (state.heldBeat >= 0.0 && covers (state.heldBeat));
}

void ChordTimelineComponent::showMovingState (const MovingState& state)
{
    shown = state;
    litNotes.resize (performedSnapshot.size());
    for (size_t i = 0; i < performedSnapshot.size(); ++i)
        litNotes[i] = isLit (performedSnapshot[i], state);
}

void ChordTimelineComponent::showCurrentMotion()
{
    showMovingState (readMovingState());
}

void ChordTimelineComponent::repaintAll()
{
    // Update shown first, so that the next tick compares against what this full repaint draws.
    showCurrentMotion();
    repaint();
}

juce::RectangleList<int> ChordTimelineComponent::repaintWhatMoved()
{
    // Copies, because showCurrentMotion overwrites both shown and litNotes.
    const auto before = shown;
    const std::vector<bool> litBefore = litNotes;
    showCurrentMotion();
    const auto& now = shown;

    juce::RectangleList<int> areas;
    const auto add = [this, &areas] (juce::Rectangle<float> area)
    {
        // Rounds outwards, so partly covered edge pixels are included; areas outside the component
        // are dropped.
        const auto pixels = area.getSmallestIntegerContainer().getIntersection (getLocalBounds());
        if (pixels.isEmpty())
            return;
        areas.add (pixels);
        repaint (pixels);
    };

    // The old strip must be redrawn to erase the playhead, also when playback has just stopped.
    if (before.playing && (! now.playing || before.playheadBeat != now.playheadBeat))
        add (playheadArea (before.playheadBeat));
    if (now.playing && (! before.playing || before.playheadBeat != now.playheadBeat))
        add (playheadArea (now.playheadBeat));

    const std::pair<int, int> cardRoles[] { { before.highlightedSlot, now.highlightedSlot },
                                            { before.pendingSlot, now.pendingSlot },
                                            { before.heldSlot, now.heldSlot } };
    for (const auto& [was, is] : cardRoles)
        if (was != is)
        {
            add (cardArea (was));
            add (cardArea (is));
        }
    add (cardArea (now.pendingSlot));  // a queued card pulses

    // An index beyond the old flags is a note not seen before, and counts as changed.
    for (size_t i = 0; i < litNotes.size(); ++i)
        if (i >= litBefore.size() || litBefore[i] != litNotes[i])
            add (litNoteArea (i));
    return areas;
}

juce::Rectangle<float> ChordTimelineComponent::playheadArea (double beat) const
{
    const auto t = getWellBounds().toFloat();
    // With beat 4 of 16, a virtual width of 800 and scrollX 100, x lies 200 - 100 = 100 px right
    // of the well's left edge.
    const float x = t.getX() - scrollX + (float) juce::jlimit (0.0, 1.0, beat / totalBeats()) * getVirtualWidth();
    return juce::Rectangle<float> (x - kPlayheadHalfWidth, t.getY(), 2.0f * kPlayheadHalfWidth, t.getHeight()).getIntersection (t);
}

juce::Rectangle<float> ChordTimelineComponent::cardArea (int slot) const
{
    // Slot -1 means no card and gives an empty area, which repaintWhatMoved skips.
    if (slot < 0 || (size_t) slot >= cardLayouts.size())
        return {};
    // The card's drop shadow reaches 10 px past it, 14 px below (see theme::drawHardwareCard).
    return cardLayouts[(size_t) slot].cardBounds.expanded (10.0f).withTrimmedBottom (-4.0f).getIntersection (getWellBounds().toFloat());
}

juce::Rectangle<float> ChordTimelineComponent::litNoteArea (size_t noteIndex) const
{
    const auto& note = performedSnapshot[noteIndex];
    if (note.slotIndex < 0 || (size_t) note.slotIndex >= cardLayouts.size() || (size_t) note.slotIndex >= eventsSnapshot.size())
        return {};
    const auto& event = eventsSnapshot[(size_t) note.slotIndex];
    const auto bar = getNoteBar (event, getNoteWell (cardLayouts[(size_t) note.slotIndex].cardBounds), note);
    // An empty bar is returned as it is, since expanding it would yield a 5 by 8 px area for a
    // note that isn't drawn.
    return bar.isEmpty() ? bar : bar.expanded (2.5f, 4.0f).getIntersection (getWellBounds().toFloat());
}

} // namespace Korvu
