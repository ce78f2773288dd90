#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

namespace Korvu
{

/** A chord name as a card can show it. */
struct FittedChordName
{
    juce::String text;
    float fontSize = 0.0f;
};

/** The longest of the name's forms (longest first) that fits the width in the
    theme's bold font, shrunk from the nominal size as far as the floor if it
    must be; the shortest form at the floor size when none fits. */
FittedChordName fitChordName (const std::vector<std::string>& forms, float availableWidth, float nominalSize, float floorSize);

} // namespace Korvu
