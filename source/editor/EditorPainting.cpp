#include "editor/KorvuPanel.h"

#include "editor/ChordCardText.h"
#include "editor/ChordKeyMap.h"
#include "harmony/RomanNumeral.h"
#include "playback/SlotTriggerKeys.h"

#include <cmath>

namespace Korvu
{
namespace
{
    constexpr float kRulerHeight = 28.0f;

    void drawModuleCardHeader (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title)
    {
        g.setColour (theme::textRow.withAlpha (0.88f));
        g.setFont (theme::makeFont (9.4f, false).withExtraKerningFactor (0.14f));
        g.drawText (title, juce::Rectangle<int> (area.getX() + 13, area.getY() + 9, area.getWidth() - 26, 14),
                    juce::Justification::centredLeft, false);
    }

    void drawTextIn (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Colour colour,
                     juce::Font font, juce::Justification justification)
    {
        g.setColour (colour);
        g.setFont (font);
        g.drawText (text, area, justification, false);
    }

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

    void fillRounded (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour colour)
    {
        g.setColour (colour);
        g.fillRoundedRectangle (area, corner);
    }

    void outlineRounded (juce::Graphics& g, juce::Rectangle<float> area, float corner, float thickness, juce::Colour colour)
    {
        g.setColour (colour);
        g.drawRoundedRectangle (area, corner, thickness);
    }
} // namespace

//==============================================================================
void KorvuPanel::paint (juce::Graphics& g)
{
    // Everything that only the layout decides is drawn once into an image;
    // each of the 30 frames a second then draws just what can change.
    const float scale = juce::jlimit (0.5f, 8.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    if (backdrop.isNull() || backdropScale != scale)
    {
        backdropScale = scale;
        backdrop = juce::Image (juce::Image::RGB, juce::roundToInt ((float) getWidth() * scale),
                                juce::roundToInt ((float) getHeight() * scale), false);
        juce::Graphics backdropGraphics (backdrop);
        backdropGraphics.addTransform (juce::AffineTransform::scale (scale));
        paintBackdrop (backdropGraphics);
    }
    g.drawImageTransformed (backdrop, juce::AffineTransform::scale (1.0f / scale));

    paintHeader (g);
    paintPerformanceRow (g);
    if (! timelineBounds.isEmpty())
        paintTimeline (g);
    paintBottomRack (g);
}

void KorvuPanel::paintBackdrop (juce::Graphics& g)
{
    g.fillAll (theme::bgMain);
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setTiledImageFill (theme::getAnodizedNoiseTile(), 0, 0, 0.2475f);
        g.fillRect (getLocalBounds());
    }

    paintHeaderChrome (g);
    paintPerformanceRowChrome (g);
    if (! timelineBounds.isEmpty())
        theme::drawRecessedWell (g, timelineBounds.toFloat(), 14.0f, false, theme::accentEmber);

    const auto helpArea = juce::Rectangle<float> ((float) timelineBounds.getX() + 4.0f, (float) timelineBounds.getBottom() + 4.0f,
                                                  (float) timelineBounds.getWidth() - 8.0f, 13.0f);
    const auto dot = juce::String::fromUTF8 ("  \xe2\x80\xa2  ");
    drawTextIn (g, "ZOOM", helpArea.withWidth (34.0f), theme::textMuted, theme::makeFont (9.0f, false).withExtraKerningFactor (0.1f),
                juce::Justification::centredLeft);
    drawTextIn (g, "SPACE: PLAY/STOP" + dot + "HOLD A-L OR CARD: PLAY CHORD" + dot + "DRAG CARD: REORDER" + dot
                       + "DRAG EDGE: RESIZE" + dot + "RIGHT-CLICK: EDIT" + dot + "CTRL+WHEEL: ZOOM",
                helpArea, theme::textMuted, theme::makeFont (9.0f, false).withExtraKerningFactor (0.03f),
                juce::Justification::centredRight);

    paintBottomRackChrome (g);
}

void KorvuPanel::paintOverChildren (juce::Graphics& g)
{
    if (! updateService.isUpdateAvailable() || updateOverlay.isVisible())
        return;

    // A dot on the gear says a newer release is waiting.
    const auto gear = settingsButton.getBounds().toFloat();
    const float x = gear.getRight() - 7.5f, y = gear.getY() + 2.0f;
    g.setColour (theme::accentAmber.withAlpha (0.32f));
    g.fillEllipse (x - 2.0f, y - 2.0f, 9.5f, 9.5f);
    g.setColour (theme::accentAmber);
    g.fillEllipse (x, y, 5.5f, 5.5f);
}

void KorvuPanel::paintValueBox (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text,
                                               juce::Colour colour, bool bold, float size)
{
    const juce::Rectangle<float> box ((float) area.getX() + 2.0f, (float) area.getY() + 1.0f,
                                      (float) area.getWidth() - 4.0f, (float) area.getHeight() - 2.0f);
    fillRounded (g, box, 5.0f, theme::bgValueBox);
    outlineRounded (g, box.reduced (0.4f), 5.0f, 0.85f, juce::Colour (0xFF282930));
    drawTextIn (g, text, box, colour, theme::makeFont (size, bold).withExtraKerningFactor (bold ? 0.0f : 0.06f),
                juce::Justification::centred);
}

void KorvuPanel::paintHeaderChrome (juce::Graphics& g)
{
    if (! headerBounds.isEmpty())
    {
        const auto header = headerBounds.toFloat();
        g.setGradientFill (juce::ColourGradient (theme::bgHeaderTop, 0.0f, header.getY(), theme::bgHeaderBot, 0.0f, header.getBottom(), false));
        g.fillRect (header);
        {
            juce::Graphics::ScopedSaveState state (g);
            g.setTiledImageFill (theme::getAnodizedNoiseTile(), 0, 0, 0.225f);
            g.fillRect (headerBounds);
        }
        g.setColour (juce::Colour (0x16FFFFFF));
        g.fillRect (header.getX(), 0.0f, header.getWidth(), 1.0f);
        g.setColour (juce::Colour (0xFF282930));
        g.fillRect (header.getX(), header.getBottom() - 1.0f, header.getWidth(), 1.0f);
    }

    theme::drawKorvuWordmark (g, 18.0f, (float) headerBounds.getCentreY());

    // A faint hairline between the bar group and the tempo slider.
    const float lineLeft = (float) barsGroupBounds.getRight() + 12.0f;
    const float lineRight = (float) bpmSlider.getX() - 12.0f;
    if (lineRight - lineLeft > 16.0f)
    {
        const float y = (float) headerBounds.getCentreY() - 0.5f;
        const float middle = (lineLeft + lineRight) * 0.5f;
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentWhite, lineLeft, y, juce::Colour (0x28FFFFFF), middle, y, false));
        g.fillRect (lineLeft, y, middle - lineLeft, 1.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x28FFFFFF), middle, y, juce::Colours::transparentWhite, lineRight, y, false));
        g.fillRect (middle, y, lineRight - middle, 1.0f);
    }
}

