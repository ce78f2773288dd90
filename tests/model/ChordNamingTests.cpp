/*
 * Checks the text and interval structure that a ChordSpec yields, together with the label
 * functions for moods, qualities, keys, scales and phrasing. A small builder makes the specs, and
 * two parameterised suites feed tables of them through getDisplayName and getDisplayNameForms,
 * comparing exact strings. The remaining tests cover interval lists, fallbacks for enum values
 * outside the known range, and which fields isSameChord takes into account. No state is shared
 * between tests.
 */
#include "model/Chord.h"
#include "harmony/HarmonyEngine.h"

#include <gtest/gtest.h>

using namespace Korvu;

namespace
{
// The bass has to be passed even when it equals the root, since a different pitch class there
// turns the name into a slash chord. Fields not set here keep what ChordSpec's default
// construction gives them.
ChordSpec chord (int root, ChordQuality quality, int bass)
{
    ChordSpec spec;
    spec.root = root;
    spec.bass = bass;
    spec.quality = quality;
    return spec;
}

struct NamingCase
{
    ChordSpec spec;
    bool preferFlats;
    const char* expected;
};

class ChordNaming : public ::testing::TestWithParam<NamingCase> {};

TEST_P (ChordNaming, SpellsRootQualityAndSlashBass)
{
    const auto& c = GetParam();
    EXPECT_EQ (c.spec.getDisplayName (c.preferFlats), c.expected);
}

// Pitch classes count semitones from C, so 10 reads as Bb or A# depending on preferFlats, and the
// flag governs root and bass alike: root 1 with bass 8 gives Dbmaj7/Ab or C#maj7/G#. Negative
// input needs a true modulo, because % in C++ keeps the sign: -3 must become 9 (A) and -5 must
// become 7 (G).
INSTANTIATE_TEST_SUITE_P (Examples, ChordNaming, ::testing::Values (
    NamingCase { chord (9, ChordQuality::Minor7, 9), false, "Am7" },
    NamingCase { chord (2, ChordQuality::Minor, 11), false, "Dm/B" },
    NamingCase { chord (10, ChordQuality::MinorAddNine, 10), true, "Bbm(add9)" },
    NamingCase { chord (10, ChordQuality::MinorAddNine, 10), false, "A#m(add9)" },
    NamingCase { chord (7, ChordQuality::Power, 7), false, "G5" },
    NamingCase { chord (7, ChordQuality::Dominant7Sus4, 0), false, "G7sus4/C" },
    NamingCase { chord (1, ChordQuality::Major7, 8), true, "Dbmaj7/Ab" },
    NamingCase { chord (1, ChordQuality::Major7, 8), false, "C#maj7/G#" },
    NamingCase { chord (0, ChordQuality::LydianMajor7Sharp11, 0), false, "Cmaj7#11" },
    NamingCase { chord (6, ChordQuality::HalfDiminished, 6), true, "Gbm7b5" },
    // Bass equal to the root modulo 12 is no slash chord.
    NamingCase { chord (4, ChordQuality::Major, 16), false, "E" },
    NamingCase { chord (4, ChordQuality::Major, -8), false, "E" },
    // Negative pitch classes wrap upwards.
    NamingCase { chord (-3, ChordQuality::Minor, -3), false, "Am" },
    NamingCase { chord (-1, ChordQuality::Dominant9, -5), true, "B9/G" },
    // An unknown quality adds no symbol.
    NamingCase { chord (5, static_cast<ChordQuality> (42), 5), false, "F" },
    NamingCase { chord (5, static_cast<ChordQuality> (-1), 0), false, "F/C" }));

TEST (ChordIntervals, ExtendedChordsKeepTheirUpperExtensions)
{
    // Extensions stay above the octave instead of folding into it: 14 is 12 + 2, the ninth, and 17
    // is 12 + 5, the eleventh. Reducing them modulo 12 would break both this list and the
    // ascending order checked further down.
    EXPECT_EQ (chord (0, ChordQuality::Minor11, 0).getIntervalStructure(), (std::vector<int> { 0, 3, 7, 10, 14, 17 }));
    // The added octave brings a power chord up to three notes, the minimum that the loop over the
    // qualities asserts.
    EXPECT_EQ (chord (0, ChordQuality::Power, 0).getIntervalStructure(), (std::vector<int> { 0, 7, 12 }));
    EXPECT_EQ (chord (0, ChordQuality::LydianMajor7Sharp11, 0).getIntervalStructure(), (std::vector<int> { 0, 4, 7, 11, 18 }));
    EXPECT_EQ (chord (0, ChordQuality::MajorAddNine, 0).getIntervalStructure(), (std::vector<int> { 0, 4, 7, 14 }));
}

TEST (ChordIntervals, UnknownQualityIsAMajorTriad)
{
    EXPECT_EQ (chord (0, static_cast<ChordQuality> (20), 0).getIntervalStructure(), (std::vector<int> { 0, 4, 7 }));
    EXPECT_EQ (chord (0, static_cast<ChordQuality> (-3), 0).getIntervalStructure(), (std::vector<int> { 0, 4, 7 }));
}

TEST (ChordIntervals, EveryQualityStartsOnTheRootAndAscends)
{
    for (int q = 0; q < kNumChordQualities; ++q)
    {
        const auto intervals = chord (0, static_cast<ChordQuality> (q), 0).getIntervalStructure();
        // Fatal on purpose, because front() on an empty vector is undefined behaviour. The sort
        // check after it accepts equal neighbours, so a repeated interval would still pass.
        ASSERT_GE (intervals.size(), 3u) << q;
        EXPECT_EQ (intervals.front(), 0) << q;
        EXPECT_TRUE (std::is_sorted (intervals.begin(), intervals.end())) << q;
    }
}

TEST (DisplayNames, OutOfRangeValuesFallBackToTheFirstName)
{
    EXPECT_STREQ (HarmonyEngine::getMoodDisplayName (MoodType::JazzLateNight), "Jazz / Late-Night Lounge");
    EXPECT_STREQ (HarmonyEngine::getMoodDisplayName (MoodType::BossaWarmAcoustic), "Bossa / Warm Acoustic");
    // One value past the end and one negative value are tried, since a lookup that checks just the
    // upper bound would index before its table for -1.
    EXPECT_STREQ (HarmonyEngine::getMoodDisplayName (static_cast<MoodType> (12)), "Nostalgic / Lo-Fi");
    EXPECT_STREQ (HarmonyEngine::getMoodDisplayName (static_cast<MoodType> (-1)), "Nostalgic / Lo-Fi");

    EXPECT_STREQ (HarmonyEngine::getQualityDisplayName (ChordQuality::Minor11), "Minor 11th (m11)");
    EXPECT_STREQ (HarmonyEngine::getQualityDisplayName (ChordQuality::LydianMajor7Sharp11), "Lydian maj7#11");
    EXPECT_STREQ (HarmonyEngine::getQualityDisplayName (static_cast<ChordQuality> (20)), "Major");
    EXPECT_STREQ (HarmonyEngine::getQualityDisplayName (static_cast<ChordQuality> (-5)), "Major");
}

TEST (DisplayNames, SelectorLabels)
{
    EXPECT_STREQ (getKeyRootLabel (KeyRoot::CSharp), "C# / Db");
    EXPECT_STREQ (getKeyRootLabel (KeyRoot::BFlat), "Bb");
    EXPECT_STREQ (getScaleTypeLabel (ScaleType::Auto), "Auto (Mood)");
    EXPECT_STREQ (getScaleTypeLabel (ScaleType::Lydian), "Lydian");
    EXPECT_STREQ (getPhrasingModeLabel (PhrasingMode::Simple), "Simple (1/bar)");
}

TEST (ChordIdentity, DegreeAndBorrowedDoNotMakeADifferentChord)
{
    auto a = chord (2, ChordQuality::Minor7, 2);
    auto b = a;
    b.degree = -1;
    b.borrowed = true;
    EXPECT_TRUE (isSameChord (a, b));

    // Root and quality still match here, so the changed bass, 9 against 2, is what has to make the
    // chords differ.
    b.bass = 9;
    EXPECT_FALSE (isSameChord (a, b));
}
} // namespace

