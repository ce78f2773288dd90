#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Korvu::theme
{

/** The theme's one font: the default sans-serif typeface at the given height,
    bold or regular. Add kerning with juce::Font::withExtraKerningFactor. */
juce::Font makeFont (float size, bool bold);

/** The width of the text in the font, in fractional pixels. */
float getTextWidth (const juce::Font& font, const juce::String& text);

}  // namespace Korvu::theme
