/*
 * Checks the live recorder through the processor: when a take starts, what each note's start and
 * length become, and how a take ends. The tests press record with toggleRecording, feed blocks of
 * MIDI or play the phrase, press again, and then read the take as a snapshot. A press arms an idle
 * recorder, or starts it at once if the phrase is playing; the next press disarms it or ends the
 * take. Positions are in beats, so tests that check exact values first set 120 BPM, where a beat
 * is 24,000 samples. The last test presses from one thread while another processes the first note.
 */
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Korvu;
using KorvuTest::ProcessorHarness;

namespace
{
constexpr double kRate = 48000.0;

TEST (Recording, TheFirstIncomingNoteStartsTheTake)
{
    ProcessorHarness harness (kRate);
    auto& processor = harness.processor;
    processor.getDocument().setSetting (SettingId::bpm, 120.0);  // 24,000 samples per beat

    processor.getPlayer().toggleRecording();
    EXPECT_EQ (processor.getPlayer().getRecorder().getState(), LiveRecorder::kArmed);
    harness.run (512);
    EXPECT_EQ (processor.getPlayer().getRecorder().getRecordedBeats(), 0.0) << "armed: the clock waits";

    harness.run (512, { { juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 256 } });
    EXPECT_EQ (processor.getPlayer().getRecorder().getState(), LiveRecorder::kActive);
    // The note lands on sample 256 of a 512-sample block, so only the 256 samples after it count:
    // 256 / 24,000, about 0.0107 beat.
    EXPECT_DOUBLE_EQ (processor.getPlayer().getRecorder().getRecordedBeats(), 256.0 / 24000.0) << "the clock counts from the note";

    harness.run (4800, { { juce::MidiMessage::noteOff (1, 64), 2400 } });
    processor.getPlayer().toggleRecording();

    const auto take = processor.getPlayer().getRecorder().getTakeNotesSnapshot();
    ASSERT_EQ (take.size(), 1u);
    EXPECT_EQ (take[0].pitch, 64);
    EXPECT_EQ (take[0].velocity, 90);
    EXPECT_EQ (take[0].startBeat, 0.0);
    // The note sounds for the 256 samples left in its first block and 2,400 of the next, 2,656
    // samples or about 0.111 beat.
    EXPECT_DOUBLE_EQ (take[0].lengthBeats, (256.0 + 2400.0) / 24000.0);
    EXPECT_EQ (take[0].stem, StemType::Chords);
    EXPECT_EQ (take[0].slotIndex, 0);
    EXPECT_TRUE (processor.getPlayer().getRecorder().hasTake());
    EXPECT_EQ (processor.getPlayer().getRecorder().getState(), LiveRecorder::kIdle);
}

TEST (Recording, AnAuditionedChordKeepsItsStrum)
{
    ProcessorHarness harness (kRate);
    auto& processor = harness.processor;
    KorvuTest::useStaticSustainedPerformance (processor);
    processor.getDocument().setSetting (SettingId::bpm, 120.0);

    processor.getPlayer().toggleRecording();
    harness.run (512);
    // Copied before the slot is played, as the reference for the pitches and strum offsets
    // expected in the take.
    const auto chord = processor.getDocument().getEventsSnapshot()[1].notes;
    // The slot call only takes effect in the take once blocks run, so a run follows both the press
    // and the release.
    processor.getPlayer().noteOnChordSlot (1);
    harness.run (4096);
    processor.getPlayer().noteOffChordSlot (false);
    harness.run (512);
    processor.getPlayer().toggleRecording();

    const auto take = processor.getPlayer().getRecorder().getTakeNotesSnapshot();
    ASSERT_EQ (take.size(), chord.size());
    for (size_t i = 0; i < chord.size(); ++i)
    {
        EXPECT_EQ (take[i].pitch, chord[i].pitch);
        // The tolerance is one sample at 120 BPM, since a note can only start on a whole sample
        // while the chord's offsets are fractions of a beat.
        EXPECT_NEAR (take[i].startBeat, chord[i].offsetBeats, 1.0 / 24000.0) << "offsets measured from the first note";
    }
    // Pitches below 52 are expected in the bass stem and the others in the chords stem. Only the
    // chord's first note may fall on either side; the second must be a chords note.
    EXPECT_EQ (take[0].stem, chord[0].pitch < 52 ? StemType::Bass : StemType::Chords);
    EXPECT_EQ (take[1].stem, StemType::Chords);
}

TEST (Recording, StartingThePhraseStartsTheTake)
{
    ProcessorHarness harness (kRate);
    auto& processor = harness.processor;
    processor.getPlayer().toggleRecording();
    processor.getPlayer().setPlaying (true);
    harness.runSeconds (2.0);
    processor.getPlayer().toggleRecording();

    const auto take = processor.getPlayer().getRecorder().getTakeNotesSnapshot();
    ASSERT_FALSE (take.empty());
    // The clock starts with the phrase's first note, so that note sits at exactly zero.
    EXPECT_EQ (take.front().startBeat, 0.0);
    // Starts may be equal, as in a chord struck together, but must not go backwards.
    for (size_t i = 1; i < take.size(); ++i)
        EXPECT_LE (take[i - 1].startBeat, take[i].startBeat);
}

TEST (Recording, ToggledWhilePlayingItRecordsAtOnce)
{
    ProcessorHarness harness (kRate);
    harness.processor.getPlayer().setPlaying (true);
    harness.run (512);
    harness.processor.getPlayer().toggleRecording();
    // No block runs between the press and this check, so the press itself must make the recorder
    // active instead of leaving it armed for the next note.
    EXPECT_EQ (harness.processor.getPlayer().getRecorder().getState(), LiveRecorder::kActive);
}

TEST (Recording, ARestruckPitchEndsWhereTheNextBegins)
{
    ProcessorHarness harness (kRate);
    auto& processor = harness.processor;
    processor.getDocument().setSetting (SettingId::bpm, 120.0);
    processor.getPlayer().toggleRecording();
    // Neither pitch gets a note-off. Each second strike has to close the one before it, and the
    // last strike of each pitch stays held until the recording stops.
    harness.run (4800, { { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 80), 0 },
                                   { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 70), 2400 },
                                   { juce::MidiMessage::noteOn (1, 62, (juce::uint8) 70), 3000 },
                                   { juce::MidiMessage::noteOn (1, 62, (juce::uint8) 71), 3000 } });
    harness.run (4800, {});
    processor.getPlayer().toggleRecording();

    const auto take = processor.getPlayer().getRecorder().getTakeNotesSnapshot();
    // Four strikes give four notes; a repeated pitch neither merges with nor replaces the earlier
    // note.
    ASSERT_EQ (take.size(), 4u);
    EXPECT_DOUBLE_EQ (take[0].lengthBeats, 0.1);  // 2,400 samples
    EXPECT_DOUBLE_EQ (take[1].startBeat, 0.1);
    // Both strikes of pitch 62 fall on sample 3,000, which would give a length of zero. The floor
    // of 0.04 beat is 960 samples.
    EXPECT_DOUBLE_EQ (take[2].lengthBeats, 0.04) << "struck twice at once: at least 0.04 beat";
}

