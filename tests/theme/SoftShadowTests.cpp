/*
 * Tests the blurred shadows at three levels: the box blur on plain float buffers, the pixels that
 * drop and inner shadows leave on a white image, and the number of masks kept in the cache. Since
 * the images start pure white, a pixel that is no longer white was reached by a shadow, which lets
 * the tests check the reach exactly. Expected rectangles follow from the shape, moved by the
 * offset, grown by the spread and then by the blur radius. The mask cache outlives a single test,
 * so the test that counts masks empties it first.
 */
#include "ThemeTestSupport.h"

#include "theme/SoftShadow.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace Korvu;
using namespace KorvuTest;

namespace
{
juce::Path rectanglePath (juce::Rectangle<float> area)
{
    juce::Path p;
    p.addRectangle (area);
    return p;
}

bool isUntouchedWhite (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y) == juce::Colours::white;
}

/** Pixels outside `area` that are not pure white. */
int countChangedOutside (const juce::Image& image, juce::Rectangle<int> area)
{
    // The rectangle's right and bottom edges are exclusive: { 24, 28, 52, 52 } covers x 24 to 75
    // and y 28 to 79.
    int changed = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (! area.contains (x, y) && ! isUntouchedWhite (image, x, y))
                ++changed;

    return changed;
}

// One channel is enough, because a black shadow on white gives greys with equal red, green and
// blue.
int brightness (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getRed();
}

//==============================================================================
TEST (SoftShadowBlur, ThreePassesShareTheRadiusAsEvenlyAsPossible)
{
    // The three parts add up to the radius, so the passes together reach exactly that far. What
    // does not divide by three goes to the first passes: 8 becomes 3, 3, 2 and 10 becomes 4, 3, 3.
    // A negative radius counts as no blur.
    const std::pair<int, std::vector<int>> cases[] { { 0, { 0, 0, 0 } }, { 1, { 1, 0, 0 } }, { 2, { 1, 1, 0 } }, { 6, { 2, 2, 2 } }, { 8, { 3, 3, 2 } }, { 10, { 4, 3, 3 } }, { -3, { 0, 0, 0 } } };

    for (const auto& [radius, passes] : cases)
        EXPECT_EQ (theme::shadowdetail::splitBlurRadius (radius), passes) << radius;
}

TEST (SoftShadowBlur, BoxBlurSpreadsAnImpulseEvenlyAndKeepsEdgesFlat)
{
    constexpr int size = 21;
    std::vector<float> impulse (size * size, 0.0f);
    // Radius 2 means a box of 5 x 5 cells, so an impulse of 25 spreads to exactly 1 in each of
    // them. At (10, 10) of 21 x 21 the box stays clear of the edges.
    impulse[10 * size + 10] = 25.0f;
    theme::shadowdetail::boxBlur (impulse, size, size, 2);

    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const bool inside = std::abs (x - 10) <= 2 && std::abs (y - 10) <= 2;
            EXPECT_NEAR (impulse[(size_t) (y * size + x)], inside ? 1.0f : 0.0f, 1.0e-5f) << x << ", " << y;
        }

    // Beyond the edges the buffer continues with its edge values, so a flat field stays flat.
    std::vector<float> flat (6 * 4, 0.75f);
    // The window of 7 cells is larger than the 6 x 4 buffer in both directions, so every cell
    // takes in values from beyond an edge. Treating those as zero would pull the result below
    // 0.75.
    theme::shadowdetail::boxBlur (flat, 6, 4, 3);

    for (float v : flat)
        EXPECT_NEAR (v, 0.75f, 1.0e-5f);
}

//==============================================================================
TEST (DropShadow, DarkensAroundTheShapeUpToItsRadiusAndNoFurther)
{
    const juce::Rectangle<float> shape (30.0f, 30.0f, 40.0f, 40.0f);
    // The shape's y range of 30 to 70 moves to 34 to 74, and 6 px of blur widens the result to x
    // 24 to 76 and y 28 to 80.
    const theme::DropShadow shadow { { juce::Colours::black, 6, { 0, 4 }, 0 } };

    const auto image = renderImage (
        100, 100, [&] (juce::Graphics& g)
        { shadow.render (g, rectanglePath (shape)); },
        juce::Colours::white);

    // Reach: 6 px of blur around the shape moved 4 px down.
    EXPECT_EQ (countChangedOutside (image, { 24, 28, 52, 52 }), 0);
    // 2 px below the moved shape and, in the next check, 3 px to its left: the blur must really
    // reach out, not just stay within its limit.
    EXPECT_FALSE (isUntouchedWhite (image, 50, 76));
    EXPECT_FALSE (isUntouchedWhite (image, 27, 50));

    // The offset moves the shadow down: darker below the shape than above it.
    EXPECT_LT (brightness (image, 50, 72), brightness (image, 50, 28) - 60);
    // The shadow is painted under the shape as well, and it is almost full black in the middle.
    EXPECT_LT (brightness (image, 50, 50), 10);
}

