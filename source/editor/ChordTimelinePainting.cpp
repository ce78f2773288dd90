/*
 * Paints the inside of the chord timeline: ruler, cards with their notes, energy curve, playhead,
 * drag ghost and scrollbar. paint clips to the well, copies the cached picture of the resting
 * state and draws the live cards over it, then lit notes, playhead, drag and scrollbar, so later
 * items cover earlier ones. paintCard serves both passes: the cached one hands it a default look,
 * the live one a look from lookOf. isCardAtRest decides which cards need the live pass. The cache
 * is rebuilt here only when it is null or the display scale differs, so a change to layouts,
 * events, scroll position or the settings drawn on cards has to clear restingImage.
 */
#include "editor/ChordTimelineComponent.h"

#include "editor/ChordCardText.h"
#include "editor/ChordKeyMap.h"
#include "editor/PanelPainting.h"
#include "harmony/RomanNumeral.h"
#include "playback/SlotTriggerKeys.h"

#include <cmath>

// The timeline draws in two layers: the ruler, the cards at rest and the
// energy arc once into an image (they change only with the layout and the
// phrase), and over it, every frame, what is not at rest.

namespace Korvu
{
using namespace PanelPainting;

namespace
{
    // The ruler, the energy lane, the playhead's top and the drop indicator are all measured from
    // this height, so changing it moves them together.
    constexpr float kRulerHeight = 28.0f;

