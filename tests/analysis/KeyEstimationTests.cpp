/*
 * Checks that the analyzer names the right key and scale for short progressions whose answer is
 * known. Each case is turned into notes in three playing styles, analyzed, and compared with the
 * expected key as text. The cases lean on what separates keys with the same notes: which chord
 * acts as home, and which chords are altered.
 */
#include "MidiFixtures.h"

#include "analysis/ProgressionAnalyzer.h"

#include <gtest/gtest.h>

using namespace Korvu;
using namespace MidiFixtures;
using Q = ChordQuality;

namespace
{
struct KeyCase
{
    const char* name;
    std::vector<PlayedChord> chords;
    KeyRoot key;
    ScaleType scale;
};

// GoogleTest finds this through the namespace of KeyCase, so it has to stay beside the struct.
// Failures then show the case's name instead of its raw bytes.
void PrintTo (const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyEstimation : public ::testing::TestWithParam<KeyCase> {};

// Joining key and scale into one string lets a single comparison cover both, and a failure reads
// as two key names rather than enum numbers.
std::string keyName (KeyRoot key, ScaleType scale)
{
    return std::string (getKeyRootLabel (key)) + " " + getScaleTypeLabel (scale);
}
} // namespace

TEST_P (KeyEstimation, FindsTheKeyAndScaleInEveryForm)
{
    const auto& c = GetParam();
    // Note making uses the chords alone, so the expected key and scale stored here cannot leak
    // into what the analyzer hears.
    const Progression progression { c.name, c.key, c.scale, c.chords };
    for (const auto form : { Form::block, Form::arpeggio, Form::bassLine })
    {
        const auto result = ProgressionAnalyzer::analyzeNotes (play (progression, form));
        // A failed assertion leaves the whole test body, so the remaining forms of that case are
        // not tried.
        ASSERT_TRUE (result.ok());
        EXPECT_EQ (keyName (result.progression.key, result.progression.scale), keyName (c.key, c.scale)) << formName (form);
    }
}

// Relative keys share their notes: the tonic chords tell them apart.
INSTANTIATE_TEST_SUITE_P (
    Cases, KeyEstimation,
    ::testing::Values (
        KeyCase { "C major cadence", { chord (0, Q::Major, 4), chord (5, Q::Major, 4), chord (7, Q::Dominant7, 4), chord (0, Q::Major, 4) },
                  KeyRoot::C, ScaleType::Major },
        KeyCase { "A minor, its relative", { chord (9, Q::Minor, 4), chord (2, Q::Minor, 4), chord (4, Q::Minor, 4), chord (9, Q::Minor, 4) },
                  KeyRoot::A, ScaleType::Minor },
        KeyCase { "F# minor with a raised leading tone", { chord (6, Q::Minor, 4), chord (11, Q::Minor7, 4), chord (1, Q::Dominant7, 4), chord (6, Q::Minor, 4) },
                  KeyRoot::FSharp, ScaleType::Minor },
        KeyCase { "Ab major", { chord (8, Q::Major7, 4), chord (1, Q::Major7, 4), chord (3, Q::Dominant7, 4), chord (8, Q::Major, 4) },
                  KeyRoot::AFlat, ScaleType::Major },
        KeyCase { "D dorian: minor tonic with a major four", { chord (2, Q::Minor7, 4), chord (7, Q::Dominant7, 4), chord (2, Q::Minor7, 4), chord (7, Q::Major, 4), chord (2, Q::Minor, 4) },
                  KeyRoot::D, ScaleType::Dorian },
        KeyCase { "E phrygian: minor tonic with a flat two", { chord (4, Q::Minor, 4), chord (5, Q::Major, 4), chord (4, Q::Minor, 4), chord (2, Q::Minor, 4), chord (5, Q::Major, 4), chord (4, Q::Minor, 4) },
                  KeyRoot::E, ScaleType::Phrygian },
        KeyCase { "F lydian: major tonic with a major two", { chord (5, Q::Major, 4), chord (7, Q::Major, 4), chord (5, Q::Major7, 4), chord (7, Q::Major, 4), chord (5, Q::Major, 4) },
                  KeyRoot::F, ScaleType::Lydian }));
