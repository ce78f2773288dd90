/*
 * Checks how chord analysis answers input it cannot use and how it tidies input it can. The
 * failing cases go in as raw bytes, a file path or a plain note list and must come back with the
 * matching problem value. The others build notes by hand, run them through the analyzer and
 * compare the slots, the phrase length and the tempo. Those tests assert success and the slot
 * count before they index a slot, so a failed analysis ends the test early.
 */
#include "MidiFixtures.h"

#include "analysis/ProgressionAnalyzer.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Korvu;
using namespace MidiFixtures;

namespace
{
// The 480 in the header and the 480 given to addNotes must agree, or the file would play the notes
// at other beats than the list says. An empty list still gives a well-formed file with one empty
// track, which is what the no-notes case needs.
juce::MemoryBlock fileOf (const std::vector<HeardNote>& notes, int channel)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    juce::MidiMessageSequence track;
    addNotes (track, notes, channel, 480.0);
    file.addTrack (track);
    return toBytes (file, 0);
}

AnalysisResult importBytes (const juce::MemoryBlock& bytes)
{
    return ProgressionAnalyzer::analyzeMidiData (bytes.getData(), bytes.getSize());
}

// Note i starts at beat 0.5 * i and lasts 0.5, so each note ends just where the next begins and no
// two sound together. The sixteen notes fill beats 0 to 8.
std::vector<HeardNote> melody()
{
    // A tune, one note at a time, mostly by step.
    const int pitches[] { 60, 62, 64, 65, 67, 65, 64, 62, 60, 62, 64, 62, 60, 59, 60, 62 };
    std::vector<HeardNote> notes;
    for (int i = 0; i < 16; ++i)
        notes.push_back ({ 0.5 * i, 0.5, pitches[i], 90 });
    return notes;
}

std::vector<HeardNote> cMajorBlock (double start, double length)
{
    return { { start, length, 48, 90 }, { start, length, 52, 90 }, { start, length, 55, 90 } };
}
} // namespace

TEST (ImportProblems, EachUnusableFileGetsItsOwnReason)
{
    // Parentheses choose the constructor that repeats one character 300 times. The result lacks
    // the MThd tag a MIDI file begins with.
    const std::string garbage (300, '\x7f');
    EXPECT_EQ (ProgressionAnalyzer::analyzeMidiData (garbage.data(), garbage.size()).problem, AnalysisProblem::notMidi);
    EXPECT_EQ (ProgressionAnalyzer::analyzeMidiFile (juce::File ("/nonexistent/korvu.mid")).problem, AnalysisProblem::notMidi);

    EXPECT_EQ (importBytes (fileOf ({}, 1)).problem, AnalysisProblem::noNotes);
    // The same block chord would count as harmony on another channel. Only channel 10, the drum
    // channel of General MIDI, makes this file drums alone.
    EXPECT_EQ (importBytes (fileOf (cMajorBlock (0.0, 4.0), 10)).problem, AnalysisProblem::onlyDrums);
    EXPECT_EQ (importBytes (fileOf (melody(), 1)).problem, AnalysisProblem::noHarmony);
    EXPECT_EQ (ProgressionAnalyzer::analyzeNotes (std::vector<HeardNote> {}).problem, AnalysisProblem::noNotes);

    // One pitch class in octaves is no chord either.
    EXPECT_EQ (ProgressionAnalyzer::analyzeNotes (std::vector<HeardNote> { { 0.0, 4.0, 48, 90 }, { 0.0, 4.0, 60, 90 } }).problem,
               AnalysisProblem::noHarmony);

    for (const auto problem : { AnalysisProblem::notMidi, AnalysisProblem::noNotes, AnalysisProblem::onlyDrums, AnalysisProblem::noHarmony })
        EXPECT_GT (std::string (describeAnalysisProblem (problem)).size(), 10u);
    EXPECT_STREQ (describeAnalysisProblem (AnalysisProblem::none), "");
}

TEST (ImportProblems, AMelodyOverChordsIsHarmonyAndAnArpeggioAlone)
{
    auto notes = melody();
    // Eight beats is the full span of the melody, so the chord sounds under every melody note.
    for (const auto& n : cMajorBlock (0.0, 8.0))
        notes.push_back (n);
    EXPECT_TRUE (ProgressionAnalyzer::analyzeNotes (notes).ok());

    // Arpeggio notes last 0.2 beats and start 0.25 apart, so no two overlap. The analyzer has to
    // gather the chord from notes heard one after another.
    const Progression arpeggioOnly { "", KeyRoot::C, ScaleType::Major, progressions()[0].chords };
    EXPECT_TRUE (ProgressionAnalyzer::analyzeNotes (play (arpeggioOnly, Form::arpeggio)).ok());
}

