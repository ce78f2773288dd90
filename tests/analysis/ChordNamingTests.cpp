/*
 * Checks how the analyzer names chords when it is given bare notes instead of a MIDI file. The
 * first two tests voice a known ChordSpec, hold it for one bar and expect a single slot with the
 * same chord, first in root position and then inverted. The last test plays four chords in a row
 * and checks the key, the scale and the fields of each slot.
 */
#include "MidiFixtures.h"

#include "analysis/ProgressionAnalyzer.h"

#include <gtest/gtest.h>

using namespace Korvu;
using Q = ChordQuality;

namespace
{
/** One chord held for a bar, its notes from the given bass up. */
AnalysisResult hearHeldChord (const std::vector<int>& pitches)
{
    // Every note starts at beat 0 and lasts 4 beats, so a result with more than one slot means
    // that a steady chord was split.
    std::vector<HeardNote> notes;
    for (int pitch : pitches)
        notes.push_back ({ 0.0, 4.0, pitch, 90 });
    return ProgressionAnalyzer::analyzeNotes (notes);
}

// Joins the names of all slots for failure messages; the text is empty when nothing was heard.
std::string describe (const AnalysisResult& r)
{
    std::string text;
    for (const auto& slot : r.progression.slots)
        text += slot.spec.getDisplayName (true) + " ";
    return text;
}
} // namespace

TEST (ChordNaming, EveryQualityOnEveryRootIsNamedInRootPosition)
{
    // The cast below relies on the qualities being numbered from 0 to kNumChordQualities - 1
    // without gaps.
    for (int q = 0; q < kNumChordQualities; ++q)
        for (int root = 0; root < 12; ++root)
        {
            ChordSpec played;
            played.root = played.bass = root;
            played.quality = static_cast<ChordQuality> (q);

            const auto result = hearHeldChord (MidiFixtures::voicing (played));
            ASSERT_TRUE (result.ok());
            // ASSERT rather than EXPECT, because the next check reads slots[0] and an empty
            // progression must end the test first.
            ASSERT_EQ (result.progression.slots.size(), 1u) << played.getDisplayName (true) << ": " << describe (result);
            EXPECT_TRUE (isSameChord (result.progression.slots[0].spec, played))
                << "played " << played.getDisplayName (true) << ", heard " << describe (result);
        }
}

// Symmetric chords (aug, dim7) and sus chords read as another root in
// inversion, so only chords with one reading are here.
TEST (ChordNaming, AnInvertedChordBecomesASlashChordOverItsBass)
{
    for (const auto quality : { Q::Major, Q::Minor, Q::Major7, Q::Minor7, Q::Dominant7, Q::HalfDiminished, Q::Major9 })
        for (int root : { 0, 3, 7, 10 })
        {
            ChordSpec played;
            played.root = root;
            played.quality = quality;
            const auto intervals = played.getIntervalStructure();
            // Starts at 1 because inversion 0 is the root position tested above. Three intervals
            // give inversions 1 and 2; four or more give 1 to 3, so a fifth chord tone is never
            // put in the bass.
            for (size_t inversion = 1; inversion < std::min<size_t> (intervals.size(), 4); ++inversion)
            {
                // The sum can pass the octave: root 10 with an interval of 7 gives 17, which is
                // pitch class 5.
                played.bass = wrapPitchClass (root + intervals[inversion]);
                const auto result = hearHeldChord (MidiFixtures::voicing (played));
                ASSERT_TRUE (result.ok());
                ASSERT_EQ (result.progression.slots.size(), 1u);
                EXPECT_TRUE (isSameChord (result.progression.slots[0].spec, played))
                    << "played " << played.getDisplayName (true) << ", heard " << describe (result);
            }
        }
}

TEST (ChordNaming, SlotsAreKorvuSlotsInTheEstimatedKey)
{
    // C | Fm (borrowed) | G7 | C in C major: degrees from the key, borrowed where a tone leaves it.
    std::vector<HeardNote> notes;
    // MIDI pitches, lowest first. The second chord is F, A flat, C (53, 56, 60); its A flat lies
    // outside C major, which is what makes it borrowed.
    const std::vector<std::vector<int>> chords { { 48, 52, 55 }, { 53, 56, 60 }, { 43, 47, 50, 53 }, { 48, 52, 55 } };
    for (size_t i = 0; i < chords.size(); ++i)
        for (int pitch : chords[i])
            notes.push_back ({ 4.0 * (double) i, 4.0, pitch, 90 });

    const auto result = ProgressionAnalyzer::analyzeNotes (notes);
    ASSERT_TRUE (result.ok());
    const auto& p = result.progression;
    EXPECT_EQ (p.key, KeyRoot::C);
    EXPECT_EQ (p.scale, ScaleType::Major);
    // Bare notes carry no tempo, so the progression must leave it unset.
    EXPECT_FALSE (p.bpm.has_value());
    ASSERT_EQ (p.slots.size(), 4u) << describe (result);

    // Degrees count from 0: C is 0, F is 3 and G is 4.
    const int degrees[] { 0, 3, 4, 0 };
    const bool borrowed[] { false, true, false, false };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (p.slots[i].spec.degree, degrees[i]) << i;
        EXPECT_EQ (p.slots[i].spec.borrowed, borrowed[i]) << i;
        EXPECT_TRUE (p.slots[i].locked);
        EXPECT_TRUE (p.slots[i].notes.empty());
        EXPECT_FALSE (p.slots[i].anticipated || p.slots[i].passing);
    }
    EXPECT_EQ (p.slots[1].spec.quality, Q::Minor);
    EXPECT_EQ (p.slots[2].spec.quality, Q::Dominant7);
}