TEST (Recording, StoppingEndsHeldNotesAtTheTakeEnd)
{
    ProcessorHarness harness (kRate);
    auto& processor = harness.processor;
    processor.getDocument().setSetting (SettingId::bpm, 120.0);
    processor.getPlayer().toggleRecording();
    harness.run (24000, { { juce::MidiMessage::noteOn (1, 65, (juce::uint8) 100), 0 } });
    harness.run (24000, {});
    processor.getPlayer().toggleRecording();

    auto take = processor.getPlayer().getRecorder().getTakeNotesSnapshot();
    ASSERT_EQ (take.size(), 1u);
    // Two runs of 24,000 samples with the note still held make 48,000 samples, or 2 beats, and the
    // note ends exactly where the take does.
    EXPECT_DOUBLE_EQ (take[0].lengthBeats, 2.0);
    EXPECT_DOUBLE_EQ (processor.getPlayer().getRecorder().getRecordedBeats(), 2.0);
    // Two beats fill only half of a four-beat bar, and the length is rounded up to a whole one.
    EXPECT_EQ (processor.getPlayer().getRecorder().getTakeBars(), 1);

    // A take stopped very early still lasts a quarter beat.
    processor.getPlayer().toggleRecording();
    // 480 samples are only 0.02 beat, so both the held note and the take are stretched to 0.25.
    harness.run (480, { { juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100), 0 } });
    processor.getPlayer().toggleRecording();
    take = processor.getPlayer().getRecorder().getTakeNotesSnapshot();
    // One note, not two: the second recording replaced the first take.
    ASSERT_EQ (take.size(), 1u);
    EXPECT_DOUBLE_EQ (take[0].lengthBeats, 0.25);
    EXPECT_DOUBLE_EQ (processor.getPlayer().getRecorder().getRecordedBeats(), 0.25);
}

