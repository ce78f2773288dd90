/*
 * Renders blurred shadow masks for paths and draws them tinted, one per layer. Both shadow classes
 * hand their layers to one shared routine, which moves the path to its whole-pixel corner, hashes
 * it, and looks up or renders a mask for each visible layer. Rendering goes from path coverage to
 * a float buffer, through the blur and into a single-channel image, which is then scaled back to
 * logical pixels and used as alpha for the layer's colour. The process-wide cache is emptied as a
 * whole when it reaches its entry limit.
 */
#include "theme/SoftShadow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace Korvu::theme
{

namespace shadowdetail
{
    // The remainder goes to the first passes: 10 gives 4, 3, 3 and 11 gives 4, 4, 3. Negative
    // radii count as 0, and a half-width of 0 makes that pass a no-op.
    std::vector<int> splitBlurRadius (int radius)
    {
        radius = std::max (0, radius);
        const int base = radius / 3;
        const int rest = radius % 3;
        return { base + (rest > 0 ? 1 : 0), base + (rest > 1 ? 1 : 0), base };
    }

    void boxBlur (std::vector<float>& pixels, int width, int height, int halfWidth)
    {
        if (halfWidth <= 0 || width <= 0 || height <= 0)
            return;

        jassert (pixels.size() == (size_t) width * (size_t) height);

        // The window holds the sample itself and halfWidth neighbours on each side, hence the odd
        // count; dividing by it leaves areas of constant value unchanged.
        const float norm = 1.0f / (float) (2 * halfWidth + 1);

        // One running sum along a line of `length` samples `stride` apart.
        std::vector<float> line;
        const auto blurLine = [&] (float* start, int length, int stride)
        {
            line.resize ((size_t) length);

            // The line is copied first because results overwrite the source, while original
            // samples are still needed when they leave the window.
            for (int i = 0; i < length; ++i)
                line[(size_t) i] = start[(size_t) i * (size_t) stride];

            // Clamping the index repeats the first and last samples, so the window may hang over
            // either end, or even be wider than the line.
            const auto at = [&] (int i)
            { return line[(size_t) juce::jlimit (0, length - 1, i)]; };

            float sum = 0.0f;

            for (int k = -halfWidth; k <= halfWidth; ++k)
                sum += at (k);

            for (int i = 0; i < length; ++i)
            {
                start[(size_t) i * (size_t) stride] = sum * norm;
                sum += at (i + halfWidth + 1) - at (i - halfWidth);
            }
        };

        for (int y = 0; y < height; ++y)
            blurLine (pixels.data() + (size_t) y * (size_t) width, width, 1);

        for (int x = 0; x < width; ++x)
            blurLine (pixels.data() + x, height, width);
    }
}  // namespace shadowdetail

namespace
{
    enum class ShadowKind
    {
        drop,
        inner
    };

    /** A blurred mask in physical pixels; pixel (0, 0) sits at `origin` (logical
    pixels, relative to the whole-pixel corner of the path's bounds). */
    struct ShadowMask
    {
        juce::Image image;
        juce::Point<float> origin;
        float scale = 1.0f;
    };

    /** Masks above this size are rendered every time: they belong to one-off
    renders (the knob sprites) and would crowd out the small, frequent ones. */
    constexpr int kMaxCachedMaskPixels = 512 * 512;
    // Together with the size limit this bounds the cache to 256 * 262,144 = 67,108,864 mask
    // pixels.
    constexpr size_t kMaxCachedMasks = 256;

    struct MaskCache
    {
        std::unordered_map<std::uint64_t, ShadowMask> masks;
    };

    MaskCache& getMaskCache()
    {
        static MaskCache cache;
        return cache;
    }

    // Mixes values byte by byte, so both the values and the order of the add calls determine the
    // result. It hashes the raw memory of an item: pass plain values without padding, since
    // padding bytes could differ between equal items.
    struct Hasher
    {
        std::uint64_t value = 14695981039346656037ull;

        template <typename T>
        void add (const T& item) noexcept
        {
            unsigned char bytes[sizeof (T)];
            std::memcpy (bytes, &item, sizeof (T));

            for (auto b : bytes)
            {
                value ^= b;
                value *= 1099511628211ull;
            }
        }
    };

    // The winding rule is included because the same outline can fill differently under the other
    // rule.
    std::uint64_t hashPath (const juce::Path& path)
    {
        Hasher h;
        h.add (path.isUsingNonZeroWinding());

        for (juce::Path::Iterator it (path); it.next();)
        {
            h.add ((int) it.elementType);
            h.add (it.x1);
            h.add (it.y1);
            h.add (it.x2);
            h.add (it.y2);
            h.add (it.x3);
            h.add (it.y3);
        }

        return h.value;
    }

    // Whatever changes the result of renderMask has to be part of this key; a new shadow parameter
    // left out here would make layers that differ only in it share one mask.
    std::uint64_t makeKey (ShadowKind kind, std::uint64_t pathHash, float scale, const ShadowParameters& p)
    {
        Hasher h;
        h.add (pathHash);
        h.add ((int) kind);
        h.add (scale);
        h.add (p.radius);
        h.add (p.offset.x);
        h.add (p.offset.y);
        h.add (p.spread);
        return h.value;
    }

    /** Draws the path's shape (coverage 0..1) into a float buffer through a transform. */
    std::vector<float> renderCoverage (const juce::Path& path, const juce::AffineTransform& transform, int width,
                                       int height, float strokeWidth)
    {
        // The image starts cleared, so pixels the path does not touch read as coverage 0. The
        // inner block ends the drawing context before the pixels are read back.
        juce::Image mask (juce::Image::SingleChannel, width, height, true);

        {
            juce::Graphics g (mask);
            g.setColour (juce::Colours::white);

            if (strokeWidth > 0.0f)
                g.strokePath (path, juce::PathStrokeType (strokeWidth), transform);
            else
                g.fillPath (path, transform);
        }

        std::vector<float> coverage ((size_t) width * (size_t) height);
        const juce::Image::BitmapData data (mask, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                coverage[(size_t) y * (size_t) width + (size_t) x] = (float) *data.getPixelPointer (x, y) / 255.0f;

        return coverage;
    }

    juce::Image toImage (const std::vector<float>& values, int width, int height)
    {
        juce::Image image (juce::Image::SingleChannel, width, height, false);
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Rounding errors in the running sums can push a value slightly outside 0..1,
                // which would wrap around in the 8-bit conversion.
                const float v = juce::jlimit (0.0f, 1.0f, values[(size_t) y * (size_t) width + (size_t) x]);
                *data.getPixelPointer (x, y) = (juce::uint8) juce::roundToInt (v * 255.0f);
            }

        return image;
    }

    /** The shape after spread: grown by stroking its outline, shrunk by taking the stroke away. */
    std::vector<float> renderSpreadShape (const juce::Path& path, const juce::AffineTransform& transform, int width,
                                          int height, float spread)
    {
        auto shape = renderCoverage (path, transform, width, height, 0.0f);

        if (spread == 0.0f)
            return shape;

        // A stroke straddles the outline with half its width on each side, so it has to be twice
        // as wide as the distance the edge should move.
        const auto edge = renderCoverage (path, transform, width, height, 2.0f * std::abs (spread));

        // Taking the maximum joins the shape and its stroke without adding up their partly covered
        // pixels to more than 1; the subtraction stops at 0 for the same reason.
        for (size_t i = 0; i < shape.size(); ++i)
            shape[i] = spread > 0.0f ? std::max (shape[i], edge[i]) : std::max (0.0f, shape[i] - edge[i]);

        return shape;
    }

    void blur (std::vector<float>& pixels, int width, int height, int radius)
    {
        for (int halfWidth : shadowdetail::splitBlurRadius (radius))
            shadowdetail::boxBlur (pixels, width, height, halfWidth);
    }

    /** `localPath` has its bounds' whole-pixel corner at (0, 0). */
    ShadowMask renderMask (ShadowKind kind, const juce::Path& localPath, float scale, const ShadowParameters& p)
    {
        const int radius = juce::roundToInt ((float) std::max (0, p.radius) * scale);
        const float spread = (float) p.spread;
        const juce::Point<int> offset ((int) std::lround ((float) p.offset.x * scale),
                                       (int) std::lround ((float) p.offset.y * scale));

        // Room around the shape for everything the blur, the spread and (inside) the offset can reach.
        int pad = radius + juce::roundToInt (std::abs (spread) * scale) + 2;

        // An inner shadow has its offset built into the mask, so it needs the extra room; a drop
        // shadow is moved as a finished image instead.
        if (kind == ShadowKind::inner)
            pad += std::max (std::abs (offset.x), std::abs (offset.y));

        const auto bounds = localPath.getBounds();
        // The size is taken from the right and bottom edges, not the width and height, because the
        // local path may start up to a pixel after 0. A right edge of 100.5 at scale 2 with a pad
        // of 22 gives 201 + 44 = 245 pixels.
        const int width = (int) std::ceil (bounds.getRight() * scale) + 2 * pad;
        const int height = (int) std::ceil (bounds.getBottom() * scale) + 2 * pad;
        const auto toMask = juce::AffineTransform::scale (scale).translated ((float) pad, (float) pad);

        ShadowMask mask;
        mask.scale = scale;
        // The pad is counted in mask pixels and the origin in logical ones: radius 10 at scale 2
        // gives a pad of 22 and an origin of -11.
        mask.origin = { -(float) pad / scale, -(float) pad / scale };

        if (kind == ShadowKind::drop)
        {
            auto shape = renderSpreadShape (localPath, toMask, width, height, spread);
            blur (shape, width, height, radius);
            mask.image = toImage (shape, width, height);
            mask.origin += p.offset.toFloat();
            return mask;
        }

        // Inside: blur everything outside the (spread-shrunk) shape, move it by the
        // offset and keep only what falls inside the shape itself.
        const auto shape = renderCoverage (localPath, toMask, width, height, 0.0f);
        // The sign is flipped: a positive spread shrinks the hole, which makes the shadow reach
        // further in from the edge.
        auto outside = spread == 0.0f ? shape : renderSpreadShape (localPath, toMask, width, height, -spread);

        for (auto& v : outside)
            v = 1.0f - v;

        // The padding keeps the buffer's border outside the shape, so the edge values the blur
        // repeats are those of the surroundings.
        blur (outside, width, height, radius);

        std::vector<float> shadow (shape.size());

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Reading from x - offset moves the shadow by +offset. Multiplying by the
                // unshifted coverage then trims it to the shape, with the shape's own soft edge.
                const int sx = juce::jlimit (0, width - 1, x - offset.x);
                const int sy = juce::jlimit (0, height - 1, y - offset.y);
                const size_t i = (size_t) y * (size_t) width + (size_t) x;
                shadow[i] = outside[(size_t) sy * (size_t) width + (size_t) sx] * shape[i];
            }

        mask.image = toImage (shadow, width, height);
        return mask;
    }

    float getMaskScale (juce::Graphics& g)
    {
        // Quarter steps keep the cache small when a host reports odd scales.
        const float physical = g.getInternalContext().getPhysicalPixelScaleFactor();
        // A factor of 1.6 becomes round(6.4) / 4 = 1.5. Drawing divides by the mask's own scale,
        // so the shadow keeps its logical size and is only resampled slightly.
        return juce::jlimit (1.0f, 8.0f, std::round (physical * 4.0f) / 4.0f);
    }

    void renderLayers (ShadowKind kind, const std::vector<ShadowParameters>& layers, juce::Graphics& g,
                       const juce::Path& path)
    {
        if (path.isEmpty() || layers.empty())
            return;

        const auto bounds = path.getBounds();
        // A path starting at x 10.25 and the same one at 15.25 both become a local path starting
        // at 0.25 and so get the same hash; one starting at 10.5 needs its own mask.
        const juce::Point<float> corner (std::floor (bounds.getX()), std::floor (bounds.getY()));

        // The shape relative to its whole-pixel corner: the same shape moved by
        // whole pixels shares one cached mask and is drawn without resampling.
        auto localPath = path;
        localPath.applyTransform (juce::AffineTransform::translation (-corner.x, -corner.y));

        const float scale = getMaskScale (g);
        const auto pathHash = hashPath (localPath);
        auto& cache = getMaskCache();

        const juce::Graphics::ScopedSaveState saved (g);

        for (const auto& layer : layers)
        {
            if (layer.colour.isTransparent())
                continue;

            const auto key = makeKey (kind, pathHash, scale, layer);
            const ShadowMask* mask = nullptr;
            // Keeps a mask too large for the cache alive until it has been drawn at the end of
            // this iteration.
            ShadowMask uncached;

            if (auto found = cache.masks.find (key); found != cache.masks.end())
            {
                mask = &found->second;
            }
            else
            {
                uncached = renderMask (kind, localPath, scale, layer);
                mask = &uncached;

                if (uncached.image.getWidth() * uncached.image.getHeight() <= kMaxCachedMaskPixels)
                {
                    // Clearing has to come before the insertion, as it would otherwise destroy the
                    // mask about to be drawn. After the move the local mask is spent, so the
                    // pointer must be set to the cached one.
                    if (cache.masks.size() >= kMaxCachedMasks)
                        cache.masks.clear();

                    mask = &cache.masks.emplace (key, std::move (uncached)).first->second;
                }
            }

            // The final argument makes the image's alpha a stencil for the current colour, which
            // is why layers differing only in colour can share a mask.
            g.setColour (layer.colour);
            g.drawImageTransformed (mask->image,
                                    juce::AffineTransform::scale (1.0f / mask->scale)
                                        .translated (corner.x + mask->origin.x, corner.y + mask->origin.y),
                                    true);
        }
    }
}  // namespace

namespace shadowdetail
{
    size_t getCachedMaskCount() { return getMaskCache().masks.size(); }

    void clearCache() { getMaskCache().masks.clear(); }
}  // namespace shadowdetail

DropShadow::DropShadow (std::initializer_list<ShadowParameters> l) : layers (l) {}
DropShadow::DropShadow (std::vector<ShadowParameters> l) : layers (std::move (l)) {}

void DropShadow::render (juce::Graphics& g, const juce::Path& path) const
{
    // The mask also covers the area under the shape, so the shadow shows through wherever the
    // shape painted afterwards is translucent or left unfilled.
    renderLayers (ShadowKind::drop, layers, g, path);
}

InnerShadow::InnerShadow (std::initializer_list<ShadowParameters> l) : layers (l) {}
InnerShadow::InnerShadow (std::vector<ShadowParameters> l) : layers (std::move (l)) {}

void InnerShadow::render (juce::Graphics& g, const juce::Path& path) const
{
    // No clipping is needed, since the masks were already multiplied by the shape's coverage.
    renderLayers (ShadowKind::inner, layers, g, path);
}

}  // namespace Korvu::theme
