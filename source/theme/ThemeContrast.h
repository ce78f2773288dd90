#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace Korvu::theme
{

/** The WCAG 2 contrast ratio of two opaque colours, from 1 (the same) to 21 (black on white). */
double contrastRatio (juce::Colour a, juce::Colour b);

/** A text colour and a background it is drawn on. */
struct TextOnBackground
{
    const char* use;
    juce::Colour text, background;
};

/** Every text colour the window draws and the backgrounds it is drawn on
    (disabled text aside): each pair must reach 4.5:1. */
const std::vector<TextOnBackground>& getTextColourPairs();

}  // namespace Korvu::theme