TEST (Recording, TakeLengthInWholeBars)
{
    ProcessorHarness harness (kRate);
    auto& processor = harness.processor;
    processor.getDocument().setSetting (SettingId::bpm, 120.0);
    // With nothing recorded the answer is still one bar, so a caller never gets zero.
    EXPECT_EQ (processor.getPlayer().getRecorder().getTakeBars(), 1) << "no take";

    processor.getPlayer().toggleRecording();
    harness.run (1000, { { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0 } });
    // Fills up to 9.2 beats: 220,800 samples less the 1,000 already run leaves 219,800, in blocks
    // of 200.
    harness.runSeconds ((9.2 * 24000.0 - 1000.0) / kRate, 200);
    processor.getPlayer().toggleRecording();
    // The tolerance of 0.01 beat is 240 samples, a little more than one block, which leaves room
    // for rounding the seconds to whole blocks.
    EXPECT_NEAR (processor.getPlayer().getRecorder().getRecordedBeats(), 9.2, 0.01);
    // 9.2 beats are 2.3 bars of four beats, rounded up to 3.
    EXPECT_EQ (processor.getPlayer().getRecorder().getTakeBars(), 3);
}

TEST (Recording, DisarmingAndClearingLeaveNoTake)
{
    ProcessorHarness harness (kRate);
    auto& processor = harness.processor;
    processor.getPlayer().toggleRecording();
    // The second press comes before a block has run, so it only disarms.
    processor.getPlayer().toggleRecording();
    EXPECT_EQ (processor.getPlayer().getRecorder().getState(), LiveRecorder::kIdle);
    EXPECT_FALSE (processor.getPlayer().getRecorder().hasTake());

    processor.getPlayer().toggleRecording();
    harness.run (512, { { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0 } });
    processor.getPlayer().toggleRecording();
    ASSERT_TRUE (processor.getPlayer().getRecorder().hasTake());
    // Called after the take has been stopped; the flag and the note list must both be emptied.
    processor.getPlayer().getRecorder().clear();
    EXPECT_FALSE (processor.getPlayer().getRecorder().hasTake());
    EXPECT_TRUE (processor.getPlayer().getRecorder().getTakeNotesSnapshot().empty());

    // Arming again and disarming before a note keeps no take either.
    processor.getPlayer().toggleRecording();
    harness.run (512);
    processor.getPlayer().toggleRecording();
    EXPECT_FALSE (processor.getPlayer().getRecorder().hasTake());
    // The length must be zero as well, with nothing left over from the take cleared above.
    EXPECT_EQ (processor.getPlayer().getRecorder().getRecordedBeats(), 0.0);
}

