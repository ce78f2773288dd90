/*
 * Pixel tests for the theme's hand-drawn controls, icons, noise grain and embedded images. The
 * drawing tests paint into a small off-screen image with renderImage, then compare it with a
 * second render that differs in one input, or probe pixels whose place follows from the geometry
 * passed in. Checks are exact where two inputs must give the same picture, and relative (brighter,
 * redder, closer to the background) where only the direction of a change matters. The probe
 * coordinates are tied to the rectangles in the drawing lambdas, so the two have to be changed
 * together.
 */
#include "ThemeTestSupport.h"

#include "theme/Theme.h"

#include <KorvuBinaryData.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace Korvu;
using namespace KorvuTest;

namespace
{
// The 84 x 24 key leaves a 3 px margin in the 90 x 30 image, so its centre is at (45, 15). The
// background is bgMain, which the fading check uses as its target colour.
juce::Image drawButton (juce::Colour accent, bool lit, bool hovered, bool enabled = true)
{
    return renderImage (
        90, 30, [=] (juce::Graphics& g)
        { theme::drawHardwareButton (g, { 3.0f, 3.0f, 84.0f, 24.0f }, lit, hovered, accent, 7.0f, enabled); },
        theme::bgMain);
}

// The area is 30 px high from y 0, so the track's centre line cy is 15. The default width leaves
// 10 px free on both sides, and the tick test passes a smaller width to find the limit for ticks.
juce::Image drawFader (float value, bool ticks = false, float width = 120.0f)
{
    return renderImage (
        140, 30, [=] (juce::Graphics& g)
        { theme::drawHardwareFader (g, { 10.0f, 0.0f, width, 30.0f }, value, false, false, 1.0f, ticks); },
        theme::bgMain);
}

//==============================================================================
TEST (HardwareButton, TextColoursAsAccentDrawAsTheDefaultAccent)
{
    // All four states are covered, because a text colour mistaken for an accent could show in just
    // one of them.
    for (bool lit : { true, false })
        for (bool hovered : { true, false })
        {
            SCOPED_TRACE (juce::String (lit ? "lit" : "unlit") + (hovered ? ", hovered" : ""));
            const auto ember = drawButton (theme::accentEmber, lit, hovered);
            EXPECT_TRUE (sameImage (drawButton (theme::textPrimary, lit, hovered), ember));
            EXPECT_TRUE (sameImage (drawButton (theme::toggleGreen, lit, hovered), ember));
        }

    // Other accents do show, and only when lit.
    EXPECT_FALSE (sameImage (drawButton (theme::recRed, true, false), drawButton (theme::accentEmber, true, false)));
    // With the key unlit, the choice of accent must not change a single pixel.
    EXPECT_TRUE (sameImage (drawButton (theme::recRed, false, false), drawButton (theme::accentEmber, false, false)));
}

TEST (HardwareButton, LitKeysTakeOnTheAccentAndDisabledKeysFade)
{
    const auto lit = drawButton (theme::recRed, true, false);
    const auto unlit = drawButton (theme::recRed, false, false);
    const auto centre = lit.getPixelAt (45, 15);
    // The same accent is passed to both keys, so the gain of more than 20 levels of red comes from
    // the lit state alone.
    EXPECT_GT (centre.getRed(), unlit.getPixelAt (45, 15).getRed() + 20);
    // Red must also lead blue, otherwise a key that merely turned brighter would pass.
    EXPECT_GT (centre.getRed(), centre.getBlue() + 8);

    // Disabled keys fade towards the background, accent included.
    const auto disabled = drawButton (theme::recRed, true, false, false).getPixelAt (45, 15);
    // Red minus blue measures how much accent is left, whatever the overall brightness, so a key
    // that only got darker or lighter evenly is not enough.
    EXPECT_LT (disabled.getRed() - disabled.getBlue(), centre.getRed() - centre.getBlue());
    EXPECT_LT (std::abs ((int) disabled.getRed() - (int) theme::bgMain.getRed()),
               std::abs ((int) centre.getRed() - (int) theme::bgMain.getRed()));
}

TEST (HardwareFader, ValuesOutsideTheRangeDrawAsTheNearestEnd)
{
    const auto atZero = drawFader (0.0f);
    const auto atOne = drawFader (1.0f);
    // Guards the checks below: if both ends drew the same picture, the comparisons with them would
    // prove nothing.
    EXPECT_FALSE (sameImage (atZero, atOne));

    EXPECT_TRUE (sameImage (drawFader (-0.5f), atZero));
    EXPECT_TRUE (sameImage (drawFader (-1.0e9f), atZero));
    // NaN fails every ordered comparison, so a plain min/max clamp can let it through. It has to
    // end up at the zero end like the negative values.
    EXPECT_TRUE (sameImage (drawFader (std::nanf ("")), atZero));
    EXPECT_TRUE (sameImage (drawFader (1.7f), atOne));
    EXPECT_TRUE (sameImage (drawFader (1.0e9f), atOne));
}

TEST (HardwareFader, TickMarksOnlyWhenAskedForAndWideEnough)
{
    // Ticks sit above (up to cy - 5) and below (from cy + 5) the track; between them nothing changes.
    const juce::Rectangle<int> aboveTrack (0, 0, 140, 11);
    // With cy at 15, the ticks end at y 10 and start again at y 20, so the 9 rows from 11 to 19
    // must be identical.
    EXPECT_TRUE (sameArea (drawFader (0.5f, false), drawFader (0.5f, true), { 0, 11, 140, 9 }));
    EXPECT_FALSE (sameArea (drawFader (0.5f, false), drawFader (0.5f, true), aboveTrack));
    // 54 px still gets ticks and 53.5 px does not, which pins the width limit between the two.
    EXPECT_FALSE (sameArea (drawFader (0.5f, false, 54.0f), drawFader (0.5f, true, 54.0f), aboveTrack));
    EXPECT_TRUE (sameImage (drawFader (0.5f, false, 53.5f), drawFader (0.5f, true, 53.5f)));
}

//==============================================================================
juce::Image drawWell (juce::Rectangle<float> area, bool floorOnly)
{
    // Both variants use the same area, corner radius and grey background, so a pixel at the same
    // place can be compared directly between them.
    return renderImage (
        80, 60, [=] (juce::Graphics& g)
        {
                            if (floorOnly)
                            {
                                // This is the reference for a well without a shadow, and the test
                                // compares it exactly. If the well's floor gradient changes, these
                                // two colours have to change with it.
                                g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xFF0A0A0Du), area.getY(),
                                                                                   juce::Colour (0xFF111115u),
                                                                                   area.getBottom()));
                                g.fillRoundedRectangle (area, 3.0f);
                            }
                            else
                            {
                                theme::drawRecessedWell (g, area, 3.0f, false, theme::accentEmber);
                            } },
        juce::Colour (0xFF808080u));
}

