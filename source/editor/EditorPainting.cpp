#include "editor/KorvuPanel.h"

#include "editor/PanelPainting.h"

namespace Korvu
{
using namespace PanelPainting;

namespace
{
    void drawModuleCardHeader (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title)
    {
        g.setColour (theme::textRow.withAlpha (0.88f));
        g.setFont (theme::makeFont (9.4f, false).withExtraKerningFactor (0.14f));
        g.drawText (title, juce::Rectangle<int> (area.getX() + 13, area.getY() + 9, area.getWidth() - 26, 14),
                    juce::Justification::centredLeft, false);
    }

} // namespace

//==============================================================================
void KorvuPanel::paint (juce::Graphics& g)
{
    // Everything that only the layout decides is drawn once into an image;
    // each of the 30 frames a second then draws just what can change.
    const float scale = cacheScaleOf (g);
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
    {
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::translation ((float) timeline.getX(), (float) timeline.getY()));
        timeline.paintBackdrop (g);
    }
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
    const int bars = processor.getLengthBars();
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
    const int shift = processor.getOctaveShift();
    paintValueBox (g, octaveValueBounds, (shift > 0 ? "+" : "") + juce::String (shift),
                   shift != 0 ? theme::accentAmber : theme::textPrimary, shift != 0, 10.2f);

    drawTextIn (g, juce::String (processor.getHistoryPositionOneBased()) + "/" + juce::String (processor.getHistoryCount()),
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

} // namespace Korvu