TEST (ImportProblems, NotesThatCannotBePlacedAreLeftOut)
{
    auto notes = cMajorBlock (0.0, 4.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Two notes have no usable time, one starts absurdly late, one ends at beat -4 before the
    // music begins, and two have pitches outside MIDI's 0 to 127. The first four use pitch 61, a C
    // sharp foreign to the chord, so letting one in could change the chord or the length checked
    // below.
    const HeardNote unplaceable[] { { nan, 1.0, 61, 90 }, { 1.0, nan, 61, 90 }, { 1.0e300, 1.0, 61, 90 }, { -8.0, 4.0, 61, 90 },
                                    { 1.0, 2.0, 200, 90 }, { 1.0, 2.0, -3, 90 } };
    notes.insert (notes.end(), std::begin (unplaceable), std::end (unplaceable));

    const auto result = ProgressionAnalyzer::analyzeNotes (notes);
    ASSERT_TRUE (result.ok());
    ASSERT_EQ (result.progression.slots.size(), 1u);
    EXPECT_TRUE (isSameChord (result.progression.slots[0].spec, { 0, 0, ChordQuality::Major }));
    EXPECT_EQ (result.progression.lengthBars, 1);
}

TEST (ImportProblems, ThePhraseStartsAtTheMusicAndStopsAtSixteenBars)
{
    // Two silent bars, a chord that starts half a bar late, then C and G alternating for 20 bars.
    std::vector<HeardNote> notes;
    for (int bar = 2; bar < 22; ++bar)
    {
        // Bar 2 starts at 4 * 2 + 2 = 10 and its length below is 4 * 3 - 10 = 2, so it still ends
        // on the bar line. Bar 3 starts at 12 and lasts the full 4 beats.
        const double start = 4.0 * bar + (bar == 2 ? 2.0 : 0.0);
        const int root = bar % 2 == 0 ? 48 : 43;
        for (int interval : { 0, 4, 7 })
            notes.push_back ({ start, 4.0 * (bar + 1) - start, root + interval, 90 });
    }

    const auto result = ProgressionAnalyzer::analyzeNotes (notes);
    ASSERT_TRUE (result.ok());
    const auto& p = result.progression;
    EXPECT_EQ (p.lengthBars, 16);
    ASSERT_EQ (p.slots.size(), 16u);
    double at = 0.0;
    // Carrying the end of one slot into the next check proves there are no gaps or overlaps. Slot
    // 0 is bar 2, so even slots hold C and odd ones G, whose pitch 43 is pitch class 7.
    for (const auto& slot : p.slots)
    {
        EXPECT_DOUBLE_EQ (slot.startBeat, at) << slot.index;
        EXPECT_DOUBLE_EQ (slot.lengthBeats, 4.0) << slot.index;  // the late first chord starts the phrase
        EXPECT_EQ (slot.spec.root, slot.index % 2 == 0 ? 0 : 7);
        at = slot.getEndBeat();
    }
}

TEST (ImportProblems, ARecordedTakeImportsLikeAFile)
{
    // Played by hand: a little early or late, held a little long, octave doubling in the bass.
    std::vector<PerformedNote> take;
    const std::vector<std::vector<int>> chords { { 45, 57, 60, 64 }, { 41, 53, 57, 60 }, { 48, 55, 60, 64 }, { 43, 55, 59, 62 } };
    for (size_t i = 0; i < chords.size(); ++i)
        for (size_t v = 0; v < chords[i].size(); ++v)
        {
            PerformedNote n;
            n.pitch = chords[i][v];
            // Voices are spread 0.03 beats apart around the beat: in the second chord the lowest
            // starts at 3.96 and the highest at 4.05. The clamp matters for the first chord, where
            // the two lowest voices would otherwise start before beat 0.
            n.startBeat = std::max (0.0, 4.0 * (double) i + 0.03 * (double) v - 0.04);
            // Slightly more than a bar, so neighbouring chords overlap: the second chord's top
            // voice sounds until 8.10 while the third begins at 7.96. That overlap must not
            // produce extra slots.
            n.lengthBeats = 4.05;
            take.push_back (n);
        }

    const auto result = ProgressionAnalyzer::analyzeNotes (take, 100.0);
    ASSERT_TRUE (result.ok());
    const auto& p = result.progression;
    ASSERT_EQ (p.slots.size(), 4u);
    EXPECT_EQ (p.lengthBars, 4);
    EXPECT_EQ (p.bpm, std::optional<double> (100.0));
    const ChordSpec expected[] { { 9, 9, ChordQuality::Minor }, { 5, 5, ChordQuality::Major },
                                 { 0, 0, ChordQuality::Major }, { 7, 7, ChordQuality::Major } };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_TRUE (isSameChord (p.slots[i].spec, expected[i])) << p.slots[i].spec.getDisplayName (false);
        EXPECT_DOUBLE_EQ (p.slots[i].startBeat, 4.0 * (double) i);
    }
}