    // StemType::All and any value not listed fall back to the chord colour, so a note always gets
    // a visible stem colour.
    juce::Colour stemColour (StemType stem)
    {
        switch (stem)
        {
            case StemType::Bass: return theme::stemBass;
            case StemType::Topline: return theme::stemTopline;
            case StemType::Chords:
            case StemType::All:
            default: return theme::stemChords;
        }
    }
} // namespace

void ChordTimelineComponent::paintBackdrop (juce::Graphics& g) const
{
    const auto well = getWellBounds();
    if (! well.isEmpty())
        theme::drawRecessedWell (g, well.toFloat(), 14.0f, false, theme::accentEmber);

    // The help line lies in a 13 px strip that starts 4 px below the well, outside the area that
    // paint clips to.
    const auto helpArea = juce::Rectangle<float> ((float) well.getX() + 4.0f, (float) well.getBottom() + 4.0f,
                                                  (float) well.getWidth() - 8.0f, 13.0f);
    // The bytes are a UTF-8 bullet; fromUTF8 is needed because a juce::String made from a plain
    // char pointer expects ASCII.
    const auto dot = juce::String::fromUTF8 ("  \xe2\x80\xa2  ");
    drawTextIn (g, "ZOOM", helpArea.withWidth (34.0f), theme::textMuted, theme::makeFont (9.0f, false).withExtraKerningFactor (0.1f),
                juce::Justification::centredLeft);
    drawTextIn (g, "SPACE: PLAY/STOP" + dot + "HOLD A-L OR CARD: PLAY CHORD" + dot + "DRAG CARD: REORDER" + dot
                       + "DRAG EDGE: RESIZE" + dot + "RIGHT-CLICK: EDIT" + dot + "CTRL+WHEEL: ZOOM",
                helpArea, theme::textMuted, theme::makeFont (9.0f, false).withExtraKerningFactor (0.03f),
                juce::Justification::centredRight);
}

void ChordTimelineComponent::paint (juce::Graphics& g)
{
    // Everything below divides by or scales to the well, and an empty one would also ask for a
    // cache image without pixels.
    const auto t = getWellBounds().toFloat();
    if (t.isEmpty())
        return;

    juce::Graphics::ScopedSaveState clipState (g);
    {
        // The radius of 12.5 is the backdrop's 14 less the 1.5 px inset, so the clip follows the
        // rounded rim and scrolled cards cannot paint over it.
        juce::Path clip;
        clip.addRoundedRectangle (t.getX() + 1.5f, t.getY() + 1.5f, t.getWidth() - 3.0f, t.getHeight() - 3.0f, 12.5f);
        g.reduceClipRegion (clip);
    }

    paintRestingImage (g);

    // The sine of 0.012 per millisecond repeats about every 524 ms. pulse runs from 0 to 1, which
    // gives strongPulse a range of 0.55 to 1.0 and weakPulse one of 0.18 to 0.32. All cards in a
    // frame share these values and so blink together.
    const float pulse = 0.5f + 0.5f * (float) std::sin (0.012 * juce::Time::getMillisecondCounterHiRes());
    const float strongPulse = 0.55f + 0.45f * pulse;
    const float weakPulse = 0.18f + 0.14f * pulse;

    // Over it, what is not at rest: cards lit, hovered or moving, and lit notes.
    for (const auto& layout : cardLayouts)
        if (! isCardAtRest (layout.slot) && layout.cardBounds.getRight() >= t.getX() && layout.cardBounds.getX() <= t.getRight())
            paintCard (g, layout, lookOf (layout.slot, strongPulse, weakPulse));

    // Comes after the cached image, which holds these notes unlit, and before the playhead, which
    // has to stay on top.
    paintLitNotesOfCardsAtRest (g);
    paintPlayhead (g);
    paintCardDrag (g);
    paintScrollbar (g);
}

void ChordTimelineComponent::paintRestingImage (juce::Graphics& g)
{
    // Drawn once into an image at the display's scale.
    const auto t = getWellBounds().toFloat();
    const float scale = cacheScaleOf (g);
    // The exact comparison is enough, because the stored scale is a copy of the value the image
    // was made with. Moving to a display with another scale redraws the image at that resolution.
    if (restingImage.isNull() || restingImageScale != scale)
    {
        restingImageScale = scale;
        // Sized in physical pixels: a well of 800 by 200 at scale 1.5 gives 1200 by 300. The image
        // is cleared to transparent, so the backdrop shows through wherever nothing is drawn.
        restingImage = juce::Image (juce::Image::ARGB, juce::roundToInt (t.getWidth() * scale), juce::roundToInt (t.getHeight() * scale), true);
        juce::Graphics layer (restingImage);
        // The order matters: first the well's corner moves to the origin, then the scale applies.
        // With the well at x = 18 and scale 2, x = 118 lands on pixel 200, and the drawing code
        // can keep using component coordinates.
        layer.addTransform (juce::AffineTransform::translation (-t.getX(), -t.getY()).scaled (scale));
        paintAtRest (layer);
    }
    // The inverse of the transform above: pixel 200 / 2 + 18 is x = 118 again.
    g.drawImageTransformed (restingImage, juce::AffineTransform::scale (1.0f / scale).translated (t.getX(), t.getY()));
}

void ChordTimelineComponent::paintAtRest (juce::Graphics& g)
{
    const auto t = getWellBounds().toFloat();
    paintRuler (g);

    // Includes cards that are live at the moment, so hovering or playing a card does not force a
    // new image; paint simply draws the live version over this one. Cards scrolled wholly out of
    // the well are skipped.
    for (const auto& layout : cardLayouts)
        if (layout.cardBounds.getRight() >= t.getX() && layout.cardBounds.getX() <= t.getRight())
            paintCard (g, layout, {});

    const auto arc = processor.getDocument().settings().getEnergyArc();
    if (arc != EnergyArc::Flat)
        paintEnergyArc (g, arc);
}

void ChordTimelineComponent::paintRuler (juce::Graphics& g)
{
    const auto t = getWellBounds().toFloat();
    const int bars = clampedBars();
    // The virtual width is that of the whole zoomed progression, not of the visible well.
    const float barWidth = getVirtualWidth() / (float) bars;

    for (int i = 0; i < bars; ++i)
    {
        // With scrollX 300 and bars 200 px wide, bar index 2 starts 100 px inside the well, while
        // index 0 ends 100 px left of it and is skipped.
        const float x = t.getX() - scrollX + (float) i * barWidth;
        if (x > t.getRight() || x + barWidth < t.getX())
            continue;

        // The first bar starts at the well's own edge and needs no divider.
        if (i > 0)
        {
            g.setColour (juce::Colour (0xFF23242B));
            g.drawVerticalLine ((int) x, t.getY() + 2.0f, t.getBottom() - 2.0f);
        }
        g.setColour (juce::Colour (0xFF474952));
        g.drawVerticalLine ((int) x, t.getY() + 2.0f, t.getY() + 8.0f);
        // Marks the three inner quarters of a bar, each with a short tick in the ruler and a
        // fainter line below it. Cards are painted after the ruler and cover those lines.
        for (float quarter : { 0.25f, 0.5f, 0.75f })
        {
            const int beatX = (int) (x + quarter * barWidth);
            g.setColour (juce::Colour (0xFF26272E));
            g.drawVerticalLine (beatX, t.getY() + 2.0f, t.getY() + 5.0f);
            g.setColour (juce::Colour (0xFF191A20));
            g.drawVerticalLine (beatX, t.getY() + kRulerHeight, t.getBottom() - 2.0f);
        }
        drawTextIn (g, "BAR " + juce::String (i + 1), { x + 8.0f, t.getY() + 3.0f, barWidth - 10.0f, 13.0f }, theme::textMuted,
                    theme::makeFont (9.0f, false).withExtraKerningFactor (0.14f), juce::Justification::centredLeft);
    }
    g.setColour (juce::Colour (0xFF22232A));
    g.fillRect (t.getX() + 2.0f, t.getY() + kRulerHeight, t.getWidth() - 4.0f, 1.0f);
}

void ChordTimelineComponent::paintEnergyArc (juce::Graphics& g, EnergyArc arc)
{
    // In its own lane along the bottom of the ruler, clear of the cards. Each
    // point is the energy averaged over a beat, so accents within a beat show
    // as a gentle rise rather than a zig-zag.
    constexpr int kStepsPerBeat = 8;
    const auto t = getWellBounds().toFloat();
    const double beats = totalBeats();
    // The lane runs from 16 to 25 px below the well's top: 28 - 19 leaves 9 px of height and a 3
    // px gap above the ruler's bottom line.
    const float laneTop = t.getY() + 16.0f, laneHeight = kRulerHeight - 19.0f;
    const float pixelsPerBeat = getVirtualWidth() / (float) beats;

    juce::Path curve;
    // The end is included, so 16 beats give 17 points and the curve reaches the end of the last
    // beat.
    for (int beat = 0; beat <= (int) beats; ++beat)
    {
        float sum = 0.0f;
        for (int step = 0; step < kStepsPerBeat; ++step)
        {
            // The eight samples are centred on the beat, from beat - 0.4375 to beat + 0.4375.
            // Those outside the progression are held at its ends: at beat 0 the first four are
            // negative and all read position 0.
            const double position = juce::jmin (beats, beat + (step + 0.5) / kStepsPerBeat - 0.5);
            sum += PerformanceEngine::evaluateEnergyArc (arc, juce::jmax (0.0, position) / beats, juce::jmax (0.0, position));
        }
        // Maps an average of 0.6 to the bottom of the lane and 1.15 to the top; 0.875 lands
        // halfway. Values beyond that range are clamped so the curve stays in its lane.
        const float energy = juce::jlimit (0.0f, 1.0f, (sum / (float) kStepsPerBeat - 0.6f) / 0.55f);
        const juce::Point<float> point (t.getX() - scrollX + (float) beat * pixelsPerBeat, laneTop + laneHeight * (1.0f - energy));
        if (beat == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }
    g.setColour (theme::accentAmber.withAlpha (0.5f));
    // A corner radius of a whole beat rounds the straight pieces between points into one flowing
    // line.
    g.strokePath (curve.createPathWithRoundedCorners (pixelsPerBeat),
                  juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void ChordTimelineComponent::paintLitNotesOfCardsAtRest (juce::Graphics& g)
{
    // A card drawn live paints its own lit notes; one at rest gets them over the image.
    for (size_t i = 0; i < performedSnapshot.size() && i < litNotes.size(); ++i)
    {
        const auto& note = performedSnapshot[i];
        // litNotes runs parallel to performedSnapshot, but slotIndex points into two other lists,
        // so it is checked against both before use. The negative test must come before the casts,
        // which would turn -1 into a huge index. Live cards are left out because paintCardNotes
        // lights theirs.
        if (! litNotes[i] || note.slotIndex < 0 || (size_t) note.slotIndex >= cardLayouts.size()
            || (size_t) note.slotIndex >= eventsSnapshot.size() || ! isCardAtRest (note.slotIndex))
            continue;
        const auto& event = eventsSnapshot[(size_t) note.slotIndex];
        const auto well = getNoteWell (cardLayouts[(size_t) note.slotIndex].cardBounds);
        // The same test paintCard uses, so no lit note appears on a card too small to have a note
        // area.
        if (showsNotes (event, well))
            paintLitNote (g, getNoteBar (event, well, note), stemColour (note.stem));
    }
}

void ChordTimelineComponent::paintPlayhead (juce::Graphics& g)
{
    if (! shown.playing)
        return;

    const auto t = getWellBounds().toFloat();
    // The position is a share of the whole progression, held within 0 and 1: beat 4 of 16 at a
    // virtual width of 1600 is 400 px from the start, before scrolling.
    const float x = t.getX() - scrollX + (float) juce::jlimit (0.0, 1.0, shown.playheadBeat / totalBeats()) * getVirtualWidth();
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    // A 5 px translucent glow goes under the 1.5 px line; each is shifted left by half its width
    // so that both centre on x.
    g.fillRect (x - 2.5f, t.getY() + kRulerHeight, 5.0f, t.getBottom() - 4.0f - (t.getY() + kRulerHeight));
    g.setColour (juce::Colours::white.withAlpha (0.92f));
    g.fillRect (x - 0.75f, t.getY() + kRulerHeight, 1.5f, t.getBottom() - 4.0f - (t.getY() + kRulerHeight));
    const juce::Rectangle<float> marker (x - 3.5f, t.getBottom() - 14.0f, 7.0f, 11.0f);
    fillRounded (g, marker, 2.0f, theme::bgWell);
    outlineRounded (g, marker, 2.0f, 1.25f, juce::Colours::white);
}

void ChordTimelineComponent::paintScrollbar (juce::Graphics& g)
{
    // An empty track means there is no scrollbar to draw; paintDropIndicator reads the same sign.
    if (scrollTrackBounds.isEmpty())
        return;
    fillRounded (g, scrollTrackBounds, 3.0f, juce::Colour (0xFF18191E));
    fillRounded (g, scrollThumbBounds, 3.0f, isDraggingScrollbar ? theme::accentAmber : juce::Colour (0xFF3A3C44));
}

//==============================================================================
bool ChordTimelineComponent::isCardAtRest (int slot) const
{
    // Any state that changes how a card looks needs a test here, or the card keeps its cached
    // picture. Hover on the menu, play or lock icon is not tested, so it shows only on a card that
    // one of these tests already makes live.
    return slot != hovered.card && slot != shown.highlightedSlot && slot != shown.pendingSlot && slot != shown.heldSlot
        && slot != hovered.resizeEdge && slot != resizeSlot && ! (isDraggingCard && slot == dragSourceSlot);
}

ChordTimelineComponent::CardLook ChordTimelineComponent::lookOf (int slot, float strongPulse, float weakPulse) const
{
    // Several flags can be set at once, for example playing and queued; the paint methods settle
    // which one wins.
    CardLook look;
    look.live = true;
    look.playing = slot == shown.highlightedSlot;
    look.queued = slot == shown.pendingSlot;
    look.held = slot == shown.heldSlot;  // by mouse or keyboard
    look.hovered = slot == hovered.card;
    look.strongPulse = strongPulse;
    look.weakPulse = weakPulse;
    return look;
}

void ChordTimelineComponent::paintCard (juce::Graphics& g, const CardLayout& layout, const CardLook& look)
{
    const auto c = layout.cardBounds;
    const int slot = layout.slot;
    // Layouts and events are separate lists, so a layout whose slot has no event yet is skipped
    // instead of read out of range.
    if ((size_t) slot >= eventsSnapshot.size())
        return;
    const auto& event = eventsSnapshot[(size_t) slot];

    // Needs the live look: the cached image must keep the whole card. The fill is 82 percent
    // opaque, so that card stays faintly visible beneath it.
    if (look.live && isDraggingCard && slot == dragSourceSlot)
    {
        // The place the card was lifted from.
        fillRounded (g, c, 11.0f, theme::bgWell.withAlpha (0.82f));
        outlineRounded (g, c.reduced (0.5f), 11.0f, 1.1f, theme::accentEmber.withAlpha (0.4f));
        return;
    }

    const bool highlighted = look.held || look.playing;
    // Held wins over queued for the accent, whereas the bar below puts queued first. A card both
    // held and queued therefore has the held accent with a pulsing amber bar.
    const auto accent = look.held ? theme::stemBass : (look.queued ? theme::accentAmber : theme::accentEmber);
    theme::drawHardwareCard (g, c, 11.0f, true, highlighted, accent);

    // Held and playing cards already stand out, so the faint white hover veil is left off them.
    if (look.hovered && ! highlighted)
    {
        fillRounded (g, c.reduced (1.0f), 10.0f, juce::Colour (0x0AFFFFFF));
        outlineRounded (g, c.reduced (0.8f), 10.2f, 0.9f, juce::Colour (0x28FFFFFF));
    }

    // A locked card shows its bar even at rest, which is how the lock colour gets into the cached
    // image; the other colours need a flag from lookOf.
    if (look.queued || highlighted || event.locked)
    {
        const auto bar = look.queued ? theme::accentAmber.withAlpha (look.strongPulse)
                        : look.held ? theme::stemBass
                        : look.playing ? theme::accentAmber
                                       : theme::accentCyan.withAlpha (0.65f);
        fillRounded (g, { c.getX() + 10.0f, c.getY() + 1.5f, c.getWidth() - 20.0f, 2.2f }, 1.1f, bar);
    }

    // Narrow cards shed their icons in steps: the menu dots go below 76 px and the play icon below
    // 52 px, while the lock is drawn at any width.
    if (c.getWidth() >= 76.0f)
        paintMenuIcon (g, layout, look);
    if (c.getWidth() >= 52.0f)
        paintPlayFromIcon (g, layout, look);
    paintLockIcon (g, layout, look, event.locked);
    paintCardName (g, layout, event, look);

    const auto well = getNoteWell (c);
    if (showsNotes (event, well))
        paintCardNotes (g, event, well, look.live);

    paintNoteNames (g, c, event);
    paintKeyCap (g, c, slot, look.held);

    const float lengthHeight = juce::jmin (c.getHeight() - 12.0f, 13.0f);
    drawTextIn (g, ChordCardText::shortLength (event.lengthBeats), { c.getX() + 4.0f, c.getBottom() - 6.0f - lengthHeight, c.getWidth() - 8.0f, lengthHeight },
                theme::textMuted, theme::makeFont (9.2f, false), juce::Justification::centred);

    // Drawn last so that the grip lies over everything else on the card.
    paintResizeHandle (g, layout, look);
}

void ChordTimelineComponent::paintMenuIcon (juce::Graphics& g, const CardLayout& layout, const CardLook& look) const
{
    const auto icon = layout.menuIconBounds;
    // hovered is read directly here, so the live test is what keeps a passing hover from being
    // baked into the cached image. The play and lock icons and the resize handle do the same.
    const bool iconHovered = look.live && hovered.menuIcon == layout.slot;
    if (iconHovered)
        fillRounded (g, icon, 4.5f, juce::Colour (0x18FFFFFF));
    g.setColour (iconHovered ? theme::textPrimary : (look.hovered ? theme::textRow : theme::textDim.brighter (0.25f)));
    for (float dx : { -4.0f, 0.0f, 4.0f })
        g.fillEllipse (icon.getCentreX() + dx - 1.2f, icon.getCentreY() - 1.2f, 2.4f, 2.4f);
}

void ChordTimelineComponent::paintPlayFromIcon (juce::Graphics& g, const CardLayout& layout, const CardLook& look) const
{
    const auto icon = layout.playFromIconBounds;
    const bool iconHovered = look.live && hovered.playFromIcon == layout.slot;
    juce::Colour colour = theme::textDim.brighter (0.25f);
    juce::Colour background = juce::Colours::transparentBlack;
    // Queued outranks playing, and playing outranks hover. The background stays transparent, and
    // is not drawn, unless a branch sets it.
    if (look.queued)
    {
        colour = theme::accentAmber.withAlpha (look.strongPulse);
        background = theme::accentEmber.withAlpha (look.weakPulse);
    }
    else if (look.playing)
    {
        colour = juce::Colours::white;
        if (iconHovered)
            background = theme::accentEmber.withAlpha (0.22f);
    }
    else if (iconHovered)
    {
        colour = theme::textPrimary;
        background = theme::accentEmber.withAlpha (0.22f);
    }
    if (! background.isTransparent())
        fillRounded (g, icon, 4.5f, background);

    // Trimming only the left side moves the triangle slightly to the right within its button.
    const auto inner = icon.reduced (3.6f).withTrimmedLeft (1.0f);
    juce::Path triangle;
    triangle.addTriangle (inner.getX(), inner.getY(), inner.getX(), inner.getBottom(), inner.getRight(), inner.getCentreY());
    g.setColour (colour);
    if (look.playing || look.queued || iconHovered)
        g.fillPath (triangle);
    else
        g.strokePath (triangle, juce::PathStrokeType (1.3f));
}

void ChordTimelineComponent::paintLockIcon (juce::Graphics& g, const CardLayout& layout, const CardLook& look, bool locked) const
{
    const auto lockArea = layout.lockIconBounds.reduced (1.5f);
    const float w = lockArea.getWidth(), h = lockArea.getHeight();
    const auto centre = lockArea.getCentre();
    // All parts are fractions of the icon area, so the lock scales with it. The body reaches from
    // 0.04 of the height above the centre to 0.44 below it.
    const juce::Rectangle<float> body (centre.x - 0.34f * w, centre.y - 0.04f * h, 0.68f * w, 0.48f * h);
    const bool iconHovered = look.live && hovered.lockIcon == layout.slot;
    g.setColour (locked ? theme::accentAmber : (iconHovered ? theme::textPrimary : theme::textDim.brighter (0.25f)));
    if (locked)
        g.fillRoundedRectangle (body, 2.2f);
    else
        g.drawRoundedRectangle (body, 2.2f, 1.3f);

    const float shackleTop = centre.y - 0.42f * h;
    // The arc's centre lies midway between the shackle's top (-0.42 h) and the body's top (-0.04
    // h), at -0.23 h. With a vertical radius of 0.19 h the arc just touches both levels.
    const float arcCentreY = (shackleTop + body.getY()) * 0.5f;
    const float rx = 0.21f * w, ry = 0.19f * h;
    juce::Path shackle;
    if (locked)
    {
        // JUCE measures arc angles clockwise from the top, so this is a little more than the upper
        // half of the ellipse. Each leg starts its own sub-path; otherwise a stray line would join
        // it to the end of the arc.
        const float fromAngle = juce::degreesToRadians (-103.5f), toAngle = juce::degreesToRadians (103.5f);
        shackle.addCentredArc (centre.x, arcCentreY, rx, ry, 0.0f, fromAngle, toAngle, true);
        shackle.startNewSubPath (centre.x - rx, arcCentreY);
        shackle.lineTo (centre.x - rx, body.getY());
        shackle.startNewSubPath (centre.x + rx, arcCentreY);
        shackle.lineTo (centre.x + rx, body.getY());
    }
    else
    {
        // The open lock has no legs, sits slightly to the right and stops at 72 degrees, which
        // leaves a gap on its right side.
        shackle.addCentredArc (centre.x + 0.063f * w, arcCentreY, rx, ry, 0.0f, juce::degreesToRadians (-90.0f),
                               juce::degreesToRadians (72.0f), true);
    }
    g.strokePath (shackle, juce::PathStrokeType (1.35f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void ChordTimelineComponent::paintCardName (juce::Graphics& g, const CardLayout& layout, const ChordEvent& event, const CardLook& look) const
{
    const auto c = layout.cardBounds;
    // Restores the clip on return, so the name's narrow region does not cut off the notes and
    // labels painted after it.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (c.toNearestInt());  // the shortest name at the floor size may still be wider than a sliver of a card
    drawTextIn (g, layout.name.text, getNameArea (c), look.playing || look.held ? juce::Colours::white : theme::textPrimary,
                theme::makeFont (layout.name.fontSize, true), juce::Justification::centred);

    // The chord's function in the key, under its name.
    if (processor.getDocument().settings().get (SettingId::romanNumerals) != 0.0 && c.getWidth() >= 30.0f)
    {
        // The numeral takes the bottom 30 percent of the name area, 12 px of a 40 px one. The name
        // itself is still centred in the full area.
        auto area = getNameArea (c);
        const auto numeral = romanNumeralOf (event.spec, processor.getDocument().settings().getKeyRoot(), processor.getDocument().settings().getScaleType(), processor.getDocument().settings().getMoodType());
        drawTextIn (g, juce::String::fromUTF8 (numeral.c_str()), area.removeFromBottom (0.3f * area.getHeight()),
                    theme::accentAmber, theme::makeFont (12.5f, true), juce::Justification::centredTop);
    }
}

void ChordTimelineComponent::paintNoteNames (juce::Graphics& g, juce::Rectangle<float> c, const ChordEvent& event) const
{
    if (c.getWidth() < 68.0f || event.notes.empty())
        return;
    g.setColour (theme::textMuted);
    g.setFont (theme::makeFont (9.3f, false));
    // On a card of normal height the names fill the strip from 36 to 22 px above the bottom edge,
    // just over the key cap and the length. Text that does not fit is squeezed to 75 percent of
    // its width before it is shortened.
    const float h = juce::jmin (c.getHeight() - 12.0f, 14.0f);
    g.drawFittedText (ChordCardText::noteNames (event, processor.getDocument().settings().getOctaveShift()),
                      juce::Rectangle<float> (c.getX() + 8.0f, c.getBottom() - 6.0f - juce::jmin (c.getHeight() - 12.0f, 30.0f), c.getWidth() - 16.0f, h).toNearestInt(),
                      juce::Justification::centred, 1, 0.75f);
}

void ChordTimelineComponent::paintKeyCap (juce::Graphics& g, juce::Rectangle<float> c, int slot, bool held) const
{
    // With slots on MIDI notes, the cap names the note that plays the card;
    // it is wider, so narrow cards leave it out rather than cover their length.
    const auto triggerNote = SlotTriggerRange::firstNote ((int) processor.getDocument().settings().get (SettingId::slotTriggers));
    // Slots beyond the key map get no cap, even with MIDI triggers on, and this test also guards
    // the array access below.
    if (slot >= (int) kChordKeyMap.size() || c.getWidth() < (triggerNote.has_value() ? 72.0f : 52.0f))
        return;

    // Slots count up in semitones from the first trigger note: if that is 36, slot 3 shows the
    // name of note 39.
    const juce::String capText = triggerNote.has_value() ? juce::String (SlotTriggerRange::noteName (*triggerNote + slot))
                                                         : juce::String (kChordKeyMap[(size_t) slot].label);
    const juce::Rectangle<float> cap (c.getX() + 8.0f, c.getBottom() - 21.0f, triggerNote.has_value() ? 22.0f : 15.0f, 14.0f);
    // Held by mouse, keyboard or MIDI note, like the rest of the card.
    fillRounded (g, cap, 3.5f, held ? theme::stemBass.withAlpha (0.24f) : theme::bgValueBox);
    outlineRounded (g, cap.reduced (0.3f), 3.5f, 0.8f, held ? theme::stemBass : juce::Colour (0xFF2E3038));
    drawTextIn (g, capText, cap, held ? juce::Colours::white : theme::textMuted, theme::makeFont (8.4f, true), juce::Justification::centred);
}

void ChordTimelineComponent::paintResizeHandle (juce::Graphics& g, const CardLayout& layout, const CardLook& look) const
{
    // resizeSlot keeps the handle visible during a resize even when the pointer has left the edge.
    const bool active = look.live && (hovered.resizeEdge == layout.slot || resizeSlot == layout.slot);
    if (layout.resizeHandleBounds.isEmpty() || ! active)
        return;
    const auto c = layout.cardBounds;
    const auto handle = layout.resizeHandleBounds;
    g.setColour (theme::accentAmber);
    g.fillRect (handle.getCentreX() - 1.0f, c.getY() + 8.0f, 2.0f, c.getHeight() - 16.0f);
    g.fillRoundedRectangle (handle.getCentreX() - 3.0f, handle.getCentreY() - 14.0f, 6.0f, 28.0f, 3.0f);
}

//==============================================================================
juce::Rectangle<float> ChordTimelineComponent::getNoteWell (juce::Rectangle<float> c)
{
    // Starts at 47 percent of the card's height and ends 38 px above its bottom, 2 px clear of the
    // note names. A card 200 px high gets an area from 94 to 162. On low cards the height can
    // become negative, which showsNotes rejects.
    return { c.getX() + 8.0f, c.getY() + 0.47f * c.getHeight(), c.getWidth() - 16.0f, 0.53f * c.getHeight() - 38.0f };
}

// Places a performed note within its chord's note area, or returns an empty rectangle if it
// belongs to another slot or lies outside the chord's time. Ask showsNotes first: it ensures a
// length above 0.05 beats, and the length is a divisor here.
juce::Rectangle<float> ChordTimelineComponent::getNoteBar (const ChordEvent& event, juce::Rectangle<float> well, const PerformedNote& note) const
{
    const double chordStart = event.startBeat;
    const double chordEnd = event.startBeat + event.lengthBeats;
    // Parts of a note outside the chord are cut off. For a chord at beat 4 lasting 4 beats, a note
    // at 7 lasting 2 is drawn from 7 to 8, the last quarter of the width.
    const double start = juce::jmax (note.startBeat, chordStart);
    const double end = juce::jmin (note.startBeat + note.lengthBeats, chordEnd);
    if (note.slotIndex != event.index || end <= chordStart || start >= chordEnd)
        return {};

    const float innerX = well.getX() + 3.0f;
    const float innerWidth = well.getWidth() - 6.0f;
    const float x0 = innerX + (float) ((start - chordStart) / event.lengthBeats) * innerWidth;
    const float x1 = innerX + (float) ((end - chordStart) / event.lengthBeats) * innerWidth;
    // Pitch 34 is the bottom and 88 the top, with anything beyond held at the edge. Taking out the
    // octave shift keeps bars in place when it changes: pitch 73 at shift 1 and pitch 61 at shift
    // 0 both give 27 / 54 = 0.5.
    const float n = juce::jlimit (0.0f, 1.0f, (float) (note.pitch - 12 * processor.getDocument().settings().getOctaveShift() - 34) / 54.0f);
    const float y = well.getBottom() - 5.0f - n * (well.getHeight() - 10.0f);
    // Very short notes are widened to 3 px so that they remain visible.
    return { x0, y - 1.4f, juce::jmax (3.0f, x1 - x0), 2.8f };
}

bool ChordTimelineComponent::showsNotes (const ChordEvent& event, juce::Rectangle<float> well)
{
    return well.getWidth() >= 24.0f && well.getHeight() >= 28.0f && event.lengthBeats > 0.05;
}

void ChordTimelineComponent::paintLitNote (juce::Graphics& g, juce::Rectangle<float> bar, juce::Colour colour)
{
    // The 2.8 px bar gets a 6.4 px glow with a 3.6 px core on top, which is white tinted 35
    // percent towards the stem colour.
    fillRounded (g, bar.expanded (1.5f, 1.8f), 3.0f, colour.withAlpha (0.28f));
    fillRounded (g, bar.expanded (0.0f, 0.4f), 1.5f, juce::Colours::white.interpolatedWith (colour, 0.35f));
}

void ChordTimelineComponent::paintCardNotes (juce::Graphics& g, const ChordEvent& event, juce::Rectangle<float> well, bool live)
{
    fillRounded (g, well, 6.0f, theme::bgWell);
    outlineRounded (g, well.reduced (0.4f), 6.0f, 0.8f, juce::Colour (0xFF25262D));

    // Walks the notes of the whole progression; getNoteBar returns an empty rectangle for those of
    // other slots.
    for (size_t i = 0; i < performedSnapshot.size(); ++i)
    {
        const auto& note = performedSnapshot[i];
        const auto bar = getNoteBar (event, well, note);
        if (bar.isEmpty())
            continue;

        // Unlit notes take their opacity from velocity / 118, held between 0.42 and 0.86: velocity
        // 59 gives 0.5, while 40 would give 0.34 and is raised to 0.42.
        const auto colour = stemColour (note.stem);
        if (live && i < litNotes.size() && litNotes[i])
            paintLitNote (g, bar, colour);
        else
            fillRounded (g, bar, 1.3f, colour.withAlpha (juce::jlimit (0.42f, 0.86f, (float) note.velocity / 118.0f)));
    }
}

//==============================================================================
void ChordTimelineComponent::paintCardDrag (juce::Graphics& g)
{
    if (! isDraggingCard || dragSourceSlot < 0 || (size_t) dragSourceSlot >= cardLayouts.size())
        return;

    // Insert positions are the gaps between cards. For card 2, gaps 2 and 3 are its own two sides
    // and dropping there moves nothing, so no indicator is shown.
    if (dropInsertIndex != dragSourceSlot && dropInsertIndex != dragSourceSlot + 1)
        paintDropIndicator (g);

    const auto& source = cardLayouts[(size_t) dragSourceSlot];
    // The ghost keeps the card's width within 76 and 165 px, so a sliver stays readable and a very
    // long chord does not hide the timeline. It is centred on the drag position and follows it
    // sideways only.
    const float ghostWidth = juce::jlimit (76.0f, 165.0f, source.cardBounds.getWidth());
    const juce::Rectangle<float> ghost (dragX - ghostWidth * 0.5f, source.cardBounds.getY() + 8.0f, ghostWidth,
                                        source.cardBounds.getHeight() - 16.0f);
    theme::drawHardwareCard (g, ghost, 11.0f, true, true, theme::accentEmber);

    const auto& event = eventsSnapshot[(size_t) dragSourceSlot];
    g.setColour (juce::Colours::white);
    g.setFont (theme::makeFont (20.0f, true));
    // The ghost's width can differ from the card's, so the name is fitted afresh here and not
    // taken from the layout.
    g.drawFittedText (event.spec.getDisplayName (processor.getDocument().preferFlatsForCurrentKey()), ghost.reduced (6.0f).toNearestInt(),
                      juce::Justification::centred, 1, 0.7f);
    const float stripHeight = juce::jmin (16.0f, ghost.getHeight());
    drawTextIn (g, ChordCardText::shortLength (event.lengthBeats), { ghost.getX(), ghost.getBottom() - 10.0f - stripHeight, ghost.getWidth(), stripHeight },
                theme::textMuted, theme::makeFont (9.5f, false), juce::Justification::centred);
}

void ChordTimelineComponent::paintDropIndicator (juce::Graphics& g)
{
    const auto t = getWellBounds().toFloat();
    const float x = getDropIndicatorX (dropInsertIndex);
    const float top = t.getY() + kRulerHeight + 6.0f;
    // Ends higher when there is a scrollbar, so the lower arrow stays clear of the track.
    const float bottom = scrollTrackBounds.isEmpty() ? t.getBottom() - 6.0f : t.getBottom() - 18.0f;
    g.setColour (theme::accentAmber.withAlpha (0.28f));
    g.fillRect (x - 3.5f, top, 7.0f, bottom - top);
    g.setColour (theme::accentAmber);
    g.fillRect (x - 1.1f, top, 2.2f, bottom - top);

    juce::Path arrows;
    // The two arrowheads point towards each other, from the top and bottom ends of the line.
    arrows.addTriangle (x - 5.0f, top, x + 5.0f, top, x, top + 6.5f);
    arrows.addTriangle (x - 5.0f, bottom, x + 5.0f, bottom, x, bottom - 6.5f);
    g.fillPath (arrows);
}

} // namespace Korvu
