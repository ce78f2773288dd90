/*
 * Checks theme::contrastRatio against known ratios, then uses it on the theme's own list of text
 * and background pairs, so a colour change that makes a listed text too faint fails here.
 */
#include "theme/ThemeContrast.h"

#include <gtest/gtest.h>

using namespace Korvu;

namespace
{
TEST (Contrast, MatchesTheWcagFormula)
{
    struct Case
    {
        juce::Colour a, b;
        double expected;
    };
    // Reference values from the WCAG 2 definition: black on white is 21:1, a
    // colour on itself 1:1; #767676 on white is the well-known 4.54:1 grey.
    for (const auto& c : { Case { juce::Colours::black, juce::Colours::white, 21.0 },
                           Case { juce::Colour (0xFF777777), juce::Colour (0xFF777777), 1.0 },
                           Case { juce::Colour (0xFF767676), juce::Colours::white, 4.54 },
                           Case { juce::Colour (0xFF0000FF), juce::Colours::white, 8.59 } })
    {
        // The expected ratios are rounded to two decimals, hence the 0.01 tolerance.
        EXPECT_NEAR (theme::contrastRatio (c.a, c.b), c.expected, 0.01) << c.a.toString() << " on " << c.b.toString();
        EXPECT_NEAR (theme::contrastRatio (c.b, c.a), c.expected, 0.01) << "the order does not matter";
    }
}

TEST (Contrast, EveryTextColourReadsAgainstEveryBackgroundItIsDrawnOn)
{
    // With an empty list the loop below would pass without comparing anything.
    ASSERT_FALSE (theme::getTextColourPairs().empty());
    // 4.5:1 is the WCAG AA minimum for normal-size text.
    for (const auto& pair : theme::getTextColourPairs())
        EXPECT_GE (theme::contrastRatio (pair.text, pair.background), 4.5)
            << pair.use << ": " << pair.text.toString() << " on " << pair.background.toString();
}
} // namespace
