/*
 * Turns two colours into a contrast ratio and supplies the table of text and background pairs to
 * judge by it. Channels are linearised, weighted into one luminance per colour, and the two
 * luminances divided. Alpha plays no part, so both colours count as opaque.
 */
#include "theme/ThemeContrast.h"

#include "theme/ThemeColours.h"

#include <cmath>

namespace Korvu::theme
{
namespace
{
    // Channels up to 10 take the straight segment (10 / 255 = 0.0392) and 11 upwards the power
    // curve.
    double linear (juce::uint8 channel)
    {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
    }

    double relativeLuminance (juce::Colour c)
    {
        return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    }
} // namespace

double contrastRatio (juce::Colour a, juce::Colour b)
{
    const double la = relativeLuminance (a), lb = relativeLuminance (b);
    // Ordering by luminance makes the arguments interchangeable, and the 0.05 offset keeps black
    // from dividing by zero: white on black gives 1.05 / 0.05 = 21.
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

const std::vector<TextOnBackground>& getTextColourPairs()
{
    static const std::vector<TextOnBackground> pairs {
        { "header read-outs and CPU", textMuted, bgHeaderTop },
        { "header read-outs and CPU", textMuted, bgHeaderBot },
        { "hint line and zoom label", textMuted, bgMain },
        { "strip and rack labels", textMuted, bgRackBay },
        { "card notes and length", textMuted, bgCardTop },
        { "card notes and length", textMuted, bgCardBot },
        { "card notes and length", textMuted, bgCardHover },
        { "key caps and value boxes", textMuted, bgValueBox },
        { "menu headers", textMuted, bgCard },
        { "chord names", textPrimary, bgCardTop },
        { "chord names", textPrimary, bgCardBot },
        { "control text", textPrimary, bgCard },
        { "control text", textRow, bgRackBay },
        { "value boxes", textPrimary, bgValueBox },
        { "shifted octave", accentAmber, bgValueBox },
        { "rack values", textRow, bgCardBot },
        { "menus", textRow, bgCard },
        { "tooltip title", textPrimary, bgCardHover },
        { "tooltip body", textRow, bgCardHover },
    };
    return pairs;
}

}  // namespace Korvu::theme