// Both limits are exclusive and both must be passed. A well of 26 x 40 fails on width alone and
// one of 60 x 16 on height alone, while 27 x 17 is just large enough.
TEST (RecessedWell, OnlyWellsLargerThan26By16GetAnInnerShadow)
{
    struct Case
    {
        float width, height;
        bool shadowed;
    };

    const Case cases[] { { 20.0f, 12.0f, false }, { 26.0f, 40.0f, false }, { 60.0f, 16.0f, false }, { 27.0f, 17.0f, true }, { 60.0f, 40.0f, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        const juce::Rectangle<float> area (10.0f, 10.0f, c.width, c.height);

        // Just below the top edge, in the middle: the floor's own colour unless a shadow falls there.
        const juce::Point<int> underTopEdge ((int) area.getCentreX(), 12);
        // The wells start at y 10, so y 12 is the third row: past the outline but still close
        // enough to the edge for an inner shadow to darken it.
        const auto well = drawWell (area, false).getPixelAt (underTopEdge.x, underTopEdge.y);
        const auto floor = drawWell (area, true).getPixelAt (underTopEdge.x, underTopEdge.y);

        if (c.shadowed)
            EXPECT_LT (well.getBrightness(), floor.getBrightness());
        else
            EXPECT_EQ (well, floor);
    }
}

TEST (RecessedWell, LitWellsOutlineInTheAccent)
{
    const auto draw = [] (bool lit)
    {
        return renderImage (60, 40, [=] (juce::Graphics& g)
                            { theme::drawRecessedWell (g, { 5.0f, 5.0f, 50.0f, 30.0f }, 4.0f, lit, theme::recRed); });
    };

    // The well spans x 5 to 55 from y 5, so (30, 5) is the middle of its topmost row, where the
    // outline runs.
    const auto edge = draw (true).getPixelAt (30, 5);
    EXPECT_GT (edge.getRed(), edge.getBlue() + 40);
    EXPECT_LT (draw (false).getPixelAt (30, 5).getRed(), 60);
}

//==============================================================================
TEST (HardwareCard, CastsAShadowAndTintsWhenHighlighted)
{
    // The card covers x 20 to 100 and y 20 to 70. That leaves room below it to see both the
    // shadow, 3 px under the edge at y 73, and its end, 25 px under the edge at y 95.
    const juce::Rectangle<float> area (20.0f, 20.0f, 80.0f, 50.0f);
    const auto draw = [&] (bool highlighted)
    {
        return renderImage (
            120, 100, [=] (juce::Graphics& g)
            { theme::drawHardwareCard (g, area, 8.0f, true, highlighted, theme::accentEmber); },
            theme::bgMain);
    };

    const auto plain = draw (false);
    const auto lit = draw (true);

    // Shadow below the card, untouched far away.
    EXPECT_LT (plain.getPixelAt (60, 73).getBrightness(), theme::bgMain.getBrightness());
    EXPECT_EQ (plain.getPixelAt (60, 95), theme::bgMain);
    EXPECT_EQ (plain.getPixelAt (5, 5), theme::bgMain);

    const auto plainBody = plain.getPixelAt (60, 30);
    const auto litBody = lit.getPixelAt (60, 30);
    // The highlight is measured as a shift from red towards blue of more than 8 levels, so an even
    // brightening of the body does not count as a tint.
    EXPECT_GT (litBody.getBlue() - litBody.getRed(), plainBody.getBlue() - plainBody.getRed() + 8);
}

// The tile is rebuilt here from its generator and compared pixel by pixel. Changing the seed, the
// shifts, the number of draws per pixel or the scan order puts the sequence out of step and fails
// the test.
TEST (NoiseTile, FixedTriangularGrainOfVeryFaintWhiteAndBlack)
{
    const auto& tile = theme::getAnodizedNoiseTile();
    // The same address both times means the tile is one shared object and not a new image for each
    // call.
    EXPECT_EQ (&tile, &theme::getAnodizedNoiseTile());
    ASSERT_EQ (tile.getWidth(), 128);
    ASSERT_EQ (tile.getHeight(), 128);

    // The documented generator: xorshift32 (13, 17, 5) from 1821285621, two draws per pixel, row by row.
    juce::uint32 state = 1821285621u;
    // Captures the state by reference, because each call must advance the one sequence. Xorshift
    // can never leave zero, so the seed has to be non-zero.
    const auto next = [&state]
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };

    int light = 0, dark = 0, mismatches = 0;

    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
        {
            // The sum of two uniform values is triangular; minus 1 and halved it gives t from -0.5
            // to 0.5, with values near 0 the most frequent. The compiler may evaluate the two
            // draws in either order, which does not matter because they are only added.
            const float t = ((float) (next() & 0xFFFF) / 65535.0f + (float) (next() & 0xFFFF) / 65535.0f - 1.0f) * 0.5f;
            // The cast cuts off the fraction, so most pixels stay fully transparent. For example t
            // = 0.4 gives 1.2 and alpha 1, t = 0.3 gives 0.9 and alpha 0, and t = -0.3 gives 1.2
            // and alpha 1. Alpha 2 needs t = -0.5 exactly.
            const int expectedAlpha = t >= 0.0f ? (int) (3.0f * t) : (int) (-4.0f * t);
            const auto pixel = tile.getPixelAt (x, y);

            // Counted here and checked once after the loops, so a sequence out of step reports one
            // alpha failure and not thousands.
            mismatches += pixel.getAlpha() != expectedAlpha ? 1 : 0;

            // A fully transparent pixel carries no usable colour, so only visible grain is checked
            // for white or black.
            if (pixel.getAlpha() > 0)
            {
                // White grain for t >= 0, black for t < 0; alpha 1 at most for white, 2 for black.
                const bool white = pixel.getRed() == 255 && pixel.getGreen() == 255 && pixel.getBlue() == 255;
                const bool black = pixel.getRed() == 0 && pixel.getGreen() == 0 && pixel.getBlue() == 0;
                EXPECT_TRUE (t >= 0.0f ? white : black) << x << ", " << y;
                EXPECT_LE ((int) pixel.getAlpha(), white ? 1 : 2);
                (white ? light : dark) += 1;
            }
        }

    EXPECT_EQ (mismatches, 0);

    // Triangular t: P (t >= 1/3) = 1/18 and P (t <= -1/4) = 1/8 (uniform t would give 1/6 and 1/4).
    const double pixels = 128.0 * 128.0;
    // 1/18 of the 16384 pixels is about 910 and 1/8 is 2048. The tolerances allow about 164 and
    // 246 pixels either way, far too few for a uniform t to pass.
    EXPECT_NEAR (light / pixels, 1.0 / 18.0, 0.01);
    EXPECT_NEAR (dark / pixels, 1.0 / 8.0, 0.015);
}

