// Draws Korvu's two embedded images, resources/LogoLockup.png and
// resources/AppIconSmall.png. The artwork is plain vector geometry (no
// fonts), so the files come out the same on every machine. Run it by hand
// after changing the artwork:
//     korvu-resource-art <folder>

#include "theme/ThemeColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
using namespace Korvu;

/** The chord-stack mark: three staggered bars, like the notes of a voicing. */
void drawChordStack (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour top, juce::Colour bottom)
{
    // All sizes follow from the width: three bars of 2.6 units and two gaps of 1.6 make a stack 11
    // units high. In the app icon the area is 72 wide, so a unit is 4.5 and the stack is 49.5
    // high.
    const float unit = area.getWidth() / 16.0f;
    const float barHeight = 2.6f * unit;
    const float gap = 1.6f * unit;
    const float stackHeight = 3.0f * barHeight + 2.0f * gap;
    // Centres the stack on the area; the area's height is not used for scaling, so an area much
    // wider than high would be overrun.
    const float y0 = area.getCentreY() - stackHeight * 0.5f;

    // Left and right ends of each bar, in sixteenths of the width.
    const float ends[3][2] { { 5.0f, 15.0f }, { 1.0f, 11.0f }, { 3.0f, 13.0f } };

    // One gradient spans the whole stack, so each bar shows its own part of the blend rather than
    // a full run from top to bottom colour.
    g.setGradientFill (juce::ColourGradient::vertical (top, y0, bottom, y0 + stackHeight));

    for (int i = 0; i < 3; ++i)
    {
        const float y = y0 + (float) i * (barHeight + gap);
        // A radius of half the bar's height gives fully round ends.
        g.fillRoundedRectangle ({ area.getX() + ends[i][0] * unit, y, (ends[i][1] - ends[i][0]) * unit, barHeight },
                                barHeight * 0.5f);
    }
}

// Draws the mark and the five letters on a transparent canvas. The pen position x starts at 60 and
// moves on by each letter's width plus the tracking: widths of 30, 36, 30, 34 and 30 with four
// gaps of 22 end at 308, just inside the 312 pixels. A wider letter or looser tracking therefore
// needs a wider image.
juce::Image drawLogoLockup()
{
    constexpr int width = 312, height = 42;
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);

    // The mark: a blue key cap carrying the chord stack.
    const juce::Rectangle<float> mark (1.0f, 1.0f, 40.0f, 40.0f);
    g.setGradientFill (juce::ColourGradient::vertical (theme::accentAmber, mark.getY(), theme::accentEmber,
                                                       mark.getBottom()));
    g.fillRoundedRectangle (mark, 9.0f);
    g.setColour (juce::Colours::white.withAlpha (0.22f));
    // Pulled in by half the line width, so the outline stays within the mark.
    g.drawRoundedRectangle (mark.reduced (0.75f), 8.3f, 1.5f);
    drawChordStack (g, mark.reduced (7.0f), theme::textPrimary, theme::textPrimary.withAlpha (0.88f));

    // The letters: geometric strokes cut flat by the cap band, with wide tracking.
    const float stroke = 5.2f;
    const float half = stroke * 0.5f;
    const float inkTop = 5.0f, inkBottom = 37.0f;
    // Centre lines lie half a stroke inside the band, so the ink of a horizontal stroke touches
    // its edge exactly: 5 + 2.6 = 7.6 at the top and 34.4 at the bottom.
    const float top = inkTop + half, bottom = inkBottom - half;
    const float tracking = 22.0f;
    const juce::PathStrokeType pen (stroke, juce::PathStrokeType::mitered, juce::PathStrokeType::square);

    juce::Path letters;
    juce::Path stems;
    float x = 60.0f;

    // Turns a centre line into a filled outline, so that all the letters can be painted as one
    // path.
    const auto stroked = [&] (const juce::Path& centreLine)
    {
        juce::Path outline;
        pen.createStrokedPath (outline, centreLine);
        letters.addPath (outline);
    };

    const auto line = [&] (float x1, float y1, float x2, float y2)
    {
        juce::Path p;
        p.startNewSubPath (x1, y1);
        p.lineTo (x2, y2);
        stroked (p);
    };

    // K
    stems.addRectangle (x, inkTop, stroke, inkBottom - inkTop);
    // The diagonals run past the band on purpose, to 0 and 42; the clip set before painting cuts
    // their ends flat at 5 and 37.
    line (x + stroke, 23.0f, x + 30.0f, 0.0f);
    line (x + 13.0f, 17.0f, x + 31.0f, 42.0f);
    x += 30.0f + tracking;

    // O
    {
        juce::Path o;
        o.addRoundedRectangle (x + half, top, 36.0f - stroke, bottom - top, 11.0f);
        stroked (o);
        x += 36.0f + tracking;
    }

    // R
    {
        stems.addRectangle (x, inkTop, stroke, inkBottom - inkTop);
        const float bowlRadius = 7.0f;
        // Chosen so that the curve's outer edge lands at x + 30: the arc adds its radius and the
        // stroke adds its half width.
        const float bowlEnd = x + 30.0f - half - bowlRadius;
        juce::Path bowl;
        bowl.startNewSubPath (x + half, top);
        bowl.lineTo (bowlEnd, top);
        // JUCE measures arc angles clockwise from twelve o'clock, so 0 to pi draws the right-hand
        // half, from the top line down to the lower one.
        bowl.addCentredArc (bowlEnd, top + bowlRadius, bowlRadius, bowlRadius, 0.0f, 0.0f,
                            juce::MathConstants<float>::pi);
        bowl.lineTo (x + half, top + 2.0f * bowlRadius);
        stroked (bowl);
        line (x + 14.0f, top + 2.0f * bowlRadius, x + 31.0f, 42.0f);
        x += 30.0f + tracking;
    }

    // V
    {
        juce::Path v;
        v.startNewSubPath (x + half, 0.0f);
        // The mitred tip reaches below the band and is clipped there, which gives the V a flat
        // foot.
        v.lineTo (x + 17.0f, bottom + 1.0f);
        v.lineTo (x + 34.0f - half, 0.0f);
        stroked (v);
        x += 34.0f + tracking;
    }

    // U
    {
        const float radius = (30.0f - stroke) * 0.5f;
        juce::Path u;
        u.startNewSubPath (x + half, 0.0f);
        u.lineTo (x + half, bottom - radius);
        // Going down from 1.5 pi to 0.5 pi runs from nine o'clock through the bottom to three
        // o'clock; with the angles swapped the arc would bulge upwards.
        u.addCentredArc (x + half + radius, bottom - radius, radius, radius, 0.0f,
                         1.5f * juce::MathConstants<float>::pi, 0.5f * juce::MathConstants<float>::pi);
        u.lineTo (x + 30.0f - half, 0.0f);
        stroked (u);
    }

    letters.addPath (stems);
    // Stems and strokes overlap where they join. With even-odd filling those overlaps would show
    // as holes.
    letters.setUsingNonZeroWinding (true);

    // Set only now because the mark, drawn earlier, reaches above and below the letter band and
    // would be cut too.
    g.reduceClipRegion (juce::Rectangle<int> (0, (int) inkTop, width, (int) (inkBottom - inkTop)));
    g.setColour (juce::Colour (0xFFE9EBF0u));
    g.fillPath (letters);

    return image;
}