namespace
{
struct ShortNameCase
{
    ChordSpec spec;
    bool preferFlats;
    std::vector<std::string> forms;
};

class ChordShortNames : public ::testing::TestWithParam<ShortNameCase> {};

// Comparing whole vectors pins the order, longest form first, as well as the number of forms, so a
// repeated or skipped form fails too.
TEST_P (ChordShortNames, DropTheSlashBassThenTheColourThenTheTriad)
{
    const auto& c = GetParam();
    EXPECT_EQ (c.spec.getDisplayNameForms (c.preferFlats), c.forms);
}

// A step that would not change the text adds no entry, which is why plain E major has one form and
// G9 goes straight to G, its major triad having no symbol. The triad step keeps the chord's
// character: Bm7b5 shortens to Bdim, and both suspended chords shorten to sus.
INSTANTIATE_TEST_SUITE_P (Examples, ChordShortNames, ::testing::Values (
    ShortNameCase { chord (0, ChordQuality::MinorAddNine, 3), true, { "Cm(add9)/Eb", "Cm(add9)", "Cm", "C" } },
    ShortNameCase { chord (9, ChordQuality::Minor7, 9), false, { "Am7", "Am", "A" } },
    ShortNameCase { chord (7, ChordQuality::Dominant9, 7), false, { "G9", "G" } },
    ShortNameCase { chord (2, ChordQuality::Minor, 11), false, { "Dm/B", "Dm", "D" } },
    ShortNameCase { chord (11, ChordQuality::HalfDiminished, 11), false, { "Bm7b5", "Bdim", "B" } },
    ShortNameCase { chord (7, ChordQuality::Dominant7Sus4, 0), false, { "G7sus4/C", "G7sus4", "Gsus", "G" } },
    ShortNameCase { chord (6, ChordQuality::Sus2, 6), false, { "F#sus2", "F#sus", "F#" } },
    ShortNameCase { chord (8, ChordQuality::Augmented, 8), true, { "Abaug", "Ab" } },
    ShortNameCase { chord (4, ChordQuality::Power, 4), false, { "E5", "E" } },
    ShortNameCase { chord (4, ChordQuality::Major, 4), false, { "E" } },
    ShortNameCase { chord (4, ChordQuality::Major, 11), false, { "E/B", "E" } },
    ShortNameCase { chord (5, static_cast<ChordQuality> (42), 0), false, { "F/C", "F" } }));
} // namespace
