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

/** The display scale a cached image is drawn at, for a crisp copy. */
inline float cacheScaleOf (juce::Graphics& g)
{
    return juce::jlimit (0.5f, 8.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
}

} // namespace Korvu::PanelPainting