TEST (Recording, AFullTakeStopsAndSaysSoInsteadOfDroppingNotes)
{
    ProcessorHarness harness (kRate);
    auto& processor = harness.processor;
    processor.getPlayer().toggleRecording();

    // Two hundred short notes a block, until the take's room runs out.
    int played = 0;
    // The block limit ends the loop after 80,000 notes if the recorder never reports that it is
    // full.
    for (int block = 0; block < 400 && processor.getPlayer().getRecorder().getState() != LiveRecorder::kFull; ++block)
    {
        std::vector<std::pair<juce::MidiMessage, int>> input;
        for (int i = 0; i < 200; ++i, ++played)
        {
            // Each note starts on an even sample and ends on the next one, so the last note-off
            // falls on sample 399 of 512. The 40 pitches, 52 to 91, are each released before they
            // come round again.
            input.push_back ({ juce::MidiMessage::noteOn (1, 52 + i % 40, (juce::uint8) 80), 2 * i });
            input.push_back ({ juce::MidiMessage::noteOff (1, 52 + i % 40), 2 * i + 1 });
        }
        harness.run (512, input);
    }
    ASSERT_EQ (processor.getPlayer().getRecorder().getState(), LiveRecorder::kFull);
    // More notes were sent than a take can hold, so the recorder filled up through its note limit.
    EXPECT_GT (played, (int) LiveRecorder::kMaxNotes);

    // The clock stopped with the take; the user's press keeps what it holds.
    const double beats = processor.getPlayer().getRecorder().getRecordedBeats();
    harness.run (4800);
    EXPECT_EQ (processor.getPlayer().getRecorder().getRecordedBeats(), beats);
    // From the full state one press goes to idle and keeps the notes; it does not arm a new take.
    processor.getPlayer().toggleRecording();
    EXPECT_EQ (processor.getPlayer().getRecorder().getState(), LiveRecorder::kIdle);
    // The take holds exactly the limit: notes beyond it are left out and the earlier ones stay.
    EXPECT_EQ (processor.getPlayer().getRecorder().getTakeNotesSnapshot().size(), LiveRecorder::kMaxNotes);
}

// The button decides on what the recorder is doing when it acts: pressed as
// the first note arrives, it either disarms before the note or keeps the take
// the note started, never a hidden half take.
TEST (Recording, AButtonPressAsTheFirstNoteArrivesNeverLeavesAHiddenTake)
{
    const auto firstNote = [] (ProcessorHarness& harness)
    {
        harness.run (512, { { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0 },
                                      { juce::MidiMessage::noteOff (1, 60), 64 } });
    };

    // The presses sweep from before the block to well after it, timed against
    // how long a block takes here (a sanitizer or a busy machine slows it).
    using Clock = std::chrono::steady_clock;
    // Timed once on a separate harness, so the trials below all start with a fresh recorder.
    Clock::duration blockTime {};
    {
        ProcessorHarness harness (kRate, 512);
        harness.processor.getPlayer().toggleRecording();
        const auto start = Clock::now();
        firstNote (harness);
        blockTime = Clock::now() - start;
    }

    int kept = 0, disarmed = 0;
    constexpr int kTrials = 3000;
    for (int trial = 0; trial < kTrials; ++trial)
    {
        ProcessorHarness harness (kRate, 512);
        auto& processor = harness.processor;
        processor.getPlayer().toggleRecording();

        // Two flags line the threads up: ready shows that the audio thread is already spinning,
        // and go releases it. Without them the thread's start-up time would swamp the short delay
        // being swept.
        std::atomic<bool> ready { false }, go { false };
        std::thread audio ([&]
        {
            ready.store (true);
            while (! go.load()) {}
            firstNote (harness);
        });
        while (! ready.load()) {}
        // The delay runs from zero to just under one and a half block times, in 100 steps repeated
        // 30 times. Trial 50, for example, waits 150 / 200, or 0.75 of a block.
        const auto pressAt = Clock::now() + blockTime * 3 * (trial % 100) / 200;
        go.store (true);
        // Spins instead of sleeping, because a sleep can overshoot by more than a whole block.
        while (Clock::now() < pressAt) {}
        processor.getPlayer().toggleRecording();
        // Joined before anything is checked: the block must be finished before the take is read,
        // and an ASSERT that returns early must not destroy a running thread.
        audio.join();

        // Idle in either order: the press disarms and the note then finds nothing armed, or the
        // note starts a take and the press ends it.
        EXPECT_EQ (processor.getPlayer().getRecorder().getState(), LiveRecorder::kIdle);
        const auto take = processor.getPlayer().getRecorder().getTakeNotesSnapshot();
        // The flag and the stored notes must agree; notes without the flag would be the hidden
        // take.
        ASSERT_EQ (processor.getPlayer().getRecorder().hasTake(), ! take.empty()) << "trial " << trial;
        (processor.getPlayer().getRecorder().hasTake() ? kept : disarmed)++;
    }
    // Both orders happen, or the test did not reach the moment it is about.
    EXPECT_GT (kept, 0) << disarmed << " presses all came before the note";
    EXPECT_GT (disarmed, 0) << kept << " presses all came after the note";
}
} // namespace