void KorvuPanel::paintHeader (juce::Graphics& g)
{
    const int bars = processor.getDocument().settings().getLengthBars();
    const auto barsText = juce::String (bars) + (bars == 1 ? " BAR" : " BARS");
    paintValueBox (g, barsValueBounds, barsText, theme::textPrimary, false, 9.8f);

    if (! cpuMeterBounds.isEmpty() && ! audioOutputNotice.isVisible())
        drawTextIn (g, paintedCpuText, cpuMeterBounds.toFloat(),
                    theme::textMuted, theme::makeFont (9.4f, false).withExtraKerningFactor (0.04f), juce::Justification::centredRight);
}

void KorvuPanel::paintPerformanceRowChrome (juce::Graphics& g)
{
    if (! performanceStripBounds.isEmpty())
    {
        const auto strip = performanceStripBounds.toFloat();
        fillRounded (g, strip, 10.0f, theme::bgRackBay);
        outlineRounded (g, strip.reduced (0.5f), 10.0f, 0.9f, juce::Colour (0xFF23242B));

        const auto label = [&g] (const char* text, const juce::Component& control, float width)
        {
            const auto area = juce::Rectangle<float> ((float) control.getX() - 5.0f - width, (float) control.getY(), width, (float) control.getHeight());
            drawTextIn (g, text, area, theme::textMuted, theme::makeFont (8.8f, false).withExtraKerningFactor (0.11f),
                        juce::Justification::centredRight);
        };
        label ("STYLE", playStyleBox, 33.0f);
        label ("PATTERN", arpPatternBox, 47.0f);
        label ("BASS", bassStyleBox, 29.0f);
        label ("TOPLINE", toplineModeBox, 45.0f);
        label ("ARC", energyArcBox, 23.0f);
        label ("OCT", octaveDownButton, 23.0f);
    }
}

