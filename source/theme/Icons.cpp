/*
 * Draws the toolbar glyphs and the wordmark as vector shapes, straight into the caller's Graphics.
 * Each icon derives its geometry from the rectangle it is given, so it scales with that area,
 * while stroke widths stay fixed in pixels. The functions keep no state of their own. The icons
 * leave their colour set on the Graphics, so a caller must set its own colour before drawing on.
 */
#include "theme/Theme.h"

#include <KorvuBinaryData.h>

#include <cmath>

namespace Korvu::theme
{

namespace
{
    juce::PathStrokeType roundedStroke (float thickness)
    {
        return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    }
}  // namespace

void drawGearIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    const auto c = area.getCentre();
    // The radius is 0.44 of the shorter side instead of half, which leaves room for the stroke: a
    // 15 by 15 area gives 6.6, and half of the 1.35 stroke takes that to about 7.3, inside the 7.5
    // available.
    const float q = 0.44f * std::min (area.getWidth(), area.getHeight());
    constexpr int numPoints = 32;

    // Points alternate in pairs between the outer and the root radius: eight teeth.
    juce::Path teeth;

    for (int i = 0; i < numPoints; ++i)
    {
        const float angle = (float) i * juce::MathConstants<float>::twoPi / (float) numPoints - 0.2f;
        // Bit 1 of i is clear for 0 and 1, set for 2 and 3, clear again for 4 and 5. Each tooth
        // therefore has two outer points and each gap two root points, and 32 points make 8 teeth.
        // Changing numPoints to a number that 4 does not divide breaks the pattern where the
        // outline closes.
        const float radius = (i & 2) != 0 ? 0.74f * q : q;
        const juce::Point<float> point (c.x + radius * std::cos (angle), c.y + radius * std::sin (angle));

        if (i == 0)
            teeth.startNewSubPath (point);
        else
            teeth.lineTo (point);
    }

    teeth.closeSubPath();

    const float hub = 0.34f * q;
    teeth.addEllipse (c.x - hub, c.y - hub, 2.0f * hub, 2.0f * hub);

    g.setColour (colour);
    g.strokePath (teeth, roundedStroke (1.35f));
}

void drawDiceIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    // Areas of 2 pixels or less leave no room for a die, and the check below then draws nothing.
    const float s = std::min (area.getWidth(), area.getHeight()) - 2.0f;

    if (s <= 0.0f)
        return;

    const auto die = juce::Rectangle<float> (s, s).withCentre (area.getCentre()).translated (1.0f, 1.0f);

    g.setColour (colour);
    g.drawRoundedRectangle (die, 2.4f, 1.2f);

    // The pip radius scales with the die but stops shrinking at 0.85, which takes effect once s is
    // below 10. For a 13 by 13 area s is 11, the pip diameter 1.87 and the inset 2.97.
    const float pip = 2.0f * std::max (0.085f * s, 0.85f);
    const float inset = 0.27f * s;
    const juce::Point<float> pips[] { { die.getX() + inset, die.getY() + inset },
                                      { die.getRight() - inset, die.getY() + inset },
                                      die.getCentre(),
                                      { die.getX() + inset, die.getBottom() - inset },
                                      { die.getRight() - inset, die.getBottom() - inset } };

    for (auto p : pips)
        g.fillEllipse (juce::Rectangle<float> (pip, pip).withCentre (p));
}

void drawSaveIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    const auto a = area.reduced (1.5f);
    const float w = a.getWidth();
    const float h = a.getHeight();
    const float cx = a.getCentreX();

    // Shaft, arrow head and base line are three sub-paths of one path, so a single stroke call
    // gives them the same width and rounded ends.
    juce::Path arrow;
    arrow.startNewSubPath (cx, a.getY() + 1.0f);
    arrow.lineTo (cx, a.getY() + 0.68f * h);

    arrow.startNewSubPath (cx - 0.28f * w, a.getY() + 0.44f * h);
    arrow.lineTo (cx, a.getY() + 0.7f * h);
    arrow.lineTo (cx + 0.28f * w, a.getY() + 0.44f * h);

    const float baseY = a.getBottom() - 1.2f;
    arrow.startNewSubPath (a.getX() + 1.5f, baseY);
    arrow.lineTo (a.getRight() - 1.5f, baseY);

    g.setColour (colour);
    g.strokePath (arrow, roundedStroke (1.4f));
}

void drawKorvuWordmark (juce::Graphics& g, float x, float centreY)
{
    // The image cache keeps the decoded picture between calls, so repeated paints need not decode
    // the PNG each time.
    const auto logo = juce::ImageCache::getFromMemory (KorvuBinaryData::LogoLockup_png,
                                                       KorvuBinaryData::LogoLockup_pngSize);

    if (logo.isValid())
    {
        constexpr float height = 13.0f;
        // The width follows the picture's own proportions, so stretchToFit below does not distort
        // it: a 400 by 100 picture would be drawn 52 by 13. The validity check above also keeps
        // the divisor from being zero.
        const float width = height * (float) logo.getWidth() / (float) logo.getHeight();

        // Restores the resampling quality and opacity on return, so later drawing by the caller is
        // not affected.
        const juce::Graphics::ScopedSaveState saved (g);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.setOpacity (0.92f);
        g.drawImage (logo, { x, centreY - height * 0.5f, width, height }, juce::RectanglePlacement::stretchToFit);
        return;
    }

    // Without a usable picture the name is set as text, centred on the same centreY.
    g.setColour (juce::Colour (0xFFE9EBF0u));
    g.setFont (makeFont (13.4f, true).withExtraKerningFactor (0.14f));
    g.drawText ("KORVU", juce::Rectangle<float> (x, centreY - 10.0f, 144.0f, 20.0f), juce::Justification::centredLeft,
                false);
}

}  // namespace Korvu::theme
