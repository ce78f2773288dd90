/*
 * Measures how well whole MIDI files are turned back into the progressions they were written from.
 * Each fixture progression is written in one form (block chords, arpeggios or bass lines),
 * analyzed from its bytes and compared with the chords that were played. Block chords are checked
 * slot by slot and must match exactly. All three forms also go through importAll(), which counts
 * hits so that the harder forms can be held to a measured score.
 */
#include "MidiFixtures.h"

#include "analysis/ProgressionAnalyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

using namespace Korvu;
using namespace MidiFixtures;

namespace
{
// Totals over the files that could be analyzed; a file that fails adds to none of them.
struct Score
{
    int right = 0;
    int chords = 0;
    int keysRight = 0;
    int files = 0;
};

std::string describe (const ChordSpec& spec) { return spec.getDisplayName (true); }

std::string describe (const Timeline& slots)
{
    std::string text;
    for (const auto& slot : slots)
        text += " " + describe (slot.spec) + "@" + juce::String (slot.startBeat).toStdString() + "+"
              + juce::String (slot.lengthBeats).toStdString();
    return text;
}

// The end beat is exclusive, so with slots at 0 to 4 and 4 to 8, beat 4 finds the second. The
// pointer leads into the given timeline and is null when no slot covers the beat.
const ChordEvent* slotAt (const Timeline& slots, double beat)
{
    for (const auto& slot : slots)
        if (slot.startBeat <= beat && beat < slot.getEndBeat())
            return &slot;
    return nullptr;
}

/** A chord is named right when one slot covers exactly its beats with its root, bass and quality. */
bool namedRight (const Timeline& slots, const ChordSpec& expected, double start, double end)
{
    // Both ends must agree, so a 4-beat chord heard as two 2-beat slots is a miss even if both
    // carry the right name.
    for (const auto& slot : slots)
        if (std::abs (slot.startBeat - start) < 1.0e-9 && std::abs (slot.getEndBeat() - end) < 1.0e-9)
            return isSameChord (slot.spec, expected);
    return false;
}

Score importAll (Form form, bool printMisses)
{
    Score score;
    for (const auto& progression : progressions())
    {
        const auto bytes = writeFile (progression, form);
        const auto result = ProgressionAnalyzer::analyzeMidiData (bytes.getData(), bytes.getSize());
        // EXPECT, since ASSERT returns without a value and cannot be used in a function that
        // returns a Score. The failure is recorded and the loop moves on to the next file.
        EXPECT_TRUE (result.ok()) << progression.name << ": " << describeAnalysisProblem (result.problem);
        if (! result.ok())
            continue;

        const auto& p = result.progression;
        ++score.files;
        // Key and scale count together: the right key with the wrong scale adds 0.
        score.keysRight += p.key == progression.key && p.scale == progression.scale ? 1 : 0;

        // Chords are laid end to end, so each start is the sum of the lengths before it: lengths
        // 4, 2, 2 start at 0, 4 and 6.
        double at = 0.0;
        for (const auto& played : progression.chords)
        {
            ++score.chords;
            if (namedRight (p.slots, played.spec, at, at + played.beats))
                ++score.right;
            else if (printMisses)
                std::cout << "  [" << formName (form) << "] " << progression.name << ", beat " << at << ": played "
                          << describe (played.spec) << " for " << played.beats << " beats, heard "
                          << [&] { const auto* s = slotAt (p.slots, at + 0.5 * played.beats);
                                   return s ? describe (s->spec) + " at " + juce::String (s->startBeat).toStdString()
                                                  + " for " + juce::String (s->lengthBeats).toStdString() : std::string ("nothing"); }()
                          << "\n";
            at += played.beats;
        }
    }
    std::cout << formName (form) << ": " << score.right << " of " << score.chords << " chords named right, "
              << score.keysRight << " of " << score.files << " keys and scales right\n";
    return score;
}
} // namespace

TEST (ImportAccuracy, BlockChordsAreNamedExactlyWithKeyAndScale)
{
    for (const auto& progression : progressions())
    {
        const auto bytes = writeFile (progression, Form::block);
        const auto result = ProgressionAnalyzer::analyzeMidiData (bytes.getData(), bytes.getSize());
        ASSERT_TRUE (result.ok()) << progression.name;
        const auto& p = result.progression;

        EXPECT_EQ (p.key, progression.key) << progression.name;
        EXPECT_EQ (p.scale, progression.scale) << progression.name;
        // With 4 beats to a bar, a last bar that is only partly filled counts as whole: 18 beats
        // give 5 bars.
        EXPECT_EQ (p.lengthBars, (int) std::ceil (progression.totalBeats() / 4.0)) << progression.name;
        ASSERT_TRUE (p.bpm.has_value());
        EXPECT_NEAR (*p.bpm, 96.0, 1.0e-9);

        // Sizes must agree before the loop, which uses one index for both the heard slots and the
        // played chords.
        ASSERT_EQ (p.slots.size(), progression.chords.size()) << progression.name << ":" << describe (p.slots);
        double at = 0.0;
        for (size_t i = 0; i < p.slots.size(); ++i)
        {
            const auto& slot = p.slots[i];
            const auto& played = progression.chords[i];
            EXPECT_TRUE (isSameChord (slot.spec, played.spec))
                << progression.name << " slot " << i << ": heard " << describe (slot.spec) << ", played " << describe (played.spec);
            EXPECT_DOUBLE_EQ (slot.startBeat, at) << progression.name << " slot " << i;
            EXPECT_DOUBLE_EQ (slot.lengthBeats, played.beats) << progression.name << " slot " << i;
            EXPECT_TRUE (slot.locked);
            EXPECT_EQ (slot.index, (int) i);
            at += played.beats;
        }
    }
    // Runs the same form through the scorer, which must agree with the checks above that every
    // chord is right.
    const auto score = importAll (Form::block, false);
    EXPECT_EQ (score.right, score.chords);
}

// The harder forms hold the figures measured when the import was written
// (arpeggios 49 of 55: a single line cannot tell Csus2 then C from Cadd9,
// D7 then F#m7b5 from D9, or C5 then C7 from C7; bass lines 55 of 55).
// A change that loses chords there shows up here.
TEST (ImportAccuracy, ArpeggiosAndBassLinesKeepTheirMeasuredAccuracy)
{
    const auto arpeggio = importAll (Form::arpeggio, true);
    const auto bassLine = importAll (Form::bassLine, true);
    // A lower bound, so naming more arpeggios still passes. It is a fixed count, not a share: if
    // progressions are added to the fixtures, it has to be measured again to stay as strict.
    EXPECT_GE (arpeggio.right, 49);
    EXPECT_EQ (bassLine.right, bassLine.chords);
    EXPECT_EQ (arpeggio.keysRight, arpeggio.files);
    EXPECT_EQ (bassLine.keysRight, bassLine.files);
}