//==============================================================================
TEST (DishButton, HoverLightensTheBodyAndPressLightensTheEdge)
{
    const auto draw = [] (bool pressed, bool hovered)
    {
        return renderImage (
            40, 40, [=] (juce::Graphics& g)
            { theme::drawCircularDishButton (g, { 4.0f, 4.0f, 32.0f, 32.0f }, pressed, hovered); },
            theme::bgMain);
    };

    // The dish has radius 16 around (20, 20). The corner pixel checked at the end, (6, 6), is
    // about 19 px from that centre, so it is inside the square but outside the circle.
    const auto idle = draw (false, false);
    // (20, 6) lies on the body just inside the top, while (4, 20) in the next check is the
    // leftmost column, where the rim is.
    EXPECT_GT (draw (false, true).getPixelAt (20, 6).getBrightness(), idle.getPixelAt (20, 6).getBrightness());
    EXPECT_GT (draw (true, false).getPixelAt (4, 20).getBrightness(), idle.getPixelAt (4, 20).getBrightness());

    // Round: the square's corners stay background.
    EXPECT_EQ (idle.getPixelAt (6, 6), theme::bgMain);
}

TEST (Icons, DrawInsideTheirArea)
{
    using IconFunction = void (*) (juce::Graphics&, juce::Rectangle<float>, juce::Colour);
    const std::pair<const char*, IconFunction> icons[] { { "gear", theme::drawGearIcon },
                                                         { "dice", theme::drawDiceIcon },
                                                         { "save", theme::drawSaveIcon } };

    for (const auto& [name, draw] : icons)
    {
        SCOPED_TRACE (name);
        // A structured binding cannot be captured by plain name in C++17, hence the copy into f.
        // Ink is counted by alpha, so this relies on renderImage's default background being
        // transparent.
        const auto image = renderImage (40, 40, [f = draw] (juce::Graphics& g)
                                        { f (g, { 10.0f, 10.0f, 15.0f, 15.0f }, juce::Colours::white); });
        // Stops an icon that draws nothing from passing the check for stray ink below.
        EXPECT_GT (countInkInside (image, { 10, 10, 15, 15 }), 20);

        // The die sits 1 px right of and below the centre; strokes may overhang by half their width.
        EXPECT_EQ (countInkOutside (image, { 9, 9, 18, 18 }), 0);
    }

    // The gear's hub leaves a ring of space around the middle.
    const auto gear = renderImage (40, 40, [] (juce::Graphics& g)
                                   { theme::drawGearIcon (g, { 0.0f, 0.0f, 40.0f, 40.0f }, juce::Colours::white); });
    // The probe is the exact middle of the 40 x 40 area, where the hub must leave a hole.
    EXPECT_EQ (gear.getPixelAt (20, 20).getAlpha(), 0);
}