TEST (DropShadow, SpreadGrowsTheShapeBeforeBlurring)
{
    const juce::Rectangle<float> shape (30.0f, 30.0f, 40.0f, 40.0f);
    const auto render = [&] (int spread)
    {
        // Only the spread varies. Without it the shadow reaches 4 px, from 26 to 74; a spread of 5
        // makes that 9 px, from 21 to 79.
        const theme::DropShadow shadow { { juce::Colours::black, 4, { 0, 0 }, spread } };
        return renderImage (
            100, 100, [&] (juce::Graphics& g)
            { shadow.render (g, rectanglePath (shape)); },
            juce::Colours::white);
    };

    const auto plain = render (0);
    const auto spread = render (5);
    EXPECT_EQ (countChangedOutside (plain, { 26, 26, 48, 48 }), 0);
    EXPECT_EQ (countChangedOutside (spread, { 21, 21, 58, 58 }), 0);
    EXPECT_FALSE (isUntouchedWhite (spread, 50, 22));
    // Row 72 is 2 px outside the plain shape, but inside the one grown to 75, so it must be darker
    // there.
    EXPECT_LT (brightness (spread, 50, 72), brightness (plain, 50, 72));
}

TEST (InnerShadow, DarkensInsideAlongTheEdgeAndLeavesTheMiddleAndTheOutside)
{
    const juce::Rectangle<float> shape (20.0f, 20.0f, 60.0f, 60.0f);
    // Radius 6 plus offset 2 reaches at most 8 px inwards from the top edge. The untouched block
    // starts at 29, which is 9 px inside the shape's edge at 20.
    const theme::InnerShadow shadow { { juce::Colours::black, 6, { 0, 2 }, 0 } };

    const auto image = renderImage (
        100, 100, [&] (juce::Graphics& g)
        { shadow.render (g, rectanglePath (shape)); },
        juce::Colours::white);

    EXPECT_EQ (countChangedOutside (image, shape.toNearestInt()), 0);

    // More than radius + offset inside every edge nothing changes.
    for (int y = 29; y < 71; ++y)
        for (int x = 29; x < 71; ++x)
            ASSERT_TRUE (isUntouchedWhite (image, x, y)) << x << ", " << y;

    // Shadow just inside the edges; the offset pushes it down onto the top edge.
    EXPECT_LT (brightness (image, 50, 20), 200);
    EXPECT_LT (brightness (image, 20, 50), 255);
    // Moving the shadow down thickens it at the top and pulls it away from the bottom, so the
    // first row must be clearly darker than the last.
    EXPECT_LT (brightness (image, 50, 20), brightness (image, 50, 79) - 60);
}

TEST (SoftShadowCache, ShapesMovedByWholePixelsShareAMaskAndDrawTheSame)
{
    // Shadows drawn by earlier tests may have left masks behind, and the counts below only hold
    // from an empty cache.
    theme::shadowdetail::clearCache();
    const theme::DropShadow shadow { { juce::Colour (0xC0000000u), 5, { 1, 3 }, 0 } };
    const auto draw = [&] (juce::Point<float> topLeft, const theme::DropShadow& s)
    {
        return renderImage (
            120, 100, [&] (juce::Graphics& g)
            { s.render (g, rectanglePath ({ topLeft.x, topLeft.y, 30.0f, 20.0f })); },
            juce::Colours::white);
    };

    const auto first = draw ({ 10.0f, 10.0f }, shadow);
    EXPECT_EQ (theme::shadowdetail::getCachedMaskCount(), 1u);

    // Moved by exactly (50, 40), so the mask count must stay at 1 and the pixels must match at
    // that distance.
    const auto moved = draw ({ 60.0f, 50.0f }, shadow);
    EXPECT_EQ (theme::shadowdetail::getCachedMaskCount(), 1u);

    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ (first.getPixelAt (x, y), moved.getPixelAt (x + 50, y + 40)) << x << ", " << y;

    // The colour is applied when drawing: another colour reuses the mask.
    const theme::DropShadow blue { { juce::Colour (0xC00000FFu), 5, { 1, 3 }, 0 } };
    const auto tinted = draw ({ 10.0f, 10.0f }, blue);
    EXPECT_EQ (theme::shadowdetail::getCachedMaskCount(), 1u);
    // The pixel is in the shadow below the shape. Black takes blue away from the white background,
    // while a blue shadow of the same alpha leaves it.
    EXPECT_GT (tinted.getPixelAt (25, 32).getBlue(), first.getPixelAt (25, 32).getBlue());

    // A half-pixel position, another radius or another offset is a different mask.
    draw ({ 10.5f, 10.0f }, shadow);
    draw ({ 10.0f, 10.0f }, theme::DropShadow { { juce::Colours::black, 6, { 1, 3 }, 0 } });
    draw ({ 10.0f, 10.0f }, theme::DropShadow { { juce::Colours::black, 5, { 0, 3 }, 0 } });
    // One mask shared by the first three draws plus three new ones. The last two draws also use
    // another black, but colour is not part of what tells masks apart.
    EXPECT_EQ (theme::shadowdetail::getCachedMaskCount(), 4u);
}

TEST (SoftShadowCache, ScaledContextsKeepTheShadowTheSameLogicalSize)
{
    const juce::Rectangle<float> shape (30.0f, 30.0f, 40.0f, 40.0f);
    const theme::DropShadow shadow { { juce::Colours::black, 6, { 0, 4 }, 0 } };

    const auto image = renderImageScaled (
        100, 100, 2.0f,
        [&] (juce::Graphics& g)
        { shadow.render (g, rectanglePath (shape)); },
        juce::Colours::white);

    // Image pixels are twice the logical ones, so this is the { 24, 28, 52, 52 } of the unscaled
    // shadow doubled.
    EXPECT_EQ (countChangedOutside (image, { 48, 56, 104, 104 }), 0);
    // If offset and radius were left unscaled, the shadow would end at 140 + 4 + 6 = 150 and miss
    // row 152.
    EXPECT_FALSE (isUntouchedWhite (image, 100, 152));
}
}  // namespace
