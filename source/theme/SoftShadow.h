#pragma once

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>
#include <vector>

/*
    The soft shadows the theme draws under and inside its shapes: a path's
    shape is rendered into a single-channel mask, blurred, tinted with the
    shadow colour and drawn at an offset.

    The blur is three box-blur passes whose widths add up to the radius, a
    close and cheap stand-in for a Gaussian: the shadow fades out exactly
    `radius` pixels beyond the (spread) edge and leaves everything farther
    away untouched. Blurred masks are cached by shape, radius, offset, spread
    and pixel scale (not colour, which is applied when drawing), because the
    editor repaints the same shadows 30 times a second.

    Message thread only: the cache is not locked.
*/
namespace Korvu::theme
{

/** One shadow layer. Sizes are in logical pixels. */
struct ShadowParameters
{
    juce::Colour colour { 0x80000000u };
    int radius = 4;           // how far the blur reaches
    juce::Point<int> offset;  // where the shadow moves relative to the shape
    int spread = 0;           // grows (or, negative, shrinks) the shape before blurring
};

/** Shadows cast outside a path, drawn in the order given, before the shape itself is painted. */
class DropShadow
{
public:
    DropShadow (std::initializer_list<ShadowParameters> layers);
    explicit DropShadow (std::vector<ShadowParameters> layers);

    void render (juce::Graphics& g, const juce::Path& path) const;

    const std::vector<ShadowParameters>& getLayers() const noexcept { return layers; }

private:
    std::vector<ShadowParameters> layers;
};

/** Shadows cast inside a path by its edge, as if the shape were a hole; drawn after the shape is filled. */
class InnerShadow
{
public:
    InnerShadow (std::initializer_list<ShadowParameters> layers);
    explicit InnerShadow (std::vector<ShadowParameters> layers);

    void render (juce::Graphics& g, const juce::Path& path) const;

    const std::vector<ShadowParameters>& getLayers() const noexcept { return layers; }

private:
    std::vector<ShadowParameters> layers;
};

namespace shadowdetail
{
    /** The half-widths of the three box passes: as equal as possible, adding up to the radius. */
    std::vector<int> splitBlurRadius (int radius);

    /** Box-blurs a row-major buffer in place, horizontally and then vertically,
        repeating the edge values beyond the buffer. */
    void boxBlur (std::vector<float>& pixels, int width, int height, int halfWidth);

    /** The number of blurred masks held in the cache. */
    size_t getCachedMaskCount();

    void clearCache();
}  // namespace shadowdetail

}  // namespace Korvu::theme