//==============================================================================
TEST (EmbeddedImages, WordmarkAndIconDecodeAtTheirSizes)
{
    const auto logo = juce::ImageCache::getFromMemory (KorvuBinaryData::LogoLockup_png,
                                                       KorvuBinaryData::LogoLockup_pngSize);
    // A failed decode gives an invalid image, so the test stops here and does not go on to report
    // misleading sizes.
    ASSERT_TRUE (logo.isValid());
    EXPECT_EQ (logo.getWidth(), 312);
    EXPECT_EQ (logo.getHeight(), 42);
    EXPECT_EQ (logo.getPixelAt (0, 0).getAlpha(), 0);  // transparent background

    const auto icon = juce::ImageCache::getFromMemory (KorvuBinaryData::AppIconSmall_png,
                                                       KorvuBinaryData::AppIconSmall_pngSize);
    ASSERT_TRUE (icon.isValid());
    EXPECT_EQ (icon.getWidth(), 128);
    EXPECT_EQ (icon.getHeight(), 128);
    EXPECT_EQ (icon.getPixelAt (64, 64).getAlpha(), 255);
}

TEST (Wordmark, ThirteenPixelsHighFromTheLeftEdge)
{
    // The arguments are the left edge and the vertical centre: 13 px around y 20 runs from 13.5 to
    // 26.5. The ink rectangles are rounded outwards to whole pixels, since half-covered rows count
    // as ink.
    const auto image = renderImage (160, 40, [] (juce::Graphics& g)
                                    { theme::drawKorvuWordmark (g, 20.0f, 20.0f); });

    // 312 x 42 scaled to 13 px high is about 96.6 px wide: x 20 to 116.6, y 13.5 to 26.5.
    EXPECT_EQ (countInkOutside (image, { 20, 13, 97, 14 }), 0);
    EXPECT_GT (countInkInside (image, { 20, 13, 10, 14 }), 20);   // the mark at the left
    EXPECT_GT (countInkInside (image, { 100, 13, 17, 14 }), 10);  // the last letter at the right
}
}  // namespace