// Painted from back to front: shadow, body, dark rim, light inner rim and then the chord stack.
// Changing the order would hide the finer layers under the body.
juce::Image drawAppIcon()
{
    constexpr int size = 128;
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);

    const juce::Rectangle<float> body (6.0f, 6.0f, 116.0f, 116.0f);
    const float corner = 26.0f;

    g.setColour (juce::Colours::black.withAlpha (0.45f));
    // Shifted and grown, the shadow spans 5 to 123 across and 7 to 125 down, so it still fits the
    // 128 pixel canvas.
    g.fillRoundedRectangle (body.translated (0.0f, 2.0f).expanded (1.0f), corner + 1.0f);

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xFF2B2C32u), body.getY(),
                                                       juce::Colour (0xFF131316u), body.getBottom()));
    g.fillRoundedRectangle (body, corner);

    g.setColour (juce::Colour (0xFF08080Au));
    g.drawRoundedRectangle (body.reduced (0.5f), corner, 1.2f);
    // The highlight fades from top to bottom, as if the light came from above.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.16f), body.getY(),
                                                       juce::Colours::white.withAlpha (0.02f), body.getBottom()));
    g.drawRoundedRectangle (body.reduced (1.8f), corner - 1.5f, 1.3f);

    drawChordStack (g, body.reduced (22.0f), theme::accentCyan, theme::accentAmber);
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // A FileOutputStream opened on an existing file continues at its end, so an old image has to
    // go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: korvu-resource-art <output folder>\n";
        return 2;
    }

    // Keeps JUCE's GUI side set up until main returns, so it must be created before any drawing.
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    // If the logo cannot be written, the icon is not attempted.
    const bool ok = writePng (drawLogoLockup(), folder.getChildFile ("LogoLockup.png"))
                    && writePng (drawAppIcon(), folder.getChildFile ("AppIconSmall.png"));

    if (! ok)
        std::cerr << "cannot write the images into " << folder.getFullPathName() << "\n";

    return ok ? 0 : 1;
}
