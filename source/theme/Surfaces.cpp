/*
 * Paints the theme's recessed wells and raised or flat cards from gradients, soft shadows,
 * outlines and a fixed grain tile. Wells are painted directly on every call. Cards normally go
 * through a sprite cache: the card is rendered once at a quantised scale, with a margin for its
 * shadow, and later calls with the same look and the same position within a pixel only copy the
 * image. Cards too large for a sprite are painted directly by the same routine, so both routes
 * share one set of drawing steps.
 */
#include "theme/Theme.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>

namespace Korvu::theme
{

namespace
{
    juce::Path roundedRectangle (juce::Rectangle<float> area, float cornerRadius)
    {
        juce::Path p;
        p.addRoundedRectangle (area, cornerRadius);
        return p;
    }

    juce::ColourGradient verticalGradient (juce::Colour top, juce::Colour bottom, juce::Rectangle<float> area)
    {
        return juce::ColourGradient::vertical (top, area.getY(), bottom, area.getBottom());
    }

    juce::Image makeAnodizedNoiseTile()
    {
        constexpr int size = 128;
        juce::Image tile (juce::Image::ARGB, size, size, true);

        // A fixed xorshift sequence, so the grain is the same on every run and machine.
        juce::uint32 x = 1821285621u;
        // Every pixel takes two values, row by row; changing the number or order of the draws
        // changes the whole grain.
        const auto next = [&x]
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            return x;
        };

        for (int py = 0; py < size; ++py)
        {
            for (int px = 0; px < size; ++px)
            {
                const float u1 = (float) (next() & 0xFFFFu) / 65535.0f;
                const float u2 = (float) (next() & 0xFFFFu) / 65535.0f;
                const float t = (u1 + u2 - 1.0f) * 0.5f;  // triangular in -0.5..0.5

                // The alpha is out of 255 and is truncated: t = 0.5 gives 1.5 and so white at 1, t
                // = -0.5 gives black at 2, and values near 0 leave the pixel transparent. The cast
                // to an 8-bit integer selects that overload; a float would be read as a fraction
                // from 0 to 1.
                const auto pixel = t >= 0.0f ? juce::Colours::white.withAlpha ((juce::uint8) (int) (3.0f * t))
                                             : juce::Colours::black.withAlpha ((juce::uint8) (int) (-4.0f * t));
                tile.setPixelAt (px, py, pixel);
            }
        }

        return tile;
    }

    // Paints from back to front: shadow, body, grain, dark outline, bevel. The body has to follow
    // the shadow, whose mask also fills the area beneath the card.
    void renderHardwareCard (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, bool raised,
                                 bool highlighted, juce::Colour accent)
    {
        const float r = cornerRadius;
        const auto shape = roundedRectangle (area, r);

        static const DropShadow cardShadow { { juce::Colour (0x88000000u), 10, { 0, 4 }, 0 },
                                             { juce::Colour (0x50000000u), 2, { 0, 1 }, 0 } };
        cardShadow.render (g, shape);

        auto top = raised ? bgCardTop : juce::Colour (0xFF1B1B1Fu);
        auto bottom = raised ? bgCardBot : juce::Colour (0xFF16161Au);

        if (highlighted)
        {
            top = top.interpolatedWith (accent, 0.14f);
            bottom = bottom.interpolatedWith (accent, 0.08f);
        }

        g.setGradientFill (verticalGradient (top, bottom, area));
        g.fillPath (shape);

        {
            const juce::Graphics::ScopedSaveState saved (g);
            // The tile starts at the card's own corner rather than the window's, so the grain
            // travels with the card and can be part of a reusable sprite.
            g.setTiledImageFill (getAnodizedNoiseTile(), (int) area.getX(), (int) area.getY(), 0.225f);
            g.fillPath (shape);
        }

        g.setColour (juce::Colour (0xCC0A0A0Du));
        g.drawRoundedRectangle (area.reduced (0.25f), r, 0.9f);

        const auto bevel = area.reduced (1.0f);
        const auto bevelTop = highlighted ? accent.withAlpha (0.48f) : juce::Colour (raised ? 0x26FFFFFFu : 0x12FFFFFFu);
        const auto bevelBottom = highlighted ? accent.withAlpha (0.14f) : juce::Colour (0x08FFFFFFu);
        g.setGradientFill (verticalGradient (bevelTop, bevelBottom, bevel));
        // The bevel runs inside the outline, so its corners are tighter to stay roughly parallel,
        // but never below a radius of 2.
        g.drawRoundedRectangle (bevel, std::max (r - 0.8f, 2.0f), 0.9f);
    }

    /** Room around a card sprite for its drop shadow (radius 10, offset 4). */
    constexpr float kCardSpriteMargin = 16.0f;
    constexpr std::int64_t kMaxCardSpritePixels = 1024 * 1024;
    // Sixteen sprites of the largest permitted size fit into this budget.
    constexpr std::int64_t kCardSpriteBudgetPixels = 16 * 1024 * 1024;

    // Holds everything that affects a sprite's pixels. The image size is left out because it
    // follows from the local rectangle and the scale; any new argument that changes the card's
    // look belongs in here and in the comparison.
    struct CardSpriteKey
    {
        juce::Rectangle<float> local;  // the card inside its sprite, in logical pixels
        float cornerRadius;
        bool raised, highlighted;
        juce::uint32 accent;
        float scale;

