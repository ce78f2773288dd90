// A MIDI file or the live take becomes the progression: locked slots in the
// key the notes suggest, one undoable step, and nothing changed on a bad file.

#include "ProcessorHarness.h"
#include "analysis/ProgressionAnalyzer.h"

#include <gtest/gtest.h>

using namespace Korvu;

namespace
{
// Start and length are in quarter-note beats; blockChordFile multiplies them by 96 to get ticks.
struct Block
{
    std::vector<int> pitches;
    double startBeat, lengthBeats;
};

/** Block chords of C, A minor, F and G7, a bar each, in a type-1 file at 96 PPQ. */
juce::MemoryBlock blockChordFile (int channel = 1)
{
    // The lowest pitch of each chord is its root: 48 is C, 45 is A, 41 is F and 43 is G. Pitch 60
    // comes back in the first three chords, so the file has to release and strike it again.
    const std::vector<Block> chords {
        { { 48, 60, 64, 67 }, 0.0, 4.0 }, { { 45, 60, 64, 69 }, 4.0, 4.0 },
        { { 41, 60, 65, 69 }, 8.0, 4.0 }, { { 43, 59, 62, 65, 67 }, 12.0, 4.0 },
    };
    juce::MidiMessageSequence track;
    for (const auto& chord : chords)
        for (int pitch : chord.pitches)
        {
            track.addEvent (juce::MidiMessage::noteOn (channel, pitch, (juce::uint8) 90), chord.startBeat * 96.0);
            // The release comes one tick before the chord's end. The second chord runs from tick
            // 384 to (4 + 4) * 96 - 1 = 767, so its pitch 60 is over before the third chord
            // strikes 60 at tick 768.
            track.addEvent (juce::MidiMessage::noteOff (channel, pitch), (chord.startBeat + chord.lengthBeats) * 96.0 - 1.0);
        }
    track.updateMatchedPairs();
    juce::MidiFile file;
    // Must equal the 96 used for the event times above, or the chords would no longer last a bar
    // each.
    file.setTicksPerQuarterNote (96);
    file.addTrack (track);
    juce::MemoryOutputStream out;
    file.writeTo (out, 1);
    return out.getMemoryBlock();
}

struct Expected
{
    int root;
    ChordQuality quality;
};
// Roots are pitch classes counted from C = 0: 45 % 12 = 9, 41 % 12 = 5, 43 % 12 = 7. Both the file
// and the live take are compared with this table, in order.
const Expected kExpected[] { { 0, ChordQuality::Major }, { 9, ChordQuality::Minor }, { 5, ChordQuality::Major }, { 7, ChordQuality::Dominant7 } };

void expectTheBlockChords (const KorvuAudioProcessor& processor)
{
    const auto events = processor.getDocument().getEventsSnapshot();
    // A different count leaves this helper before the loop can index past kExpected; the calling
    // test itself still goes on.
    ASSERT_EQ (events.size(), std::size (kExpected));
    for (size_t i = 0; i < events.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (events[i].spec.root, kExpected[i].root);
        EXPECT_EQ (events[i].spec.quality, kExpected[i].quality);
        EXPECT_DOUBLE_EQ (events[i].startBeat, 4.0 * (double) i);
        EXPECT_TRUE (events[i].locked);
        EXPECT_FALSE (events[i].notes.empty()) << "voiced, so it plays";
    }
    EXPECT_EQ (processor.getDocument().settings().getKeyRoot(), KeyRoot::C);
    EXPECT_EQ (processor.getDocument().settings().getScaleType(), ScaleType::Major);
    EXPECT_EQ (processor.getDocument().settings().getLengthBars(), 4);
}
} // namespace

TEST (Import, AFileBecomesLockedSlotsInItsKeyAsOneUndoableStep)
{
    KorvuAudioProcessor processor;
    // The helper expects C major, so starting in another key shows that the import is what sets
    // it.
    processor.getDocument().setSetting (SettingId::key, KeyRoot::FSharp);
    processor.getDocument().generateNewPhrase (77u);
    const auto before = processor.getDocument().getEventsSnapshot();
    // Counted after the setup's own changes, so the one extra step below belongs to the import.
    const int steps = processor.getDocument().getHistoryPosition().count;

    const auto bytes = blockChordFile();
    ASSERT_EQ (processor.getDocument().adoptHeardProgression (ProgressionAnalyzer::analyzeMidiData (bytes.getData(), bytes.getSize())), AnalysisProblem::none);
    expectTheBlockChords (processor);
    EXPECT_EQ (processor.getDocument().getHistoryPosition().count, steps + 1);

    // GENERATE keeps every locked slot; unlocking one lets it change.
    processor.getDocument().generateNewPhrase (5u);
    expectTheBlockChords (processor);

    // The first step back takes off the second phrase generation, the next one the import.
    processor.getDocument().stepHistoryBack();
    processor.getDocument().stepHistoryBack();
    EXPECT_EQ (processor.getDocument().getEventsSnapshot(), before);
}

