#pragma once

#include "theme/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Korvu::PanelPainting
{

inline void drawTextIn (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Colour colour,
                        juce::Font font, juce::Justification justification)
{
    g.setColour (colour);
    g.setFont (font);
    g.drawText (text, area, justification, false);
}

inline void fillRounded (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour colour)
{
    g.setColour (colour);
    g.fillRoundedRectangle (area, corner);
}

inline void outlineRounded (juce::Graphics& g, juce::Rectangle<float> area, float corner, float thickness, juce::Colour colour)
{
    g.setColour (colour);
    g.drawRoundedRectangle (area, corner, thickness);
}

/** The recessed bay a row of controls sits in. */
inline void paintBay (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    fillRounded (g, area, corner, theme::bgRackBay);
    outlineRounded (g, area.reduced (0.5f), corner, 0.9f, juce::Colour (0xFF23242B));
}

/** A number in a dark box, between the buttons that step it. */
inline void paintValueBox (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, juce::Colour colour, bool bold, float size)
{
    const juce::Rectangle<float> box ((float) area.getX() + 2.0f, (float) area.getY() + 1.0f,
                                      (float) area.getWidth() - 4.0f, (float) area.getHeight() - 2.0f);
    fillRounded (g, box, 5.0f, theme::bgValueBox);
    outlineRounded (g, box.reduced (0.4f), 5.0f, 0.85f, juce::Colour (0xFF282930));
    drawTextIn (g, text, box, colour, theme::makeFont (size, bold).withExtraKerningFactor (bold ? 0.0f : 0.06f),
                juce::Justification::centred);
}

/** The display scale a cached image is drawn at, for a crisp copy. */
inline float cacheScaleOf (juce::Graphics& g)
{
    return juce::jlimit (0.5f, 8.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
}

} // namespace Korvu::PanelPainting
