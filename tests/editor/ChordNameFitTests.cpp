/*
 * Checks how a chord name is fitted to a card's width: the font shrinks first, then shorter forms
 * of the name are tried, and the last form stays even when it is too wide. The widths come from
 * measuring real text, so the cases do not depend on one font's metrics.
 */
#include "editor/ChordNameFit.h"
#include "theme/ThemeFonts.h"

#include <gtest/gtest.h>

using namespace Korvu;

namespace
{
float widthOf (const juce::String& text, float size)
{
    return theme::getTextWidth (theme::makeFont (size, true), text);
}

TEST (ChordNameFit, ShrinksToTheFloorBeforeShorteningAndNeverGivesUpTheName)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // Ordered from the full name to the bare root, the order in which they are tried.
    const std::vector<std::string> forms { "Cm(add9)/Eb", "Cm(add9)", "Cm", "C" };
    const float nominal = 20.0f, floor = 10.0f;

    struct Case
    {
        const char* name;
        float width;
        const char* expectedText;
        bool atNominalSize;
    };
    const Case cases[] {
        { "room for everything", widthOf ("Cm(add9)/Eb", nominal) + 1.0f, "Cm(add9)/Eb", true },
        { "the full name, smaller", widthOf ("Cm(add9)/Eb", 14.0f), "Cm(add9)/Eb", false },
        { "no slash bass", widthOf ("Cm(add9)", floor) + 0.5f, "Cm(add9)", false },
        { "the triad", widthOf ("Cm", 12.0f), "Cm", false },
        { "the root", widthOf ("C", 16.0f), "C", false },
        { "not even the root", 3.0f, "C", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto fitted = fitChordName (forms, c.width, nominal, floor);
        EXPECT_EQ (fitted.text, juce::String (c.expectedText));
        EXPECT_GE (fitted.fontSize, floor);
        EXPECT_LE (fitted.fontSize, nominal);
        if (c.atNominalSize)
        {
            EXPECT_FLOAT_EQ (fitted.fontSize, nominal);
        }
        // Skipped for the 3-pixel case, where even the root at the smallest size is too wide and
        // may overflow.
        if (c.width > widthOf (c.expectedText, floor))
        {
            EXPECT_LE (widthOf (fitted.text, fitted.fontSize), c.width) << "it fits the card";
        }
    }
    EXPECT_TRUE (fitChordName ({}, 100.0f, nominal, floor).text.isEmpty());
}
} // namespace