void KorvuPanel::paintPerformanceRow (juce::Graphics& g)
{
    const int shift = processor.getDocument().settings().getOctaveShift();
    paintValueBox (g, octaveValueBounds, (shift > 0 ? "+" : "") + juce::String (shift),
                   shift != 0 ? theme::accentAmber : theme::textPrimary, shift != 0, 10.2f);

    drawTextIn (g, juce::String (processor.getDocument().getHistoryPosition().oneBased) + "/" + juce::String (processor.getDocument().getHistoryPosition().count),
                historyLabelBounds.toFloat(), theme::textMuted, theme::makeFont (9.6f, false).withExtraKerningFactor (0.05f),
                juce::Justification::centred);
}

void KorvuPanel::paintBottomRackChrome (juce::Graphics& g)
{
    if (bottomPanelBounds.isEmpty())
        return;

    const auto rack = bottomPanelBounds.toFloat();
    fillRounded (g, rack, 15.0f, theme::bgRackBay);
    outlineRounded (g, rack.reduced (0.5f), 15.0f, 0.9f, juce::Colour (0xFF23242B));

    const std::pair<juce::Rectangle<int>, const char*> modules[] {
        { harmonyModuleBounds, "HARMONY" }, { voicingModuleBounds, "VOICING & EXPRESSION" },
        { instrumentModuleBounds, "INSTRUMENT & SPACE" }, { exportModuleBounds, "MIDI EXPORT" }
    };
    for (const auto& [area, title] : modules)
    {
        theme::drawHardwareCard (g, area.toFloat(), 13.0f, true, false, theme::accentEmber);
        drawModuleCardHeader (g, area, title);
    }

    for (const auto& [knob, name] : getRackKnobs())
    {
        const auto k = knob->getBounds().toFloat();
        drawTextIn (g, name, { k.getX() - 10.0f, k.getBottom() + 1.0f, k.getWidth() + 20.0f, 14.0f }, theme::textMuted,
                    theme::makeFont (8.8f, false).withExtraKerningFactor (0.1f), juce::Justification::centred);
    }

    const auto b = instrumentBox.getBounds().toFloat();
    drawTextIn (g, "ENGINE PRESET", { b.getX() + 2.0f, b.getY() - 16.0f, b.getWidth(), 13.0f }, theme::textMuted,
                theme::makeFont (8.6f, false).withExtraKerningFactor (0.11f), juce::Justification::centredLeft);
    drawTextIn (g, "24-Voice Internal Preview", { b.getX() + 2.0f, b.getBottom() + 8.0f, b.getWidth(), 13.0f },
                theme::textMuted, theme::makeFont (8.6f, false), juce::Justification::centredLeft);
}

void KorvuPanel::paintBottomRack (juce::Graphics& g)
{
    for (const auto& [knob, name] : getRackKnobs())
    {
        const auto k = knob->getBounds().toFloat();
        drawTextIn (g, juce::String (juce::roundToInt (knob->getValue() * 100.0)) + "%",
                    { k.getX() - 10.0f, k.getBottom() + 15.0f, k.getWidth() + 20.0f, 14.0f }, theme::textRow,
                    theme::makeFont (9.8f, false), juce::Justification::centred);
    }
}

std::array<std::pair<const juce::Slider*, const char*>, 5> KorvuPanel::getRackKnobs() const
{
    return { { { &spiceKnob, "SPICE" }, { &spreadKnob, "SPREAD" }, { &motionKnob, "MOTION" }, { &feelKnob, "FEEL" }, { &spaceKnob, "SPACE" } } };
}

