/*
 * Pins down the rotary knob from its numbers to its pixels. The first tests cover the pure
 * functions that turn an area into sizes and tick counts, decide which ticks are lit, and pick a
 * sprite's scale and cache key. The sprite tests then check that the cache returns one image per
 * key, with the expected size and opacity. The last tests draw whole knobs and compare small areas
 * around the ticks, relying on the tick positions that tickArea recomputes on its own.
 */
#include "ThemeTestSupport.h"

#include "theme/Theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace Korvu;
using namespace KorvuTest;

namespace
{
//==============================================================================
TEST (KnobGeometry, SizeTicksAndSpriteDiameterFollowTheShorterSide)
{
    struct Case
    {
        juce::Rectangle<float> area;
        float size, diameter;
        int numTicks, majorEvery, spriteDiameter;
    };

    // The diameter is 0.72 of the shorter side (64 gives 46.08), and the sprite diameter is that
    // value rounded and clamped to 24..140. At 64 px the scale has 21 ticks with a major one every
    // 5, at 63.9 px it has 17 with one every 4; both give five major ticks.
    const Case cases[] {
        // A 66 px knob component draws in its bounds reduced by 1 px on every side.
        { { 1.0f, 1.0f, 64.0f, 64.0f }, 64.0f, 46.08f, 21, 5, 46 },
        { { 0.0f, 0.0f, 40.0f, 40.0f }, 40.0f, 28.8f, 17, 4, 29 },
        { { 1.0f, 1.0f, 38.0f, 38.0f }, 38.0f, 27.36f, 17, 4, 27 },
        { { 0.0f, 0.0f, 63.9f, 90.0f }, 63.9f, 46.008f, 17, 4, 46 },
        { { 0.0f, 0.0f, 30.0f, 30.0f }, 30.0f, 21.6f, 17, 4, 24 },       // clamped up
        { { 0.0f, 0.0f, 300.0f, 200.0f }, 200.0f, 144.0f, 21, 5, 140 },  // clamped down
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.area.toString());
        const auto k = theme::getKnobGeometry (c.area);
        EXPECT_FLOAT_EQ (k.size, c.size);
        EXPECT_NEAR (k.diameter, c.diameter, 1.0e-4f);
        EXPECT_EQ (k.centre, c.area.getCentre());
        EXPECT_EQ (k.numTicks, c.numTicks);
        EXPECT_EQ (k.majorTickEvery, c.majorEvery);
        EXPECT_EQ (k.spriteDiameter, c.spriteDiameter);
    }
}

TEST (KnobTicks, PositionZeroLightsNothingOneLightsAllAndHalfLightsUpToTheTop)
{
    for (int numTicks : { 17, 21 })
    {
        SCOPED_TRACE (numTicks);
        int litAtZero = 0, litAtNearZero = 0, litAtOne = 0, litAtHalf = 0;

        for (int i = 0; i < numTicks; ++i)
        {
            // Both tick counts are odd, so the middle tick falls exactly on 0.5: 10 / 20 or 8 /
            // 16.
            const float u = (float) i / (float) (numTicks - 1);
            litAtZero += theme::isKnobTickLit (u, 0.0f) ? 1 : 0;
            litAtNearZero += theme::isKnobTickLit (u, 0.003f) ? 1 : 0;
            litAtOne += theme::isKnobTickLit (u, 1.0f) ? 1 : 0;
            litAtHalf += theme::isKnobTickLit (u, 0.5f) ? 1 : 0;
            EXPECT_EQ (theme::isKnobTickLit (u, 0.5f), u <= 0.5f) << "tick " << i;
        }

        EXPECT_EQ (litAtZero, 0);
        // Tick 0 sits at u = 0, yet a position of 0.003 must still leave it dark.
        EXPECT_EQ (litAtNearZero, 0);
        EXPECT_EQ (litAtOne, numTicks);
        // For 21 ticks this is 11, ticks 0 to 10; for 17 it is 9.
        EXPECT_EQ (litAtHalf, numTicks / 2 + 1);  // the top tick included
    }

    // Just past the threshold the first tick lights, and a hair short of a tick still lights it.
    EXPECT_TRUE (theme::isKnobTickLit (0.0f, 0.0031f));
    // The tolerance lies between these two gaps: 0.003 short of the tick lights it, 0.005 short
    // does not.
    EXPECT_TRUE (theme::isKnobTickLit (0.25f, 0.247f));
    EXPECT_FALSE (theme::isKnobTickLit (0.25f, 0.245f));
}

TEST (KnobSprite, ScaleIsThePhysicalScaleRoundedUpBetweenTwoAndSix)
{
    const std::pair<float, int> cases[] { { 0.5f, 2 }, { 1.0f, 2 }, { 1.5f, 2 }, { 2.0f, 2 }, { 2.25f, 3 }, { 3.0f, 3 }, { 5.5f, 6 }, { 6.0f, 6 }, { 8.0f, 6 } };

    for (const auto& [physical, expected] : cases)
        EXPECT_EQ (theme::getKnobSpriteScale (physical), expected) << physical;
}

