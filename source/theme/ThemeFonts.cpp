#include "theme/ThemeFonts.h"

// The only place where the theme depends on the JUCE version's font API:
// JUCE 7 builds fonts from a typeface name, a height and style flags, and
// measures strings on the font itself.

namespace Korvu::theme
{

juce::Font makeFont (float size, bool bold)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), size, bold ? juce::Font::bold : juce::Font::plain);
}

float getTextWidth (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

}  // namespace Korvu::theme