//==============================================================================
void KorvuPanel::paintTimeline (juce::Graphics& g)
{
    const auto t = timelineBounds.toFloat();

    juce::Graphics::ScopedSaveState clipState (g);
    {
        juce::Path clip;
        clip.addRoundedRectangle (t.getX() + 1.5f, t.getY() + 1.5f, t.getWidth() - 3.0f, t.getHeight() - 3.0f, 12.5f);
        g.reduceClipRegion (clip);
    }

    // The ruler, the cards at rest and the energy arc change only with the
    // layout and the phrase: drawn once into an image at the display's scale.
    const float scale = juce::jlimit (0.5f, 8.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    if (timelineLayer.isNull() || timelineLayerScale != scale)
    {
        timelineLayerScale = scale;
        timelineLayer = juce::Image (juce::Image::ARGB, juce::roundToInt (t.getWidth() * scale), juce::roundToInt (t.getHeight() * scale), true);
        juce::Graphics layer (timelineLayer);
        layer.addTransform (juce::AffineTransform::translation (-t.getX(), -t.getY()).scaled (scale));
        paintTimelineAtRest (layer);
    }
    g.drawImageTransformed (timelineLayer, juce::AffineTransform::scale (1.0f / scale).translated (t.getX(), t.getY()));

    const int bars = juce::jlimit (1, 16, processor.getDocument().settings().getLengthBars());
    const float virtualWidth = getVirtualTimelineWidth();
    const double totalBeats = bars * 4.0;

    const float pulse = 0.5f + 0.5f * (float) std::sin (0.012 * juce::Time::getMillisecondCounterHiRes());
    const float strongPulse = 0.55f + 0.45f * pulse;
    const float weakPulse = 0.18f + 0.14f * pulse;

    // Over it, what is not at rest: cards lit, hovered or moving, and lit notes.
    for (const auto& layout : cardLayouts)
        if (! isCardAtRest (layout.slot) && layout.cardBounds.getRight() >= t.getX() && layout.cardBounds.getX() <= t.getRight())
            paintCard (g, layout, strongPulse, weakPulse, true);

    for (size_t i = 0; i < performedSnapshot.size() && i < litNotes.size(); ++i)
    {
        const auto& note = performedSnapshot[i];
        if (! litNotes[i] || note.slotIndex < 0 || (size_t) note.slotIndex >= cardLayouts.size()
            || (size_t) note.slotIndex >= eventsSnapshot.size() || ! isCardAtRest (note.slotIndex))
            continue;
        const auto& layout = cardLayouts[(size_t) note.slotIndex];
        const auto well = getNoteWell (layout.cardBounds);
        if (showsNotes (eventsSnapshot[(size_t) note.slotIndex], well))
            paintLitNote (g, getNoteBar (eventsSnapshot[(size_t) note.slotIndex], well, note), stemColour (note.stem));
    }

    if (shown.playing)
    {
        const float x = t.getX() - scrollX + (float) juce::jlimit (0.0, 1.0, shown.playheadBeat / totalBeats) * virtualWidth;
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.fillRect (x - 2.5f, t.getY() + kRulerHeight, 5.0f, t.getBottom() - 4.0f - (t.getY() + kRulerHeight));
        g.setColour (juce::Colours::white.withAlpha (0.92f));
        g.fillRect (x - 0.75f, t.getY() + kRulerHeight, 1.5f, t.getBottom() - 4.0f - (t.getY() + kRulerHeight));
        const juce::Rectangle<float> marker (x - 3.5f, t.getBottom() - 14.0f, 7.0f, 11.0f);
        fillRounded (g, marker, 2.0f, theme::bgWell);
        outlineRounded (g, marker, 2.0f, 1.25f, juce::Colours::white);
    }

    paintCardDrag (g);

    if (! scrollTrackBounds.isEmpty())
    {
        fillRounded (g, scrollTrackBounds, 3.0f, juce::Colour (0xFF18191E));
        fillRounded (g, scrollThumbBounds, 3.0f, isDraggingScrollbar ? theme::accentAmber : juce::Colour (0xFF3A3C44));
    }
}

void KorvuPanel::paintTimelineAtRest (juce::Graphics& g)
{
    const auto t = timelineBounds.toFloat();
    const int bars = juce::jlimit (1, 16, processor.getDocument().settings().getLengthBars());
    const float virtualWidth = getVirtualTimelineWidth();
    const float barWidth = virtualWidth / (float) bars;
    const double totalBeats = bars * 4.0;

    for (int i = 0; i < bars; ++i)
    {
        const float x = t.getX() - scrollX + (float) i * barWidth;
        if (x > t.getRight() || x + barWidth < t.getX())
            continue;

        if (i > 0)
        {
            g.setColour (juce::Colour (0xFF23242B));
            g.drawVerticalLine ((int) x, t.getY() + 2.0f, t.getBottom() - 2.0f);
        }
        g.setColour (juce::Colour (0xFF474952));
        g.drawVerticalLine ((int) x, t.getY() + 2.0f, t.getY() + 8.0f);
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

    for (const auto& layout : cardLayouts)
        if (layout.cardBounds.getRight() >= t.getX() && layout.cardBounds.getX() <= t.getRight())
            paintCard (g, layout, 0.0f, 0.0f, false);

    const auto arc = processor.getDocument().settings().getEnergyArc();
    if (arc != EnergyArc::Flat)
        paintEnergyArc (g, arc, t, virtualWidth, totalBeats);
}

std::string KorvuPanel::romanNumeralFor (const ChordSpec& chord) const
{
    return romanNumeralOf (chord, processor.getDocument().settings().getKeyRoot(), processor.getDocument().settings().getScaleType(), processor.getDocument().settings().getMoodType());
}

juce::Rectangle<float> KorvuPanel::getNameArea (juce::Rectangle<float> c)
{
    return { c.getX() + 2.0f, c.getY() + 24.0f, c.getWidth() - 4.0f, juce::jmin (c.getHeight() - 24.0f, 0.34f * c.getHeight()) };
}

bool KorvuPanel::isCardAtRest (int slot) const
{
    return slot != hoveredCard && slot != shown.highlightedSlot && slot != shown.pendingSlot && slot != shown.heldSlot
        && slot != hoveredResizeEdge && slot != resizeSlot && ! (isDraggingCard && slot == dragSourceSlot);
}

bool KorvuPanel::showsNotes (const ChordEvent& event, juce::Rectangle<float> well)
{
    return well.getWidth() >= 24.0f && well.getHeight() >= 28.0f && event.lengthBeats > 0.05;
}

void KorvuPanel::paintLitNote (juce::Graphics& g, juce::Rectangle<float> bar, juce::Colour colour)
{
    fillRounded (g, bar.expanded (1.5f, 1.8f), 3.0f, colour.withAlpha (0.28f));
    fillRounded (g, bar.expanded (0.0f, 0.4f), 1.5f, juce::Colours::white.interpolatedWith (colour, 0.35f));
}

void KorvuPanel::paintEnergyArc (juce::Graphics& g, EnergyArc arc, juce::Rectangle<float> t, float virtualWidth, double totalBeats)
{
    // In its own lane along the bottom of the ruler, clear of the cards. Each
    // point is the energy averaged over a beat, so accents within a beat show
    // as a gentle rise rather than a zig-zag.
    constexpr int kStepsPerBeat = 8;
    const float laneTop = t.getY() + 16.0f, laneHeight = kRulerHeight - 19.0f;
    const float pixelsPerBeat = virtualWidth / (float) totalBeats;

    juce::Path curve;
    for (int beat = 0; beat <= (int) totalBeats; ++beat)
    {
        float sum = 0.0f;
        for (int step = 0; step < kStepsPerBeat; ++step)
        {
            const double position = juce::jmin (totalBeats, beat + (step + 0.5) / kStepsPerBeat - 0.5);
            sum += PerformanceEngine::evaluateEnergyArc (arc, juce::jmax (0.0, position) / totalBeats, juce::jmax (0.0, position));
        }
        const float energy = juce::jlimit (0.0f, 1.0f, (sum / (float) kStepsPerBeat - 0.6f) / 0.55f);
        const juce::Point<float> point (t.getX() - scrollX + (float) beat * pixelsPerBeat, laneTop + laneHeight * (1.0f - energy));
        if (beat == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }
    g.setColour (theme::accentAmber.withAlpha (0.5f));
    g.strokePath (curve.createPathWithRoundedCorners (pixelsPerBeat),
                  juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void KorvuPanel::paintCard (juce::Graphics& g, const CardLayout& layout, float strongPulse, float weakPulse, bool live)
{
    const auto c = layout.cardBounds;
    const int slot = layout.slot;
    if ((size_t) slot >= eventsSnapshot.size())
        return;
    const auto& event = eventsSnapshot[(size_t) slot];

    // At rest a card shows none of what the pointer, the playhead or the keys do to it.
    const auto is = [live, slot] (int stateSlot) { return live && stateSlot == slot; };

    if (live && isDraggingCard && slot == dragSourceSlot)
    {
        // The place the card was lifted from.
        fillRounded (g, c, 11.0f, theme::bgWell.withAlpha (0.82f));
        outlineRounded (g, c.reduced (0.5f), 11.0f, 1.1f, theme::accentEmber.withAlpha (0.4f));
        return;
    }

    const bool playing = is (shown.highlightedSlot);
    const bool queued = is (shown.pendingSlot);
    const bool held = is (shown.heldSlot);  // by mouse or keyboard
    const bool hovered = is (hoveredCard);
    const bool highlighted = held || playing;
    const auto accent = held ? theme::stemBass : (queued ? theme::accentAmber : theme::accentEmber);
    theme::drawHardwareCard (g, c, 11.0f, true, highlighted, accent);

    if (hovered && ! highlighted)
    {
        fillRounded (g, c.reduced (1.0f), 10.0f, juce::Colour (0x0AFFFFFF));
        outlineRounded (g, c.reduced (0.8f), 10.2f, 0.9f, juce::Colour (0x28FFFFFF));
    }

    if (queued || held || playing || event.locked)
    {
        const auto bar = queued ? theme::accentAmber.withAlpha (strongPulse)
                        : held ? theme::stemBass
                        : playing ? theme::accentAmber
                                  : theme::accentCyan.withAlpha (0.65f);
        fillRounded (g, { c.getX() + 10.0f, c.getY() + 1.5f, c.getWidth() - 20.0f, 2.2f }, 1.1f, bar);
    }

    const auto faint = theme::textDim.brighter (0.25f);

    if (c.getWidth() >= 76.0f)
    {
        const auto icon = layout.menuIconBounds;
        const bool iconHovered = is (hoveredMenuIcon);
        if (iconHovered)
            fillRounded (g, icon, 4.5f, juce::Colour (0x18FFFFFF));
        g.setColour (iconHovered ? theme::textPrimary : (hovered ? theme::textRow : faint));
        for (float dx : { -4.0f, 0.0f, 4.0f })
            g.fillEllipse (icon.getCentreX() + dx - 1.2f, icon.getCentreY() - 1.2f, 2.4f, 2.4f);
    }

    if (c.getWidth() >= 52.0f)
    {
        const auto icon = layout.playFromIconBounds;
        const bool iconHovered = is (hoveredPlayFromIcon);
        juce::Colour colour = faint;
        juce::Colour background = juce::Colours::transparentBlack;
        if (queued)
        {
            colour = theme::accentAmber.withAlpha (strongPulse);
            background = theme::accentEmber.withAlpha (weakPulse);
        }
        else if (playing)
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

        const auto inner = icon.reduced (3.6f).withTrimmedLeft (1.0f);
        juce::Path triangle;
        triangle.addTriangle (inner.getX(), inner.getY(), inner.getX(), inner.getBottom(), inner.getRight(), inner.getCentreY());
        g.setColour (colour);
        if (playing || queued || iconHovered)
            g.fillPath (triangle);
        else
            g.strokePath (triangle, juce::PathStrokeType (1.3f));
    }

    {
        const auto lockArea = layout.lockIconBounds.reduced (1.5f);
        const float w = lockArea.getWidth(), h = lockArea.getHeight();
        const auto centre = lockArea.getCentre();
        const juce::Rectangle<float> body (centre.x - 0.34f * w, centre.y - 0.04f * h, 0.68f * w, 0.48f * h);
        const auto colour = event.locked ? theme::accentAmber : (is (hoveredLockIcon) ? theme::textPrimary : faint);
        g.setColour (colour);
        if (event.locked)
            g.fillRoundedRectangle (body, 2.2f);
        else
            g.drawRoundedRectangle (body, 2.2f, 1.3f);

        const float shackleTop = centre.y - 0.42f * h;
        const float arcCentreY = (shackleTop + body.getY()) * 0.5f;
        const float rx = 0.21f * w, ry = 0.19f * h;
        juce::Path shackle;
        if (event.locked)
        {
            const float fromAngle = juce::degreesToRadians (-103.5f), toAngle = juce::degreesToRadians (103.5f);
            shackle.addCentredArc (centre.x, arcCentreY, rx, ry, 0.0f, fromAngle, toAngle, true);
            shackle.startNewSubPath (centre.x - rx, arcCentreY);
            shackle.lineTo (centre.x - rx, body.getY());
            shackle.startNewSubPath (centre.x + rx, arcCentreY);
            shackle.lineTo (centre.x + rx, body.getY());
        }
        else
        {
            shackle.addCentredArc (centre.x + 0.063f * w, arcCentreY, rx, ry, 0.0f, juce::degreesToRadians (-90.0f),
                                   juce::degreesToRadians (72.0f), true);
        }
        g.strokePath (shackle, juce::PathStrokeType (1.35f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (c.toNearestInt());  // the shortest name at the floor size may still be wider than a sliver of a card
        drawTextIn (g, layout.name.text, getNameArea (c), playing || held ? juce::Colours::white : theme::textPrimary,
                    theme::makeFont (layout.name.fontSize, true), juce::Justification::centred);

        // The chord's function in the key, under its name.
        if (processor.getDocument().settings().get (SettingId::romanNumerals) != 0.0 && c.getWidth() >= 30.0f)
        {
            auto area = getNameArea (c);
            drawTextIn (g, juce::String::fromUTF8 (romanNumeralFor (event.spec).c_str()), area.removeFromBottom (0.3f * area.getHeight()),
                        theme::accentAmber, theme::makeFont (12.5f, true), juce::Justification::centredTop);
        }
    }

    const auto well = getNoteWell (c);
    if (showsNotes (event, well))
        paintCardNotes (g, event, well, live);

    const int octaves = processor.getDocument().settings().getOctaveShift();
    if (c.getWidth() >= 68.0f && ! event.notes.empty())
    {
        g.setColour (theme::textMuted);
        g.setFont (theme::makeFont (9.3f, false));
        const float h = juce::jmin (c.getHeight() - 12.0f, 14.0f);
        g.drawFittedText (ChordCardText::noteNames (event, octaves),
                          juce::Rectangle<float> (c.getX() + 8.0f, c.getBottom() - 6.0f - juce::jmin (c.getHeight() - 12.0f, 30.0f), c.getWidth() - 16.0f, h).toNearestInt(),
                          juce::Justification::centred, 1, 0.75f);
    }

    // With slots on MIDI notes, the cap names the note that plays the card;
    // it is wider, so narrow cards leave it out rather than cover their length.
    const auto triggerNote = SlotTriggerRange::firstNote ((int) processor.getDocument().settings().get (SettingId::slotTriggers));
    if (slot < (int) kChordKeyMap.size() && c.getWidth() >= (triggerNote.has_value() ? 72.0f : 52.0f))
    {
        const juce::String capText = triggerNote.has_value() ? juce::String (SlotTriggerRange::noteName (*triggerNote + slot))
                                                             : juce::String (kChordKeyMap[(size_t) slot].label);
        const juce::Rectangle<float> cap (c.getX() + 8.0f, c.getBottom() - 21.0f, triggerNote.has_value() ? 22.0f : 15.0f, 14.0f);
        const bool capHeld = held;  // by mouse, keyboard or MIDI note, like the rest of the card
        fillRounded (g, cap, 3.5f, capHeld ? theme::stemBass.withAlpha (0.24f) : theme::bgValueBox);
        outlineRounded (g, cap.reduced (0.3f), 3.5f, 0.8f, capHeld ? theme::stemBass : juce::Colour (0xFF2E3038));
        drawTextIn (g, capText, cap, capHeld ? juce::Colours::white : theme::textMuted,
                    theme::makeFont (8.4f, true), juce::Justification::centred);
    }

    const float lengthHeight = juce::jmin (c.getHeight() - 12.0f, 13.0f);
    drawTextIn (g, ChordCardText::shortLength (event.lengthBeats), { c.getX() + 4.0f, c.getBottom() - 6.0f - lengthHeight, c.getWidth() - 8.0f, lengthHeight },
                theme::textMuted, theme::makeFont (9.2f, false), juce::Justification::centred);

    if (! layout.resizeHandleBounds.isEmpty() && (is (hoveredResizeEdge) || is (resizeSlot)))
    {
        const auto handle = layout.resizeHandleBounds;
        g.setColour (theme::accentAmber);
        g.fillRect (handle.getCentreX() - 1.0f, c.getY() + 8.0f, 2.0f, c.getHeight() - 16.0f);
        g.fillRoundedRectangle (handle.getCentreX() - 3.0f, handle.getCentreY() - 14.0f, 6.0f, 28.0f, 3.0f);
    }
}

juce::Rectangle<float> KorvuPanel::getNoteWell (juce::Rectangle<float> c)
{
    return { c.getX() + 8.0f, c.getY() + 0.47f * c.getHeight(), c.getWidth() - 16.0f, 0.53f * c.getHeight() - 38.0f };
}

juce::Rectangle<float> KorvuPanel::getNoteBar (const ChordEvent& event, juce::Rectangle<float> well, const PerformedNote& note) const
{
    const double chordStart = event.startBeat;
    const double chordEnd = event.startBeat + event.lengthBeats;
    const double start = juce::jmax (note.startBeat, chordStart);
    const double end = juce::jmin (note.startBeat + note.lengthBeats, chordEnd);
    if (note.slotIndex != event.index || end <= chordStart || start >= chordEnd)
        return {};

    const float innerX = well.getX() + 3.0f;
    const float innerWidth = well.getWidth() - 6.0f;
    const float x0 = innerX + (float) ((start - chordStart) / event.lengthBeats) * innerWidth;
    const float x1 = innerX + (float) ((end - chordStart) / event.lengthBeats) * innerWidth;
    const float n = juce::jlimit (0.0f, 1.0f, (float) (note.pitch - 12 * processor.getDocument().settings().getOctaveShift() - 34) / 54.0f);
    const float y = well.getBottom() - 5.0f - n * (well.getHeight() - 10.0f);
    return { x0, y - 1.4f, juce::jmax (3.0f, x1 - x0), 2.8f };
}

void KorvuPanel::paintCardNotes (juce::Graphics& g, const ChordEvent& event, juce::Rectangle<float> well, bool live)
{
    fillRounded (g, well, 6.0f, theme::bgWell);
    outlineRounded (g, well.reduced (0.4f), 6.0f, 0.8f, juce::Colour (0xFF25262D));

    for (size_t i = 0; i < performedSnapshot.size(); ++i)
    {
        const auto& note = performedSnapshot[i];
        const auto bar = getNoteBar (event, well, note);
        if (bar.isEmpty())
            continue;

        const auto colour = stemColour (note.stem);
        if (live && i < litNotes.size() && litNotes[i])
            paintLitNote (g, bar, colour);
        else
            fillRounded (g, bar, 1.3f, colour.withAlpha (juce::jlimit (0.42f, 0.86f, (float) note.velocity / 118.0f)));
    }
}

void KorvuPanel::paintCardDrag (juce::Graphics& g)
{
    if (! isDraggingCard || dragSourceSlot < 0 || (size_t) dragSourceSlot >= cardLayouts.size())
        return;

    const auto t = timelineBounds.toFloat();
    const auto& source = cardLayouts[(size_t) dragSourceSlot];

    if (dropInsertIndex != dragSourceSlot && dropInsertIndex != dragSourceSlot + 1)
    {
        const float x = getDropIndicatorX (dropInsertIndex);
        const float top = t.getY() + kRulerHeight + 6.0f;
        const float bottom = scrollTrackBounds.isEmpty() ? t.getBottom() - 6.0f : t.getBottom() - 18.0f;
        g.setColour (theme::accentAmber.withAlpha (0.28f));
        g.fillRect (x - 3.5f, top, 7.0f, bottom - top);
        g.setColour (theme::accentAmber);
        g.fillRect (x - 1.1f, top, 2.2f, bottom - top);

        juce::Path arrows;
        arrows.addTriangle (x - 5.0f, top, x + 5.0f, top, x, top + 6.5f);
        arrows.addTriangle (x - 5.0f, bottom, x + 5.0f, bottom, x, bottom - 6.5f);
        g.fillPath (arrows);
    }

    const float ghostWidth = juce::jlimit (76.0f, 165.0f, source.cardBounds.getWidth());
    const juce::Rectangle<float> ghost (dragX - ghostWidth * 0.5f, source.cardBounds.getY() + 8.0f, ghostWidth,
                                        source.cardBounds.getHeight() - 16.0f);
    theme::drawHardwareCard (g, ghost, 11.0f, true, true, theme::accentEmber);

    const auto& event = eventsSnapshot[(size_t) dragSourceSlot];
    g.setColour (juce::Colours::white);
    g.setFont (theme::makeFont (20.0f, true));
    g.drawFittedText (event.spec.getDisplayName (processor.getDocument().preferFlatsForCurrentKey()), ghost.reduced (6.0f).toNearestInt(),
                      juce::Justification::centred, 1, 0.7f);
    const float stripHeight = juce::jmin (16.0f, ghost.getHeight());
    drawTextIn (g, ChordCardText::shortLength (event.lengthBeats), { ghost.getX(), ghost.getBottom() - 10.0f - stripHeight, ghost.getWidth(), stripHeight },
                theme::textMuted, theme::makeFont (9.5f, false), juce::Justification::centred);
}

} // namespace Korvu