TEST (KnobSprite, KeysClampTheirArgumentsAndNeverCollide)
{
    // The key is diameter * 16 + scale * 2 + hovered. With the scale capped at 6 the low part
    // reaches at most 13, so it can't spill into the next diameter.
    EXPECT_EQ (theme::getKnobSpriteKey (46, false, 2), 46 * 16 + 4);
    EXPECT_EQ (theme::getKnobSpriteKey (46, true, 3), 46 * 16 + 7);
    // Clamping comes before the key is built, so a diameter of 10 at scale 1 shares the key of 24
    // at scale 2.
    EXPECT_EQ (theme::getKnobSpriteKey (10, true, 1), theme::getKnobSpriteKey (24, true, 2));
    EXPECT_EQ (theme::getKnobSpriteKey (500, false, 9), theme::getKnobSpriteKey (140, false, 6));

    std::set<int> keys;

    // 117 diameters, 5 scales and 2 hover states; a set drops duplicates, so one collision would
    // make the count fall short of 1170.
    for (int d = 24; d <= 140; ++d)
        for (int s = 2; s <= 6; ++s)
            for (bool hovered : { false, true })
                keys.insert (theme::getKnobSpriteKey (d, hovered, s));

    EXPECT_EQ (keys.size(), (size_t) (117 * 5 * 2));
}

TEST (KnobSprite, OneCachedImagePerKeyWithRoomForTheShadows)
{
    // Comparing addresses shows that the cache hands out the same object. The reference is read
    // again after other sprites have been requested, so adding entries must not move the stored
    // images.
    const auto& sprite = theme::getBakedRotaryKnobSprite (46, false, 2);
    EXPECT_EQ (&sprite, &theme::getBakedRotaryKnobSprite (46, false, 2));
    EXPECT_EQ (&theme::getBakedRotaryKnobSprite (10, false, 1), &theme::getBakedRotaryKnobSprite (24, false, 2));

    const auto& hovered = theme::getBakedRotaryKnobSprite (46, true, 2);
    EXPECT_NE (&sprite, &hovered);
    EXPECT_FALSE (sameImage (sprite, hovered));

    // Side = ceil (2 ceil (0.36 w) + w) for w = diameter x scale.
    const std::tuple<int, int, int> sizes[] { { 46, 2, 160 }, { 24, 2, 84 }, { 46, 3, 238 } };

    // For 46 x 2, w = 92 and 0.36 w = 33.12 rounds up to 34, so the side is 2 * 34 + 92 = 160.
    for (const auto& [diameter, scale, side] : sizes)
    {
        const auto& image = theme::getBakedRotaryKnobSprite (diameter, false, scale);
        EXPECT_EQ (image.getWidth(), side) << diameter << " x " << scale;
        EXPECT_EQ (image.getHeight(), side) << diameter << " x " << scale;

        // Opaque body of radius w / 2 in the middle, untouched corners.
        const int c = side / 2;
        const int radius = diameter * scale / 2;
        EXPECT_EQ (image.getPixelAt (c, c).getAlpha(), 255);
        // Two pixels inside the rim, clear of its antialiased edge.
        EXPECT_EQ (image.getPixelAt (c + radius - 2, c).getAlpha(), 255);
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (side - 1, 0).getAlpha(), 0);
    }
}

//==============================================================================
/** A 3 x 3 pixel area around the middle of tick i of a knob drawn in (1, 1, 64, 64). */
juce::Rectangle<int> tickArea (int i, int numTicks)
{
    // The size and centre belong to the area (1, 1, 64, 64) that drawKnobAt uses; change them
    // together.
    const float m = 64.0f;
    const juce::Point<float> c (33.0f, 33.0f);
    const float u = (float) i / (float) (numTicks - 1);
    // The scale sweeps 270 degrees clockwise from -135, with 0 pointing straight up. Hence sin
    // gives x, and cos is subtracted because y grows downwards.
    const float angle = juce::degreesToRadians (u * 270.0f - 135.0f);
    // Major ticks reach further out. The spacing of 5 fits the 21-tick scale, not the 17-tick one.
    const float outer = (i % 5 == 0) ? 0.475f : 0.435f;
    // Halfway along the tick. Tick 10 of 21 has angle 0 and r = 0.5 * 0.8782 * 64 = 28.1, so its
    // middle rounds to (33, 5).
    const float r = 0.5f * (0.4032f + outer) * m;
    const juce::Point<int> p (juce::roundToInt (c.x + r * std::sin (angle)), juce::roundToInt (c.y - r * std::cos (angle)));
    return juce::Rectangle<int> (3, 3).withCentre (p);
}

juce::Image drawKnobAt (float position)
{
    return renderImage (
        66, 66, [=] (juce::Graphics& g)
        { theme::drawRotaryKnob (g, { 1.0f, 1.0f, 64.0f, 64.0f }, position, false, false, 1.0f); },
        theme::bgMain);
}

TEST (RotaryKnob, TheScaleLightsTheTicksTheKnobHasPassed)
{
    const auto none = drawKnobAt (0.0f);
    const auto all = drawKnobAt (1.0f);
    const auto half = drawKnobAt (0.5f);
    const auto almostNone = drawKnobAt (0.002f);
    constexpr int numTicks = 21;

    for (int i = 0; i < numTicks; ++i)
    {
        SCOPED_TRACE (i);
        const auto area = tickArea (i, numTicks);
        // Lit and unlit must differ at each tick, otherwise the two comparisons below would prove
        // nothing.
        EXPECT_FALSE (sameArea (none, all, area));
        EXPECT_TRUE (sameArea (almostNone, none, area));
        EXPECT_TRUE (sameArea (half, i <= numTicks / 2 ? all : none, area));
    }
}

TEST (RotaryKnob, PositionsOutsideTheRangeDrawAsTheNearestEnd)
{
    EXPECT_TRUE (sameImage (drawKnobAt (-0.4f), drawKnobAt (0.0f)));
    EXPECT_TRUE (sameImage (drawKnobAt (1.6f), drawKnobAt (1.0f)));
    // Guards the checks above, which a knob that ignored its position would also pass.
    EXPECT_FALSE (sameImage (drawKnobAt (0.0f), drawKnobAt (1.0f)));
}
}  // namespace
