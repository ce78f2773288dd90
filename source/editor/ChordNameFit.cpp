#include "editor/ChordNameFit.h"

#include "theme/ThemeFonts.h"

namespace Korvu
{

FittedChordName fitChordName (const std::vector<std::string>& forms, float availableWidth, float nominalSize, float floorSize)
{
    if (forms.empty())
        return {};

    const auto widthAt = [] (const juce::String& text, float size) { return theme::getTextWidth (theme::makeFont (size, true), text); };

    for (const auto& form : forms)
    {
        const auto text = juce::String (form);
        // Text width grows nearly in proportion to the size: start from that guess,
        // then step down until hinting agrees.
        const float width = widthAt (text, nominalSize);
        float size = width <= availableWidth ? nominalSize : std::floor (4.0f * nominalSize * availableWidth / width) / 4.0f;
        while (size >= floorSize && widthAt (text, size) > availableWidth)
            size -= 0.25f;
        if (size >= floorSize)
            return { text, size };
    }
    return { juce::String (forms.back()), floorSize };
}

} // namespace Korvu
