/*
 * Paints round and rectangular buttons, faders and rotary knobs with JUCE graphics. Buttons and
 * faders are drawn afresh on every call, in layers from back to front. A knob draws its ticks and
 * pointer live, but takes its body from a cache of sprites, rendered on first use for each
 * diameter, highlight state and scale. The clamps and the cache key keep that cache bounded and
 * its entries distinct. The cache has no lock, so knobs must be painted from one thread at a time.
 */
#include "theme/Theme.h"

#include <cmath>
#include <map>

namespace Korvu::theme
{

namespace
{
    // The colours run from the top edge of area to its bottom edge, so each shape passes its own
    // bounds to show the full range.
    juce::ColourGradient verticalGradient (juce::Colour top, juce::Colour bottom, juce::Rectangle<float> area)
    {
        return juce::ColourGradient::vertical (top, area.getY(), bottom, area.getBottom());
    }

    /** A point `radius` from the centre at `angle` radians clockwise from straight up. */
    juce::Point<float> pointOnDial (juce::Point<float> centre, float radius, float angle)
    {
        return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
    }

    // Maps 0..1 onto a 270 degree sweep with its gap at the bottom: 0 gives -135 degrees (lower
    // left), 0.5 gives 0 (straight up) and 1 gives 135 (lower right).
    float knobAngle (float position)
    {
        return juce::degreesToRadians (position * 270.0f - 135.0f);
    }

    // Used before jlimit, because a NaN compares false with both limits and would pass through. An
    // infinite value takes the fallback as well, not the nearer limit.
    float finiteOr (float value, float fallback)
    {
        return std::isfinite (value) ? value : fallback;
    }

    juce::Path circle (juce::Point<float> centre, float radius)
    {
        juce::Path p;
        p.addEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
        return p;
    }

    juce::Rectangle<float> circleBounds (juce::Point<float> centre, float radius)
    {
        return { centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius };
    }