        bool operator< (const CardSpriteKey& other) const
        {
            const auto tie = [] (const CardSpriteKey& k)
            {
                return std::make_tuple (k.local.getX(), k.local.getY(), k.local.getWidth(), k.local.getHeight(), k.cornerRadius,
                                        k.raised, k.highlighted, k.accent, k.scale);
            };
            return tie (*this) < tie (other);
        }
    };

    /** Message thread only, like every primitive here. Dropped whole when full:
        a scroll through a long timeline can make many cards, a still window few. */
    const juce::Image& getCardSprite (const CardSpriteKey& key, int width, int height)
    {
        static std::map<CardSpriteKey, juce::Image> sprites;
        static std::int64_t cachedPixels = 0;

        if (auto found = sprites.find (key); found != sprites.end())
            return found->second;

        // Checked before rendering, so the new sprite is counted against an empty cache after a
        // clear. Clearing destroys images returned earlier, so a returned reference should be used
        // before the next call. The cast comes first to keep the product from overflowing an int.
        if (cachedPixels + (std::int64_t) width * height > kCardSpriteBudgetPixels)
        {
            sprites.clear();
            cachedPixels = 0;
        }

        juce::Image sprite (juce::Image::ARGB, width, height, true);
        {
            juce::Graphics g (sprite);
            g.addTransform (juce::AffineTransform::scale (key.scale));
            renderHardwareCard (g, key.local, key.cornerRadius, key.raised, key.highlighted, juce::Colour (key.accent));
        }

        cachedPixels += (std::int64_t) width * height;
        return sprites.emplace (key, std::move (sprite)).first->second;
    }
}  // namespace

void drawRecessedWell (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, bool lit,
                       juce::Colour accent)
{
    const float r = cornerRadius;

    g.setColour (juce::Colour (0x18FFFFFFu));
    // This light line sits 0.7 px lower and is drawn first; the fill then covers most of it and
    // leaves a thin highlight along the bottom edge.
    g.drawRoundedRectangle (area.translated (0.0f, 0.7f), r, 0.8f);

    g.setGradientFill (verticalGradient (juce::Colour (0xFF0A0A0Du), juce::Colour (0xFF111115u), area));
    g.fillRoundedRectangle (area, r);

    // Small wells would fill up with the shadow entirely.
    if (area.getWidth() > 26.0f && area.getHeight() > 16.0f)
        InnerShadow ({ { juce::Colour (0xC8000000u), 6, { 0, 2 }, 0 } }).render (g, roundedRectangle (area, r));

    // The border comes last so that the inner shadow does not darken it.
    g.setColour (lit ? accent.withAlpha (0.45f) : juce::Colour (0xFF282930u));
    g.drawRoundedRectangle (area.reduced (0.5f), r, 0.85f);
}

// The sprite scale is rounded up to quarter steps, so up to the cap of 4 a sprite is shrunk rather
// than enlarged: 1.3 becomes 1.5. The small amount subtracted first keeps a factor such as
// 1.5000001 at 1.5 instead of lifting it to 1.75.
void drawHardwareCard (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, bool raised,
                       bool highlighted, juce::Colour accent)
{
    if (area.isEmpty())
        return;

    // The editor draws every card 30 times a second; its shadows and grain
    // are drawn once into a sprite and then only copied.
    const float scale = juce::jlimit (1.0f, 4.0f, std::ceil (g.getInternalContext().getPhysicalPixelScaleFactor() * 4.0f - 1.0e-3f) / 4.0f);
    const juce::Point<float> corner (std::floor (area.getX()), std::floor (area.getY()));
    // A card at x 20.25 gets corner 20 and local x 16.25. Equal cards a whole number of pixels
    // apart therefore share one sprite.
    const auto local = area.translated (kCardSpriteMargin - corner.x, kCardSpriteMargin - corner.y);
    // The local right edge already includes the left margin, so only the right one is added: a
    // card 100 wide at local x 16.25 and scale 2 needs ceil(132.25 * 2) = 265 pixels.
    const int width = (int) std::ceil ((local.getRight() + kCardSpriteMargin) * scale);
    const int height = (int) std::ceil ((local.getBottom() + kCardSpriteMargin) * scale);

    if ((std::int64_t) width * height > kMaxCardSpritePixels)
    {
        renderHardwareCard (g, area, cornerRadius, raised, highlighted, accent);
        return;
    }

    const auto& sprite = getCardSprite ({ local, cornerRadius, raised, highlighted, accent.getARGB(), scale }, width, height);
    // Undoes the sprite's scale first and then moves it back by the margin, so the card lands on
    // its original area with the shadow around it.
    g.drawImageTransformed (sprite, juce::AffineTransform::scale (1.0f / scale)
                                        .translated (corner.x - kCardSpriteMargin, corner.y - kCardSpriteMargin));
}

const juce::Image& getAnodizedNoiseTile()
{
    // Built on the first call and kept from then on, so the returned reference can be used
    // repeatedly.
    static const juce::Image tile = makeAnodizedNoiseTile();
    return tile;
}

}  // namespace Korvu::theme
