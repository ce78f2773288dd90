/*
 * Plays the processor through simulated hosts and its own transport, collects the emitted notes
 * and compares them with the notes the document's performance calls for. The host tests feed a
 * fake play head with rounded, jittery or skipping positions before each block; the others use the
 * internal clock and look at channels and shared pitches. The last test changes the host tempo
 * under sounding notes. Each test runs one more block after stopping, because the note-offs a stop
 * causes arrive there.
 */
#include "NoteStreamCheck.h"

#include <gtest/gtest.h>

#include <random>

using namespace Korvu;
using KorvuTest::FakePlayHead;
using KorvuTest::ProcessorHarness;

namespace
{
constexpr double kRate = 48000.0;

// For example, 60 * 48000 / 120 = 24000 samples per beat at 120 bpm, and 32000 at 90 bpm.
double samplesPerBeatAt (double bpm) { return 60.0 * kRate / bpm; }

//==============================================================================
/** How a host reports its clock in one scenario. */
struct HostClockCase
{
    const char* name;
    double bpm;
    int ticksPerBeat;          // PPQ quantised to 1/ticks of a beat; 0 reports it exactly
    double jitterSamples;      // random error of the reported position, both ways
    std::vector<int> blocks;   // block sizes, used in turn
    // Skipping starts after block 0; with 37, cycles are lost before blocks 37, 74 and so on.
    int skipEvery;             // every so many blocks the host skips cycles (0: never)
    // Counted in blocks of the first size in the list, so 2 with a size of 512 loses 1024 samples.
    int skippedBlocks;
};

std::ostream& operator<< (std::ostream& out, const HostClockCase& c) { return out << c.name; }

class NotesUnderHostClocks : public testing::TestWithParam<HostClockCase>
{
};

// Runs one scenario against a model of the host. The true time is harness.clock; the host reports
// it with random error added first and rounding to ticks applied after, and the resulting notes
// must still match the schedule within the tolerance.
TEST_P (NotesUnderHostClocks, EveryNoteStartsOnTimeAndSoundsItsWholeLength)
{
    const auto& scenario = GetParam();
    ProcessorHarness harness (kRate);
    auto& processor = harness.processor;
    FakePlayHead host;
    processor.setPlayHead (&host);

    const double spb = samplesPerBeatAt (scenario.bpm);
    // The fixed seed makes a failing scenario repeatable.
    std::mt19937 random (20261216u);
    std::uniform_real_distribution<double> jitter (-scenario.jitterSamples, scenario.jitterSamples);

    // More than one pass of the default 8-bar phrase, so the loop wraps.
    const auto totalSamples = (juce::int64) (1.3 * 32.0 * spb);
    std::vector<KorvuTest::EmittedNote> emitted;
    std::vector<KorvuTest::Gap> gaps;
    for (int blockIndex = 0; harness.clock < totalSamples; ++blockIndex)
    {
        if (scenario.skipEvery > 0 && blockIndex > 0 && blockIndex % scenario.skipEvery == 0)
        {
            // An xrun: the host's clock moves on without calling the plug-in.
            const auto skipped = (juce::int64) scenario.skippedBlocks * scenario.blocks.front();
            // The lost stretch is handed to the checker, which has to know that no block could
            // carry notes in that span.
            gaps.push_back ({ (double) harness.clock, (double) (harness.clock + skipped) });
            harness.clock += skipped;
        }

        double ppq = ((double) harness.clock + jitter (random)) / spb;
        if (scenario.ticksPerBeat > 0)
            ppq = std::round (ppq * scenario.ticksPerBeat) / scenario.ticksPerBeat;
        // Jitter can push the position just after the start below zero, so it is clamped.
        host.setPlaying (std::max (ppq, 0.0), scenario.bpm);

        const int blockSize = scenario.blocks[(size_t) blockIndex % scenario.blocks.size()];
        auto notes = harness.run (blockSize);
        emitted.insert (emitted.end(), notes.begin(), notes.end());
    }
    // Taken before the stopping block, so the expected notes cover just the time the host was
    // playing.
    const double stoppedAt = (double) harness.clock;
    host.setStopped (scenario.bpm);
    auto last = harness.run (256);
    emitted.insert (emitted.end(), last.begin(), last.end());

    const double tickSamples = scenario.ticksPerBeat > 0 ? spb / scenario.ticksPerBeat : 0.0;
    // The allowed error adds up what the host itself gets wrong, plus two samples. At 120 bpm with
    // 1920 ticks, a tick is 24000 / 1920 = 12.5 samples, so jitter of 8 gives 8 + 12.5 + 2 = 22.5
    // samples.
    const double tolerance = scenario.jitterSamples + tickSamples + 2.0;
    const auto expected = KorvuTest::expectedNotesOf (processor, spb, stoppedAt / spb);
    const auto report = KorvuTest::checkNoteStream (emitted, expected, tolerance, stoppedAt, gaps);

    // A clean report means little if hardly any notes were expected, so a minimum is required.
    EXPECT_GT (report.expected, 100) << report.summary();
    EXPECT_TRUE (report.clean()) << report.summary();
    EXPECT_EQ (report.leftSounding, 0) << "a stop ends every note; " << report.summary();
}

INSTANTIATE_TEST_SUITE_P (Hosts, NotesUnderHostClocks,
    testing::Values (HostClockCase { "Exact", 120.0, 0, 0.0, { 512 }, 0, 0 },
                     HostClockCase { "Ticks1920Jitter8At120", 120.0, 1920, 8.0, { 256 }, 0, 0 },
                     HostClockCase { "Ticks960Jitter8At90ChangingBlocks", 90.0, 960, 8.0, { 128, 512, 333, 1024 }, 0, 0 },
                     HostClockCase { "Ticks1920At120SkippedCycles", 120.0, 1920, 6.0, { 256 }, 37, 1 },
                     HostClockCase { "Ticks960At90TwoSkippedCycles", 90.0, 960, 6.0, { 512 }, 53, 2 }),
    [] (const testing::TestParamInfo<HostClockCase>& param) { return std::string (param.param.name); });

//==============================================================================
std::vector<KorvuTest::EmittedNote> playOwnClock (ProcessorHarness& harness, double seconds)
{
    // The tempo is fixed here because callers compute their expected notes at 120 bpm; 20 seconds
    // are then 40 beats, enough to wrap the default 32-beat phrase.
    harness.processor.getDocument().setSetting (SettingId::bpm, 120.0);
    harness.processor.getPlayer().setPlaying (true);
    auto emitted = harness.runSeconds (seconds, 512);
    harness.processor.getPlayer().setPlaying (false);
    auto last = harness.run (512);
    emitted.insert (emitted.end(), last.begin(), last.end());
    return emitted;
}

bool stemsShareAPitchAtOnce (const KorvuAudioProcessor& processor)
{
    // One sample per beat makes the start and end times come out in beats, over one pass of the
    // phrase. Two notes overlap if each starts before the other ends, so notes that merely touch
    // do not count.
    const auto notes = KorvuTest::expectedNotesOf (processor, 1.0, 4.0 * processor.getDocument().settings().getLengthBars());
    // Laid out with every stem on channel 1, two overlapping notes of a pitch.
    for (size_t i = 0; i < notes.size(); ++i)
        for (size_t j = i + 1; j < notes.size(); ++j)
            if (notes[i].pitch == notes[j].pitch && notes[i].start < notes[j].end && notes[j].start < notes[i].end)
                return true;
    return false;
}

// MIDI tells notes apart by channel and pitch alone, so a note-off for the shorter of two
// overlapping notes would silence the longer one as well. The assertion makes sure the default
// phrase really contains such a pair.
TEST (MidiOutput, APitchHeldByTwoNotesSoundsUntilTheLastOneEnds)
{
    ProcessorHarness harness (kRate);
    // The default phrase has the topline on a pitch the chords hold.
    ASSERT_TRUE (stemsShareAPitchAtOnce (harness.processor));

    const auto emitted = playOwnClock (harness, 20.0);
    const double stoppedAt = 20.0 * kRate;
    const auto report = KorvuTest::checkNoteStream (
        emitted, KorvuTest::expectedNotesOf (harness.processor, samplesPerBeatAt (120.0), 40.0), 2.0, stoppedAt);
    EXPECT_TRUE (report.clean()) << report.summary();
    EXPECT_EQ (report.leftSounding, 0) << report.summary();
}

TEST (MidiOutput, EachStemGoesOutOnItsOwnChannel)
{
    ProcessorHarness harness (kRate);
    auto& processor = harness.processor;
    processor.getDocument().setStemChannel (StemType::Chords, 1);
    processor.getDocument().setStemChannel (StemType::Bass, 2);
    processor.getDocument().setStemChannel (StemType::Topline, 3);

    const auto emitted = playOwnClock (harness, 20.0);
    const auto report = KorvuTest::checkNoteStream (
        emitted, KorvuTest::expectedNotesOf (processor, samplesPerBeatAt (120.0), 40.0), 2.0, 20.0 * kRate);
    EXPECT_TRUE (report.clean()) << report.summary();

    std::map<int, int> onsPerChannel;
    for (const auto& n : emitted)
        if (n.isOn)
            ++onsPerChannel[n.channel];
    // The size is checked before the loop below, since indexing the map there would add an entry
    // for a missing channel.
    EXPECT_EQ (onsPerChannel.size(), 3u);
    for (int channel : { 1, 2, 3 })
        EXPECT_GT (onsPerChannel[channel], 0) << "channel " << channel;
}

// Sustained chords make it likely that notes are held when the channel changes after one second. A
// note-off sent on channel 5 for a note begun elsewhere would leave the old channel's entry at 1.
TEST (MidiOutput, AChannelChangeWhilePlayingEndsNotesWhereTheyStarted)
{
    ProcessorHarness harness (kRate);
    auto& processor = harness.processor;
    processor.getDocument().setSetting (SettingId::playStyle, PlayStyle::Sustained);
    processor.getDocument().setSetting (SettingId::bpm, 120.0);
    processor.getPlayer().setPlaying (true);

    std::map<std::pair<int, int>, int> sounding;  // channel and pitch
    const auto apply = [&] (const std::vector<KorvuTest::EmittedNote>& notes)
    {
        // The latest event for a channel and pitch wins, so an entry left at 1 is a note that
        // never ended.
        for (const auto& n : notes)
            sounding[{ n.channel, n.pitch }] = n.isOn ? 1 : 0;
    };
    apply (harness.runSeconds (1.0));
    processor.getDocument().setStemChannel (StemType::All, 5);
    apply (harness.runSeconds (4.0));
    processor.getPlayer().setPlaying (false);
    apply (harness.run (512));

    for (const auto& [key, on] : sounding)
        EXPECT_EQ (on, 0) << "channel " << key.first << " pitch " << key.second << " left sounding";
    // Guards against passing because the channel change had no effect.
    EXPECT_TRUE (std::any_of (sounding.begin(), sounding.end(), [] (const auto& s) { return s.first.first == 5; }))
        << "the notes after the change went out on channel 5";
}


// A new host tempo re-renders the performance and swaps it in under sounding
// notes. Strummed notes move by milliseconds, so a swap can fall between a
// note's old and new start: it must neither hang nor be lost.
TEST (HostTempo, ANewTempoNeverLeavesANoteHanging)
{
    double longestScheduled = 0.0;
    {
        KorvuAudioProcessor reference;
        for (const auto& note : reference.getDocument().getPerformedNotesSnapshot())
            longestScheduled = std::max (longestScheduled, note.lengthBeats);
    }

    // At 92 bpm a block of 64 samples lasts about 0.00204 beats, so a step of 0.002 tries the swap
    // at nearly every block boundary in this range.
    for (double swapBeat = 3.52; swapBeat < 3.55; swapBeat += 0.002)
    {
        ProcessorHarness harness (kRate);
        FakePlayHead host;
        harness.processor.setPlayHead (&host);

        double ppq = 0.0, tempo = 92.0;
        std::vector<KorvuTest::EmittedNote> emitted;
        while (ppq < 33.0)
        {
            // The tempo test makes the swap happen once. The host plays one block at the new tempo
            // before the re-render, as the old schedule is still in use until the timer runs; the
            // rest of this pass plays the first block of the new one.
            if (tempo == 92.0 && ppq >= swapBeat)
            {
                tempo = 120.0;
                host.setPlaying (ppq, tempo);
                auto notes = harness.run (64);
                emitted.insert (emitted.end(), notes.begin(), notes.end());
                ppq += 64 * tempo / 60.0 / kRate;
                harness.processor.followHostChanges();  // the timer's re-render lands here
            }
            host.setPlaying (ppq, tempo);
            auto notes = harness.run (64);
            emitted.insert (emitted.end(), notes.begin(), notes.end());
            ppq += 64 * tempo / 60.0 / kRate;
        }
        host.setStopped (tempo);
        auto last = harness.run (64);
        emitted.insert (emitted.end(), last.begin(), last.end());

        // Every sounding stretch is as long as some note of either schedule, at most.
        std::map<std::pair<int, int>, juce::int64> since;
        double longest = 0.0;
        for (const auto& n : emitted)
        {
            const auto key = std::make_pair (n.channel, n.pitch);
            // emplace keeps the first start if a second note-on comes before the note-off, so the
            // whole sounding stretch is measured.
            if (n.isOn)
                since.emplace (key, n.sample);
            else if (const auto it = since.find (key); it != since.end())
            {
                longest = std::max (longest, (double) (n.sample - it->second));
                since.erase (it);
            }
        }
        EXPECT_TRUE (since.empty()) << "swap at beat " << swapBeat;
        // The limit uses 92 bpm, the slower tempo, where a beat lasts longest in samples; half a
        // beat is added as slack.
        EXPECT_LT (longest, (longestScheduled + 0.5) * samplesPerBeatAt (92.0)) << "swap at beat " << swapBeat;
    }
}
} // namespace