    // Lengths are fractions of w or multiples of p, so the same picture comes out at each scale,
    // only with more pixels. Hovering changes gradient colours and no shapes, so both variants
    // line up exactly.
    juce::Image renderKnobSprite (int diameter, bool hovered, int scale)
    {
        const float w = (float) (diameter * scale);
        const float R = w * 0.5f;
        const float p = (float) scale * 0.5f;  // half a logical pixel, in sprite pixels

        // Leaves a transparent margin of at least 0.36 w on each side for the shadows. Diameter 60
        // at scale 2 gives w = 120, a margin of 44 and a side of 208 pixels.
        const int side = (int) std::ceil (2.0f * std::ceil (0.36f * w) + w);
        juce::Image image (juce::Image::ARGB, side, side, true);
        juce::Graphics g (image);

        const juce::Point<float> cc ((float) side * 0.5f, (float) side * 0.5f);
        const auto knob = circle (cc, R);

        DropShadow ({ { juce::Colour (0xD0000000u), (int) (0.22f * w), { 0, (int) (0.11f * w) }, 0 },
                      { juce::Colour (0x90000000u), (int) (0.06f * w), { 0, (int) (0.03f * w) }, 0 } })
            .render (g, knob);

        // Rim and skirt.
        g.setColour (juce::Colour (0xF208080Au));
        // Only the outermost 2.2 p, or 1.1 logical pixels, stays visible as a dark rim once the
        // skirt covers the rest.
        g.fillEllipse (circleBounds (cc, R + 2.2f * p));

        const auto skirt = circleBounds (cc, R);
        g.setGradientFill (verticalGradient (juce::Colour (hovered ? 0xFF28292Fu : 0xFF222328u),
                                             juce::Colour (0xFF0E0E12u), skirt));
        g.fillEllipse (skirt);

        g.setColour (juce::Colour (0x24FFFFFFu));
        // A stroke is centred on its outline: inset by 0.8 p and 1.3 p wide, it stays 0.15 p
        // inside the skirt's edge.
        g.drawEllipse (skirt.reduced (0.8f * p), 1.3f * p);

        // Cap.
        const float capRadius = 0.8f * R;
        g.setColour (juce::Colour (0xE8070709u));
        g.fillEllipse (circleBounds (cc, capRadius + 1.2f * p));

        const auto cap = circleBounds (cc, capRadius);
        // The gradient leans from upper left to lower right, unlike the vertical one of the skirt,
        // so the cap stands out from it.
        g.setGradientFill (juce::ColourGradient (juce::Colour (hovered ? 0xFF34353Du : 0xFF2C2D34u),
                                                 cc.x - 0.2f * R, cap.getY(),
                                                 juce::Colour (0xFF141418u),
                                                 cc.x + 0.2f * R, cap.getBottom(), false));
        g.fillEllipse (cap);

        const auto capEdge = cap.reduced (0.9f * p);
        g.setGradientFill (verticalGradient (juce::Colour (hovered ? 0x55FFFFFFu : 0x3DFFFFFFu),
                                             juce::Colour (0x06FFFFFFu), capEdge));
        g.drawEllipse (capEdge, 1.6f * p);

        // Centre disc, sunk into the cap.
        const float discRadius = 0.5f * R;
        g.setColour (juce::Colour (0xD808080Bu));
        g.fillEllipse (circleBounds (cc, discRadius + 1.2f * p));

        const auto disc = circleBounds (cc, discRadius);
        // Dark above and lighter below, the reverse of skirt and cap, which makes the disc look
        // hollow.
        g.setGradientFill (verticalGradient (juce::Colour (0xFF101014u),
                                             juce::Colour (hovered ? 0xFF282930u : 0xFF23242Au), disc));
        g.fillEllipse (disc);

        // The floor of two logical pixels only matters below diameter 25: at 24, 0.08 w would be
        // 1.92 logical pixels.
        InnerShadow ({ { juce::Colour (0x98000000u), (int) std::max (2.0f * (float) scale, 0.08f * w), { 0, (int) (0.035f * w) }, 0 } })
            .render (g, circle (cc, discRadius));

        const auto discEdge = disc.reduced (0.6f * p);
        g.setGradientFill (verticalGradient (juce::Colours::white.withAlpha (0.0f), juce::Colour (0x2AFFFFFFu), discEdge));
        g.drawEllipse (discEdge, 1.2f * p);

        return image;
    }
}  // namespace

//==============================================================================
void drawCircularDishButton (juce::Graphics& g, juce::Rectangle<float> area, bool pressed, bool hovered)
{
    // The shorter side sets a centred square, so the button stays round in an oblong area.
    const float d = std::min (area.getWidth(), area.getHeight());
    const auto s = juce::Rectangle<float> (d, d).withCentre (area.getCentre());

    g.setColour (juce::Colour (0x16FFFFFFu));
    // Drawn first, so that the dark ring covers its top. There it reaches 1.2 + 0.4 - 0.7 = 0.9
    // beyond the button, less than the ring's 1.2; at the bottom it reaches 2.3 and shows as a
    // highlight.
    g.drawEllipse (s.expanded (1.2f).translated (0.0f, 0.7f), 0.8f);

    g.setColour (juce::Colour (0xEE08080Bu));
    g.fillEllipse (s.expanded (1.2f));

    g.setGradientFill (verticalGradient (juce::Colour (hovered ? 0xFF2F3037u : 0xFF26272Du),
                                         juce::Colour (0xFF121216u), s));
    g.fillEllipse (s);

    const auto dish = s.reduced (0.11f * d);
    g.setGradientFill (verticalGradient (juce::Colour (0xFF111115u),
                                         juce::Colour (hovered ? 0xFF23242Au : 0xFF1D1E23u), dish));
    g.fillEllipse (dish);

    // Pressing brightens this outline only; the fills stay the same.
    g.setColour (juce::Colour (pressed ? 0x36FFFFFFu : 0x16FFFFFFu));
    g.drawEllipse (s.reduced (0.5f), 0.8f);
}

void drawHardwareButton (juce::Graphics& g, juce::Rectangle<float> area, bool lit, bool hovered, juce::Colour accent,
                         float cornerRadius, bool enabled)
{
    // A disabled button keeps its shapes and fades: the alpha of each layer is multiplied by 0.42,
    // so the border's 0xD8 (216) becomes about 91.
    const float a = enabled ? 1.0f : 0.42f;
    const float r = cornerRadius;

    g.setColour (juce::Colour (0xD809090Cu).withMultipliedAlpha (a));
    g.fillRoundedRectangle (area.expanded (1.1f), r + 1.1f);

    // Text colours passed as the accent stand for the default accent.
    if (accent == textPrimary || accent == toggleGreen)
        accent = accentEmber;

    const bool hoveredAndEnabled = hovered && enabled;
    auto top = juce::Colour (hoveredAndEnabled ? 0xFF28292Fu : 0xFF212227u);
    auto bottom = juce::Colour (hoveredAndEnabled ? 0xFF1C1D22u : 0xFF18181Cu);

    if (lit)
    {
        // The accent only tints the fill, more at the top than at the bottom, so the shading from
        // light to dark remains.
        top = top.interpolatedWith (accent, hovered ? 0.22f : 0.16f);
        bottom = bottom.interpolatedWith (accent, hovered ? 0.15f : 0.10f);
    }

    g.setGradientFill (verticalGradient (top.withMultipliedAlpha (a), bottom.withMultipliedAlpha (a), area));
    g.fillRoundedRectangle (area, r);

    // The inset of 0.5 exceeds half the line width (0.425), which keeps the rim inside the filled
    // shape.
    const auto rim = area.reduced (0.5f);
    const auto rimTop = lit ? accent.withAlpha (hovered ? 0.4f : 0.3f)
                            : juce::Colour (hoveredAndEnabled ? 0x2CFFFFFFu : 0x18FFFFFFu);
    const auto rimBottom = lit ? accent.withAlpha (0.1f) : juce::Colour (0x06FFFFFFu);
    g.setGradientFill (verticalGradient (rimTop.withMultipliedAlpha (a), rimBottom.withMultipliedAlpha (a), rim));
    g.drawRoundedRectangle (rim, r, 0.85f);
}

void drawHardwareFader (juce::Graphics& g, juce::Rectangle<float> area, float value, bool hovered, bool pressed,
                        float alpha, bool drawTickMarks)
{
    const float x = area.getX();
    const float width = area.getWidth();
    const float cy = area.getCentreY();
    const float v = juce::jlimit (0.0f, 1.0f, finiteOr (value, 0.0f));
    // The thumb is centred on fx, so at 0 and 1 it reaches 5.25 beyond area, and its shadow a
    // little more. Callers need to leave that room.
    const float fx = x + v * width;

    // At the minimum width of 54 the nine marks stand 6.75 apart; a narrower fader goes without
    // them.
    if (drawTickMarks && width >= 54.0f)
    {
        g.setColour (juce::Colour (0xFF454750u).withMultipliedAlpha (alpha * 0.85f));

        for (int k = 0; k <= 8; ++k)
        {
            // Whole pixels keep the one-pixel lines crisp.
            const float tx = (float) juce::roundToInt (x + width * (float) k / 8.0f);
            // Marks 0, 4 and 8 are longer: both ends and the middle.
            const float length = (k % 4 == 0) ? 2.6f : 1.5f;
            g.fillRect (tx, cy - 5.0f - length, 1.0f, length);
            g.fillRect (tx, cy + 5.0f, 1.0f, length);
        }
    }

    const juce::Rectangle<float> track (x, cy - 2.4f, width, 4.8f);
    g.setColour (juce::Colour (0xFF09090Cu).withMultipliedAlpha (alpha));
    g.fillRoundedRectangle (track, 2.4f);
    g.setColour (juce::Colour (0xFF282930u).withMultipliedAlpha (alpha));
    g.drawRoundedRectangle (track, 2.4f, 0.8f);

    if (v * width > 1.5f)
    {
        g.setColour (juce::Colour (0xFFD4D6DFu).withMultipliedAlpha (alpha * 0.75f));
        // Starts 1 inside the track and ends at fx once v * width reaches 2.5. Below that the
        // minimum length of 1.5 carries it slightly past fx, where the thumb lies over it.
        g.fillRoundedRectangle ({ x + 1.0f, cy - 1.0f, std::max (v * width - 1.0f, 1.5f), 2.0f }, 1.0f);
    }

    const juce::Rectangle<float> thumb (fx - 5.25f, cy - 7.75f, 10.5f, 15.5f);
    const bool active = hovered || pressed;

    g.setColour (juce::Colours::black.withAlpha (alpha * 0.75f));
    // Painted before the thumb and shifted down by 1.8, so it shows mainly below it.
    g.fillRoundedRectangle (thumb.expanded (0.6f).translated (0.0f, 1.8f), 2.8f);

    g.setGradientFill (verticalGradient (juce::Colour (active ? 0xFF3C3E46u : 0xFF303138u).withMultipliedAlpha (alpha),
                                         juce::Colour (0xFF17181Cu).withMultipliedAlpha (alpha), thumb));
    g.fillRoundedRectangle (thumb, 2.6f);

    g.setColour (juce::Colour (active ? 0x48FFFFFFu : 0x2AFFFFFFu).withMultipliedAlpha (alpha));
    g.drawRoundedRectangle (thumb.reduced (0.4f), 2.6f, 0.85f);

    g.setColour (juce::Colours::white.withAlpha (alpha * 0.92f));
    // The line leaves 2.4 free at both ends of the thumb: 2.4 + 10.7 + 2.4 = 15.5.
    g.fillRoundedRectangle ({ fx - 0.75f, thumb.getY() + 2.4f, 1.5f, 10.7f }, 0.75f);
}

//==============================================================================
KnobGeometry getKnobGeometry (juce::Rectangle<float> area)
{
    KnobGeometry k;
    // An area with a negative side yields size 0, which drawRotaryKnob takes as nothing to draw.
    k.size = std::max (0.0f, std::min (area.getWidth(), area.getHeight()));
    k.centre = area.getCentre();
    k.diameter = 0.72f * k.size;

    const bool large = k.size >= 64.0f;
    // The number of ticks less one must be a multiple of majorTickEvery, so that both ends get a
    // major tick. 20 / 5 and 16 / 4 both give five major ticks, the third of them straight up.
    k.numTicks = large ? 21 : 17;
    k.majorTickEvery = large ? 5 : 4;
    k.spriteDiameter = clampKnobSpriteDiameter (juce::roundToInt (k.diameter));
    return k;
}

// The 0.004 absorbs rounding, so a tick exactly at the knob's position is lit; it is far below the
// tick spacing (0.05 or 0.0625). With 21 ticks, position 0.5 lights ticks 0 to 10. At 0.003 or
// less none is lit, not even the tick at 0.
bool isKnobTickLit (float tickPosition, float knobPosition)
{
    return knobPosition > 0.003f && tickPosition <= knobPosition + 0.004f;
}

// Rounds up, so that within the clamp's range a sprite is shrunk on screen rather than enlarged:
// 2.5 gives 3, and 2.00005 gives 2. A scale that is not finite counts as 1, which the clamp raises
// to 2.
int getKnobSpriteScale (float physicalPixelScale)
{
    // A hair below whole numbers still counts as that number: transforms carry rounding noise.
    const float scale = finiteOr (physicalPixelScale, 1.0f);
    return clampKnobSpriteScale ((int) std::ceil (scale - 1.0e-4f));
}

int clampKnobSpriteDiameter (int diameter)
{
    return juce::jlimit (24, 140, diameter);
}

int clampKnobSpriteScale (int scale)
{
    return juce::jlimit (2, 6, scale);
}

// Clamps its arguments itself, so raw and clamped values give the same key. Diameter 46, hovered,
// at scale 2 gives 46 * 16 + 2 * 2 + 1 = 741.
int getKnobSpriteKey (int diameter, bool hovered, int scale)
{
    // Scale 2..6 times 2 plus hovered stays below 16, so the diameter never collides.
    return clampKnobSpriteDiameter (diameter) * 16 + clampKnobSpriteScale (scale) * 2 + (hovered ? 1 : 0);
}

// Nothing is ever erased, and a std::map does not move its elements on insertion, so a returned
// reference stays valid while other sprites are added. The clamps allow 117 diameters, 5 scales
// and 2 hover states, at most 1170 sprites.
const juce::Image& getBakedRotaryKnobSprite (int diameter, bool hovered, int scale)
{
    static std::map<int, juce::Image> sprites;

    // Clamped before rendering too, so the stored picture has the size its key stands for.
    diameter = clampKnobSpriteDiameter (diameter);
    scale = clampKnobSpriteScale (scale);
    const int key = getKnobSpriteKey (diameter, hovered, scale);

    if (auto found = sprites.find (key); found != sprites.end())
        return found->second;

    return sprites.emplace (key, renderKnobSprite (diameter, hovered, scale)).first->second;
}

void drawRotaryKnob (juce::Graphics& g, juce::Rectangle<float> area, float position, bool hovered, bool pressed,
                     float alpha)
{
    const auto k = getKnobGeometry (area);
    const float m = k.size;

    if (m <= 0.0f)
        return;

    const auto c = k.centre;
    position = juce::jlimit (0.0f, 1.0f, finiteOr (position, 0.0f));

    for (int i = 0; i < k.numTicks; ++i)
    {
        // Dividing by the number of gaps puts the first tick at 0 and the last at 1, the two ends
        // of the pointer's sweep.
        const float u = (float) i / (float) (k.numTicks - 1);
        const bool major = i % k.majorTickEvery == 0;
        const bool lit = isKnobTickLit (u, position);
        const auto colour = lit ? juce::Colour (major ? 0xFFF2F3F7u : 0xFFB8BBC4u)
                                : juce::Colour (major ? 0xFF727580u : 0xFF474952u);
        const float angle = knobAngle (u);

        g.setColour (colour.withMultipliedAlpha (alpha));
        // Ticks start at 0.4032 m, outside the body's radius of 0.36 m. The sprite is painted
        // later, so its shadow falls over them.
        g.drawLine ({ pointOnDial (c, 0.4032f * m, angle), pointOnDial (c, (major ? 0.475f : 0.435f) * m, angle) },
                    major ? 1.25f : 0.9f);
    }

    g.setColour (juce::Colour (0xFF686B75u).withMultipliedAlpha (alpha * 0.85f));
    // A dot above the middle tick, ending 1.4 above that tick's outer end.
    g.fillEllipse (c.x - 0.8f, c.y - 0.475f * m - 3.0f, 1.6f, 1.6f);

    const float lineTop = c.y + 0.4032f * m + 0.5f;
    const float lineBottom = c.y + 0.435f * m - 0.5f;

    // This short line sits in the gap at the bottom. Its length is 0.0318 m - 1, so knobs smaller
    // than about 31.5 have none.
    if (lineBottom > lineTop)
        g.fillRect (c.x - 0.5f, lineTop, 1.0f, lineBottom - lineTop);

    // The body is a pre-rendered sprite: its shadows and gradients are far too
    // expensive to paint 30 times a second.
    {
        const int scale = getKnobSpriteScale (g.getInternalContext().getPhysicalPixelScaleFactor());
        const auto& sprite = getBakedRotaryKnobSprite (k.spriteDiameter, hovered || pressed, scale);
        // Back to logical units, shadow margin included: a 208 pixel sprite at scale 2 is drawn
        // 104 wide, 60 of which are the knob.
        const float side = (float) sprite.getWidth() / (float) scale;

        // Restores the resampling quality and opacity before the pointer is drawn.
        const juce::Graphics::ScopedSaveState saved (g);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.setOpacity (alpha);
        g.drawImage (sprite, juce::Rectangle<float> (side, side).withCentre (c), juce::RectanglePlacement::stretchToFit);
    }

    const float angle = knobAngle (position);
    juce::Path pointer;
    // The pointer lies on the ring between the centre disc (radius 0.25 of the diameter) and the
    // cap's edge (0.4).
    pointer.startNewSubPath (pointOnDial (c, 0.27f * k.diameter, angle));
    pointer.lineTo (pointOnDial (c, 0.39f * k.diameter, angle));

    if (hovered || pressed)
    {
        // A wider, faint stroke under the pointer gives it a glow, so it has to be painted first.
        g.setColour (juce::Colours::white.withAlpha (0.28f * alpha));
        g.strokePath (pointer, juce::PathStrokeType (3.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setColour ((pressed ? juce::Colours::white : juce::Colour (0xFFE8E9EEu)).withMultipliedAlpha (alpha));
    g.strokePath (pointer, juce::PathStrokeType (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

}  // namespace Korvu::theme
