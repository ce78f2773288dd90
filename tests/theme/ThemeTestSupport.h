#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace KorvuTest
{

/** An ARGB image of the given size, cleared to `background`, after `paint` has drawn on it. */
juce::Image renderImage (int width, int height, const std::function<void (juce::Graphics&)>& paint,
                         juce::Colour background = juce::Colours::transparentBlack);

/** The same drawing on a context scaled by `scale` (an image of width x scale pixels). */
juce::Image renderImageScaled (int width, int height, float scale, const std::function<void (juce::Graphics&)>& paint,
                               juce::Colour background = juce::Colours::transparentBlack);

/** Every pixel of the two images is the same (premultiplied ARGB compared raw). */
bool sameImage (const juce::Image& a, const juce::Image& b);

/** Same pixels inside an area of both images. */
bool sameArea (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area);

/** The number of pixels that differ between the two images. */
int countDifferentPixels (const juce::Image& a, const juce::Image& b);

/** The largest of the red, green and blue components over an area. */
int brightestComponent (const juce::Image& image, juce::Rectangle<int> area);

/** Pixels inside the image but outside `area` that are not fully transparent. */
int countInkOutside (const juce::Image& image, juce::Rectangle<int> area);

/** Non-transparent pixels inside the area. */
int countInkInside (const juce::Image& image, juce::Rectangle<int> area);

}  // namespace KorvuTest
