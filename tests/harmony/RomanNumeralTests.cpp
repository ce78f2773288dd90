/*
 * Tests the Roman numeral text that romanNumeralOf derives from a chord's root, bass and quality
 * within a key and scale. Most cases are table rows fed through one parameterised test, grouped by
 * how the chord relates to the key: diatonic, borrowed, secondary, without a function, or over
 * another bass. Two further tests check that an Auto scale follows the mood and that the chords
 * suggested by HarmonyEngine get a numeral.
 */
#include "harmony/HarmonyEngine.h"
#include "harmony/RomanNumeral.h"

#include <gtest/gtest.h>

using namespace Korvu;
using Q = ChordQuality;

namespace
{
struct NumeralCase
{
    const char* what;
    KeyRoot key;
    ScaleType scale;
    // An absolute pitch class with C as 0, not an interval from the key: D in G major is 2.
    int root;
    Q quality;
    const char* expected;
    int bass = -1;  // -1: the root
};

class RomanNumerals : public ::testing::TestWithParam<NumeralCase> {};

TEST_P (RomanNumerals, NameTheChordsFunctionInTheKey)
{
    const auto& c = GetParam();
    // The degree is left at -1 and borrowed at false in all rows, so the numeral has to come from
    // root, bass and quality.
    const ChordSpec chord { c.root, c.bass < 0 ? c.root : c.bass, c.quality, -1, false };
    // The mood has no influence on these rows, since they all name a scale and a mood only decides
    // under Auto.
    EXPECT_EQ (romanNumeralOf (chord, c.key, c.scale, MoodType::NostalgicLoFi), c.expected) << c.what;
}

// C is the key, and Major and Minor are scales. The chord qualities of the same name are written
// Q::Major and Q::Minor.
constexpr auto C = KeyRoot::C;
constexpr auto Major = ScaleType::Major;
constexpr auto Minor = ScaleType::Minor;

INSTANTIATE_TEST_SUITE_P (Diatonic, RomanNumerals, ::testing::Values (
    NumeralCase { "tonic", C, Major, 0, Q::Major, "I" },
    NumeralCase { "supertonic seventh", C, Major, 2, Q::Minor7, "ii7" },
    NumeralCase { "mediant", C, Major, 4, Q::Minor, "iii" },
    NumeralCase { "subdominant major seventh", C, Major, 5, Q::Major7, "IVmaj7" },
    NumeralCase { "dominant seventh", C, Major, 7, Q::Dominant7, "V7" },
    NumeralCase { "dominant 7sus4", C, Major, 7, Q::Dominant7Sus4, "V7sus4" },
    NumeralCase { "submediant ninth", C, Major, 9, Q::Minor9, "vi9" },
    NumeralCase { "leading-tone triad", C, Major, 11, Q::Diminished, "vii\u00B0" },
    NumeralCase { "leading-tone half-diminished", C, Major, 11, Q::HalfDiminished, "vii\u00F87" },
    NumeralCase { "sus and power chords are upper case", C, Major, 2, Q::Sus4, "IIsus4" },
    NumeralCase { "power chord", C, Major, 9, Q::Power, "VI5" },
    NumeralCase { "another key: D in G", KeyRoot::G, Major, 2, Q::Major, "V" },
    NumeralCase { "another key: Cm7 in Bb", KeyRoot::BFlat, Major, 0, Q::Minor7, "ii7" },
    NumeralCase { "another key: Ebadd9 in Eb", KeyRoot::EFlat, Major, 3, Q::MajorAddNine, "Iadd9" },
    NumeralCase { "minor tonic", KeyRoot::A, Minor, 9, Q::Minor, "i" },
    NumeralCase { "minor: supertonic half-diminished", KeyRoot::A, Minor, 11, Q::HalfDiminished, "ii\u00F87" },
    NumeralCase { "minor: the relative major reads flat three", KeyRoot::A, Minor, 0, Q::Major7, "\u266DIIImaj7" },
    NumeralCase { "minor: iv", KeyRoot::A, Minor, 2, Q::Minor11, "iv11" },
    NumeralCase { "minor: flat six", KeyRoot::A, Minor, 5, Q::Major, "\u266DVI" },
    NumeralCase { "minor: flat seven in E minor", KeyRoot::E, Minor, 2, Q::Major, "\u266DVII" },
    NumeralCase { "lydian raised four", C, ScaleType::Lydian, 6, Q::Diminished, "\u266Fiv\u00B0" },
    NumeralCase { "phrygian flat two", KeyRoot::E, ScaleType::Phrygian, 5, Q::Major, "\u266DII" },
    NumeralCase { "dorian major four", KeyRoot::D, ScaleType::Dorian, 7, Q::Major, "IV" }));

// These chords lie outside the scale but still read as a plain numeral, and that reading wins over
// a secondary one. D major in A minor is IV and not the dominant of G, and E7 is V7.
INSTANTIATE_TEST_SUITE_P (Borrowed, RomanNumerals, ::testing::Values (
    NumeralCase { "flat seven", C, Major, 10, Q::Major, "\u266DVII" },
    NumeralCase { "flat seven dominant", C, Major, 10, Q::Dominant7, "\u266DVII7" },
    NumeralCase { "flat six", C, Major, 8, Q::Major7, "\u266DVImaj7" },
    NumeralCase { "flat three", C, Major, 3, Q::Major, "\u266DIII" },
    NumeralCase { "minor four", C, Major, 5, Q::Minor, "iv" },
    NumeralCase { "minor four in G", KeyRoot::G, Major, 0, Q::Minor9, "iv9" },
    NumeralCase { "diminished seventh on the leading tone", C, Major, 11, Q::Diminished7, "vii\u00B07" },
    NumeralCase { "Neapolitan", C, Major, 1, Q::Major7, "\u266DIImaj7" },
    NumeralCase { "minor key: major four", KeyRoot::A, Minor, 2, Q::Major, "IV" },
    NumeralCase { "minor key: Picardy tonic", KeyRoot::A, Minor, 9, Q::Major, "I" },
    NumeralCase { "minor key: harmonic-minor dominant", KeyRoot::A, Minor, 4, Q::Dominant7, "V7" },
    NumeralCase { "minor key: dominant triad", KeyRoot::D, Minor, 9, Q::Major, "V" },
    NumeralCase { "minor key: leading-tone diminished seventh", KeyRoot::A, Minor, 8, Q::Diminished7, "vii\u00B07" }));

// A secondary dominant's target lies five semitones up: D7 in C gives 2 + 5 = 7, the V. A
// diminished seventh resolves one semitone up, so the one on 1 belongs to ii. Quality matters as
// well: A7 in A minor is V7/iv, while the plain A major triad in the borrowed group is I.
INSTANTIATE_TEST_SUITE_P (Secondary, RomanNumerals, ::testing::Values (
    NumeralCase { "five of five", C, Major, 2, Q::Dominant7, "V7/V" },
    NumeralCase { "five of five as a triad", C, Major, 2, Q::Major, "V/V" },
    NumeralCase { "five of six", C, Major, 4, Q::Major, "V/vi" },
    NumeralCase { "five of two, ninth", C, Major, 9, Q::Dominant9, "V9/ii" },
    NumeralCase { "five of three", C, Major, 11, Q::Dominant7, "V7/iii" },
    NumeralCase { "the tonic's seventh leads to four", C, Major, 0, Q::Dominant7, "V7/IV" },
    NumeralCase { "five of five in F", KeyRoot::F, Major, 7, Q::Dominant7, "V7/V" },
    NumeralCase { "minor key: five of four", KeyRoot::A, Minor, 9, Q::Dominant7, "V7/iv" },
    NumeralCase { "minor key: five of flat six", KeyRoot::A, Minor, 0, Q::Dominant7, "V7/\u266DVI" },
    NumeralCase { "leading-tone seventh of two", C, Major, 1, Q::Diminished7, "vii\u00B07/ii" },
    NumeralCase { "leading-tone seventh of five", C, Major, 6, Q::Diminished7, "vii\u00B07/V" }));

// The expected text is an en dash, meaning no function. F7 in C would lead to B flat, which is not
// in the key, and F sharp 7 to B, whose triad is diminished. The minor chord on 10 in A minor
// shares its interval with the Neapolitan, but only the major quality earns that name.
INSTANTIATE_TEST_SUITE_P (Chromatic, RomanNumerals, ::testing::Values (
    NumeralCase { "tritone substitute", C, Major, 1, Q::Dominant7, "\u2013" },
    NumeralCase { "a dominant whose target is not in the key", C, Major, 5, Q::Dominant7, "\u2013" },
    NumeralCase { "five of the diminished seven is not a function", C, Major, 6, Q::Dominant7, "\u2013" },
    NumeralCase { "augmented on a raised root", C, Major, 1, Q::Augmented, "\u2013" },
    NumeralCase { "a minor chord on a raised root", KeyRoot::A, Minor, 10, Q::Minor, "\u2013" }));

// The figure after the last slash is the bass note's degree in the key, not its interval within
// the chord. F over C in C major therefore ends in 1, although C is the fifth of F. It follows a
// secondary target when there is one, and a chord shown as a dash gets no bass figure.
INSTANTIATE_TEST_SUITE_P (SlashBass, RomanNumerals, ::testing::Values (
    NumeralCase { "first inversion", C, Major, 0, Q::Major, "I/3", 4 },
    NumeralCase { "second inversion", C, Major, 5, Q::Major, "IV/1", 0 },
    NumeralCase { "leading-tone bass", C, Major, 7, Q::Major, "V/7", 11 },
    NumeralCase { "borrowed bass", C, Major, 10, Q::Major, "\u266DVII/\u266D3", 3 },
    NumeralCase { "secondary dominant over a raised four", C, Major, 2, Q::Dominant7, "V7/V/\u266F4", 6 },
    NumeralCase { "minor key bass", KeyRoot::A, Minor, 5, Q::Major, "\u266DVI/1", 9 },
    NumeralCase { "a chromatic chord stays a dash", C, Major, 1, Q::Dominant7, "\u2013", 5 }));

TEST (RomanNumeralOf, AutoTakesTheMoodsScale)
{
    // The same G chord is the minor key's flat seven or the major key's five.
    const ChordSpec g { 7, 7, Q::Major, -1, false };
    for (const auto mood : { MoodType::DarkCinematic, MoodType::UpliftingIndie })
    {
        // Asking the engine for the mood's scale avoids fixing in this test which scale a mood
        // stands for.
        const auto resolved = HarmonyEngine::resolveScale (ScaleType::Auto, mood);
        EXPECT_EQ (romanNumeralOf (g, KeyRoot::A, ScaleType::Auto, mood), romanNumeralOf (g, KeyRoot::A, resolved, mood));
    }
    // An explicit scale wins over the mood. G lies (7 - 9 + 12) % 12 = 10 semitones above A, hence
    // the flat seven.
    EXPECT_EQ (romanNumeralOf (g, KeyRoot::A, ScaleType::Minor, MoodType::UpliftingIndie), "\u266DVII");
    EXPECT_EQ (romanNumeralOf (g, KeyRoot::C, ScaleType::Major, MoodType::DarkCinematic), "V");
}

TEST (RomanNumeralOf, EveryChordTheMenuSuggestsHasAFunction)
{
    // The chord menu offers the key's seven chords, then six borrowed ones
    // chosen for a major key (in a minor key its "five of six" is chromatic).
    HarmonyEngine engine;
    for (const auto key : { KeyRoot::C, KeyRoot::FSharp, KeyRoot::AFlat })
        for (const auto scale : { ScaleType::Major, ScaleType::Lydian, ScaleType::Minor, ScaleType::Dorian })
        {
            GenerationParams params;
            params.key = key;
            params.scale = scale;
            const auto suggestions = engine.getSuggestedReplacements (params);
            // Lydian counts as major here and Dorian as minor.
            const bool majorKey = scale == ScaleType::Major || scale == ScaleType::Lydian;
            // In the minor group only the key's own seven chords are checked, since the borrowed
            // ones may have no function there.
            const size_t checked = majorKey ? suggestions.size() : 7;
            // Stops the test before the loop could index past a list with fewer than seven
            // entries.
            ASSERT_GE (suggestions.size(), checked);
            for (size_t i = 0; i < checked; ++i)
                EXPECT_NE (romanNumeralOf (suggestions[i], key, scale, params.mood), "\u2013")
                    << suggestions[i].getDisplayName (true) << " in " << getKeyRootLabel (key) << " " << getScaleTypeLabel (scale);
        }
}
} // namespace