TEST (Import, AFileWithoutHarmonyChangesNothing)
{
    juce::MidiMessageSequence drums;
    // Channel 10 is percussion in General MIDI, so this is a well-formed file with a note in it
    // but no harmony.
    drums.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100), 0.0);
    drums.addEvent (juce::MidiMessage::noteOff (10, 36), 20.0);
    juce::MidiFile drumFile;
    drumFile.setTicksPerQuarterNote (96);
    drumFile.addTrack (drums);
    juce::MemoryOutputStream drumBytes;
    drumFile.writeTo (drumBytes, 1);

    // Starts with the real header tag MThd, so a look at the first four bytes is not enough to
    // reject it.
    const std::string garbage = "MThd this is not a MIDI file";
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        AnalysisProblem problem;
    };
    const Case cases[] {
        { "drums only", drumBytes.getMemoryBlock(), AnalysisProblem::onlyDrums },
        { "not MIDI", juce::MemoryBlock (garbage.data(), garbage.size()), AnalysisProblem::notMidi },
        { "empty", juce::MemoryBlock(), AnalysisProblem::notMidi },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new processor for each case keeps a change made by one from hiding in the next one's
        // starting state.
        KorvuAudioProcessor processor;
        const auto before = processor.getDocument().getEventsSnapshot();
        const int steps = processor.getDocument().getHistoryPosition().count;
        // The key is held in the settings, apart from the events, so it needs its own comparison.
        const auto key = processor.getDocument().settings().getKeyRoot();
        EXPECT_EQ (processor.getDocument().adoptHeardProgression (ProgressionAnalyzer::analyzeMidiData (c.bytes.getData(), c.bytes.getSize())), c.problem);
        EXPECT_NE (juce::String (describeAnalysisProblem (c.problem)), "");
        EXPECT_EQ (processor.getDocument().getEventsSnapshot(), before);
        EXPECT_EQ (processor.getDocument().getHistoryPosition().count, steps);
        EXPECT_EQ (processor.getDocument().settings().getKeyRoot(), key);
    }
}

TEST (Import, TheLiveTakeBecomesTheProgression)
{
    KorvuTest::ProcessorHarness harness;
    auto& processor = harness.processor;
    processor.getDocument().setSetting (SettingId::bpm, 120.0);  // 24,000 samples a beat
    processor.getPlayer().toggleRecording();

    // The same four chords played on the MIDI input, a bar (96,000 samples) each.
    const std::vector<std::vector<int>> played { { 48, 60, 64, 67 }, { 57, 60, 64, 69 }, { 53, 60, 65, 69 }, { 55, 59, 62, 65, 67 } };
    for (const auto& chord : played)
    {
        std::vector<std::pair<juce::MidiMessage, int>> on, off;
        for (int pitch : chord)
        {
            on.push_back ({ juce::MidiMessage::noteOn (1, pitch, (juce::uint8) 90), 0 });
            // 3999 is the last sample of a 4,000-sample block, so the chord is released one sample
            // before the next is struck.
            off.push_back ({ juce::MidiMessage::noteOff (1, pitch), 3999 });
        }
        // One block with the note-ons, 22 without events and one with the note-offs: 24 * 4,000 =
        // 96,000 samples, one bar.
        harness.run (4000, on);
        for (int block = 1; block < 23; ++block)
            harness.run (4000);
        harness.run (4000, off);
    }
    processor.getPlayer().toggleRecording();
    ASSERT_TRUE (processor.getPlayer().getRecorder().hasTake());

    ASSERT_EQ (processor.takeToProgression(), AnalysisProblem::none);
    const auto events = processor.getDocument().getEventsSnapshot();
    ASSERT_EQ (events.size(), played.size());
    for (size_t i = 0; i < events.size(); ++i)
    {
        // Three of the basses are played an octave higher than in the file, but the pitch class
        // stays the same: 57 % 12 = 9, just as 45 % 12.
        EXPECT_EQ (events[i].spec.root, kExpected[i].root) << i;
        EXPECT_EQ (events[i].spec.quality, kExpected[i].quality) << i;
    }
}
