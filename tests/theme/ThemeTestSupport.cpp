/*
 * Gives the theme tests a running JUCE, off-screen rendering and pixel comparison. JUCE is started
 * by a GoogleTest environment that registers itself during static initialisation, before the tests
 * run. Both render functions end in renderImageScaled, and the comparing and counting functions
 * walk their pixels through forEachPixel, which clips the area to the image. The raw comparisons
 * read pixels as ARGB, the format that renderImageScaled creates.
 */
#include "ThemeTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace KorvuTest
{

namespace
{
    /** JUCE's GUI classes (fonts, images, look and feels, menus) need the message
    manager; one initialiser serves the whole test program. No display is used. */
    class JuceGuiEnvironment : public ::testing::Environment
    {
    public:
        void SetUp() override { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
        // Shuts JUCE down when the tests are over, not during static destruction, when objects it
        // needs may already be gone.
        void TearDown() override { gui.reset(); }

    private:
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    };

    // GoogleTest takes ownership of the environment and deletes it, so it must not be deleted
    // here.
    [[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceGuiEnvironment());

    juce::uint32 rawPixel (const juce::Image::BitmapData& data, int x, int y)
    {
        // Valid for ARGB images only, and the position is not checked, so callers must keep x and
        // y inside the bitmap.
        return reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y))->getNativeARGB();
    }

    template <typename Visit>
    void forEachPixel (const juce::Image& image, juce::Rectangle<int> area, Visit&& visit)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        // An area partly outside is cut down, and one wholly outside visits nothing: counts are
        // then 0 and sameArea returns true.
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                visit (x, y, image.getPixelAt (x, y), data);
    }
}  // namespace

juce::Image renderImage (int width, int height, const std::function<void (juce::Graphics&)>& paint,
                         juce::Colour background)
{
    return renderImageScaled (width, height, 1.0f, paint, background);
}

juce::Image renderImageScaled (int width, int height, float scale, const std::function<void (juce::Graphics&)>& paint,
                               juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale),
                       juce::roundToInt ((float) height * scale), true);
    juce::Graphics g (image);
    g.fillAll (background);
    // Added after the fill, so the background covers the whole bitmap while paint works in logical
    // units. At scale 2, a 100 x 100 drawing fills 200 x 200 pixels.
    g.addTransform (juce::AffineTransform::scale (scale));
    paint (g);
    return image;
}

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    // The sizes are compared first because sameArea clips to a only and would read outside a
    // smaller b.
    return a.getBounds() == b.getBounds() && sameArea (a, b, a.getBounds());
}

bool sameArea (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    bool same = true;
    const juce::Image::BitmapData other (b, juce::Image::BitmapData::readOnly);

    // The area is clipped to a, so b must cover it too.
    forEachPixel (a, area, [&] (int x, int y, juce::Colour, const juce::Image::BitmapData& data)
                  { same = same && rawPixel (data, x, y) == rawPixel (other, x, y); });

    return same;
}

int countDifferentPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    const juce::Image::BitmapData other (b, juce::Image::BitmapData::readOnly);

    // Needs b to be at least as large as a, since it walks a's bounds in both.
    forEachPixel (a, a.getBounds(), [&] (int x, int y, juce::Colour, const juce::Image::BitmapData& data)
                  { count += rawPixel (data, x, y) != rawPixel (other, x, y) ? 1 : 0; });

    return count;
}

int brightestComponent (const juce::Image& image, juce::Rectangle<int> area)
{
    // Stays 0 for an empty area. Alpha is ignored.
    int brightest = 0;

    forEachPixel (image, area, [&] (int, int, juce::Colour c, const juce::Image::BitmapData&)
                  { brightest = std::max ({ brightest, (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue() }); });

    return brightest;
}

int countInkOutside (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;

    // Walks the whole image, since the pixels of interest are those not in the area. Even the
    // faintest antialiased edge counts as ink.
    forEachPixel (image, image.getBounds(), [&] (int x, int y, juce::Colour c, const juce::Image::BitmapData&)
                  { count += (! area.contains (x, y) && c.getAlpha() != 0) ? 1 : 0; });

    return count;
}

int countInkInside (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;

    // On an opaque background every pixel would count, so the image has to start out transparent.
    forEachPixel (image, area, [&] (int, int, juce::Colour c, const juce::Image::BitmapData&)
                  { count += c.getAlpha() != 0 ? 1 : 0; });

    return count;
}

}  // namespace KorvuTest
