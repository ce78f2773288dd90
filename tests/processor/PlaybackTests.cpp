/*
 * Runs the processor block by block and checks the MIDI it emits, along with the player state it
 * reports, during free playback, slot jumps, host sync, held chords and auditions. Expected notes
 * are mostly computed from the processor's own schedule or event snapshots, with beats turned into
 * samples at the test's tempo, so the phrase itself is not written into the tests. Emitted sample
 * positions count on across runs of one harness, which lets a test compare blocks with each other.
 * Where a test tracks sounding notes, it has to feed the runs to the tracker in the order they
 * were made.
 */
#include "NoteStreamCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

using namespace Korvu;
using KorvuTest::EmittedNote;
using KorvuTest::FakePlayHead;
using KorvuTest::ProcessorHarness;

namespace
{
// The sample counts written out in the tests depend on this rate: at 120 bpm a beat is 24,000
// samples and a 4-beat bar 96,000.
constexpr double kRate = 48000.0;

// At 120 bpm this is 120 / 60 / 48,000 = 1/24,000 beat. Multiplying samples by it gives beats,
// dividing beats by it gives samples.
double beatsPerSample (double bpm) { return bpm / 60.0 / kRate; }

// Keeps the emitted order, so tests can compare the result with a chord's notes index by index.
std::vector<EmittedNote> onlyOns (const std::vector<EmittedNote>& notes)
{
    std::vector<EmittedNote> ons;
    std::copy_if (notes.begin(), notes.end(), std::back_inserter (ons), [] (const EmittedNote& n) { return n.isOn; });
    return ons;
}

using Key = std::tuple<juce::int64, int, bool>;

// Channel and velocity are left out, so two stems striking one pitch on the same sample give equal
// keys. The tests therefore collect keys in multisets, where both still count.
Key keyOf (const EmittedNote& n) { return { n.sample, n.pitch, n.isOn }; }

//==============================================================================
TEST (Playback, ScheduledNotesLandOnTheirExactSamples)
{
    ProcessorHarness harness (kRate);
    auto& processor = harness.processor;
    processor.getDocument().setSetting (SettingId::bpm, 120.0);
    processor.getPlayer().setPlaying (true);

    // One pass of the 8-bar phrase: 32 beats at 120 bpm, in blocks of 1/64 beat.
    const auto emitted = harness.runSeconds (16.0, 375);

    std::multiset<Key> expectedOns, emittedOns, expectedOffs, emittedOffs;
    for (const auto& e : processor.getDocument().getScheduledEventsSnapshot())
    {
        // An event rarely has to fall on a whole sample, so it is rounded to the nearest: beat 1.5
        // becomes 36,000, beat 0.33333 becomes 8,000.
        const auto sample = (juce::int64) std::llround (e.beat * 24000.0);
        (e.isNoteOn ? expectedOns : expectedOffs).insert ({ sample, e.pitch, e.isNoteOn });
    }
    for (const auto& n : emitted)
        (n.isOn ? emittedOns : emittedOffs).insert (keyOf (n));

    EXPECT_EQ (emittedOns, expectedOns);
    // A pitch that another note still holds gets no note-off of its own, so
    // every note-off lands on a scheduled one, and no note is cut or left on.
    for (const auto& off : emittedOffs)
        EXPECT_GT (expectedOffs.count (off), 0u) << "note-off of pitch " << std::get<1> (off) << " at sample " << std::get<0> (off);
    // The expected times here are not rounded while the emitted ones are whole samples, so they
    // may differ by up to half a sample. The 32 beats and 16 seconds describe the same span: 32 *
    // 24,000 = 16 * 48,000 samples.
    const auto report = KorvuTest::checkNoteStream (emitted, KorvuTest::expectedNotesOf (processor, 24000.0, 32.0), 0.5, 16.0 * kRate);
    EXPECT_TRUE (report.clean()) << report.summary();
}

TEST (Playback, ANoteOffComesBeforeANoteOnAtTheSameSample)
{
    ProcessorHarness harness (kRate);
    // Strummed chords end a pitch on the very sample where the next chord strikes it again.
    harness.processor.getDocument().setSetting (SettingId::playStyle, PlayStyle::GuitarStrum);
    harness.processor.getPlayer().setPlaying (true);
    const auto emitted = harness.runSeconds (30.0, 480);

    // Each vector holds the on and off events of one pitch on one sample in the order they were
    // emitted, which is what the loop below judges.
    std::map<std::pair<juce::int64, int>, std::vector<bool>> bySamplePitch;
    for (const auto& n : emitted)
        bySamplePitch[{ n.sample, n.pitch }].push_back (n.isOn);

    // Counts the samples where a pitch both ends and starts. Without one the order check would
    // pass without having compared anything.
    int restarts = 0;
    for (const auto& [key, order] : bySamplePitch)
    {
        // Off then on passes; on then off fails, because a receiver would end the note that has
        // just begun.
        bool seenOn = false;
        for (bool isOn : order)
        {
            if (isOn)
                seenOn = true;
            else
                EXPECT_FALSE (seenOn) << "note-off after a note-on: pitch " << key.second << " at sample " << key.first;
        }
        const bool hasOff = std::find (order.begin(), order.end(), false) != order.end();
        restarts += seenOn && hasOff ? 1 : 0;
    }
    EXPECT_GT (restarts, 0) << "the fixture should restart some pitch on the same sample";
}

TEST (Playback, TheLoopSilencesEverythingAtThePhraseEndAndStartsAgain)
{
    ProcessorHarness harness (kRate);
    auto& processor = harness.processor;
    processor.getDocument().setSetting (SettingId::bpm, 120.0);
    processor.getDocument().setSetting (SettingId::lengthBars, 1);  // 4 beats = 96,000 samples
    processor.getPlayer().setPlaying (true);

    // Every note of the loop ends before it restarts, so nothing is cut off.
    const auto emitted = harness.runSeconds (3.0, 375);
    // 4 beats * 24,000 samples. The 3-second run is 144,000 samples, so it covers one and a half
    // passes.
    const juce::int64 phraseEnd = 96000;

    std::array<bool, 128> sounding {};
    bool restarted = false;
    for (const auto& n : emitted)
    {
        // Looks at the first note-on of the second pass before that note is entered in the array.
        // Note-offs emitted ahead of it on the same sample have already cleared their pitches by
        // then.
        if (n.sample >= phraseEnd && n.isOn && ! restarted)
        {
            restarted = true;
            for (size_t pitch = 0; pitch < sounding.size(); ++pitch)
                EXPECT_FALSE (sounding[pitch]) << "pitch " << pitch << " still sounds when the loop restarts";
        }
        EXPECT_FALSE (n.isOn && n.sample >= phraseEnd - 480 && n.sample < phraseEnd) << "no note starts in the last 0.02 beat";
        // Updated last, so the checks above see the state just before this event.
        sounding[(size_t) n.pitch] = n.isOn;
    }
    EXPECT_TRUE (restarted);
    EXPECT_TRUE (processor.getPlayer().isPlaying());
}

TEST (Playback, WithoutLoopingPlaybackStopsAtTheEndAndRewinds)
{
    ProcessorHarness harness (kRate);
    auto& processor = harness.processor;
    processor.getDocument().setSetting (SettingId::bpm, 120.0);
    processor.getDocument().setSetting (SettingId::lengthBars, 1);
    // With looping off the 2-second phrase ends inside the 3-second run, and the last second must
    // add no note-on.
    processor.getPlayer().setLooping (false);
    processor.getPlayer().setPlaying (true);

    const auto emitted = harness.runSeconds (3.0, 500);
    EXPECT_FALSE (processor.getPlayer().isPlaying());
    EXPECT_DOUBLE_EQ (processor.getPlayer().getDisplayBeat(), 0.0);

    KorvuTest::SoundingNotes sounding;
    sounding.apply (emitted);
    // Stopping must also release what still sounded at the end, so the tracker has to come out
    // empty.
    EXPECT_EQ (sounding.count(), 0);
    for (const auto& n : emitted)
        EXPECT_FALSE (n.isOn && n.sample >= 96000) << "no note after the end";
}

//==============================================================================
TEST (Jumps, TriggeringASlotWhilePlayingJumpsAtTheNextBeat)
{
    ProcessorHarness harness (kRate);
    auto& processor = harness.processor;
    processor.getDocument().setSetting (SettingId::bpm, 120.0);
    processor.getPlayer().setPlaying (true);

    // 2.8 beats at 120 bpm is 67,200 samples.
    harness.runSeconds (67072.0 / kRate, 512);
    // 131 blocks of 512 make 67,072 samples; these 128 bring the total to 67,200, which is 2.8 *
    // 24,000.
    harness.run (128);
    ASSERT_NEAR (processor.getPlayer().getDisplayBeat(), 2.8, 1e-9);

    const auto events = processor.getDocument().getEventsSnapshot();
    ASSERT_GT (events.size(), 3u);
    // While playing, this only queues the slot. The jump is made in the run below, when the
    // playhead reaches beat 3.
    processor.getPlayer().triggerPlayFromSlot (3);
    EXPECT_EQ (processor.getPlayer().getPendingSlot(), 3);

    // Taken before the run, so it is the absolute position of the run's first sample, beat 2.8.
    const juce::int64 blockStart = harness.clock;
    const auto emitted = harness.run (12000);  // half a beat
    const double bps = beatsPerSample (120.0);
    const double target = events[3].startBeat;

    std::multiset<Key> expectedOns, emittedOns;
    for (const auto& e : processor.getDocument().getScheduledEventsSnapshot())
    {
        if (! e.isNoteOn)
            continue;
        // Up to beat 3 the old position plays on. A note at beat 2.9 is expected 0.1 beat, or
        // 2,400 samples, into the run.
        if (e.beat >= 2.8 && e.beat < 3.0)
            expectedOns.insert ({ blockStart + std::llround ((e.beat - 2.8) / bps), e.pitch, true });
        // From beat 3 on, the slot's notes play. The jump comes 0.2 beat into the run, so a note
        // right at the slot's start is expected at sample 4,800, and 0.3 beat of the slot fits
        // into the remaining 7,200 samples.
        if (e.beat >= target && e.beat < target + 0.3)
            expectedOns.insert ({ blockStart + std::llround ((e.beat - target + 0.2) / bps), e.pitch, true });
    }
    for (const auto& n : onlyOns (emitted))
        emittedOns.insert (keyOf (n));
    EXPECT_EQ (emittedOns, expectedOns);

    // Everything sounding stops on the beat, before the slot's notes.
    std::array<bool, 128> soundingAtBeat {};
    // First the state just before the beat, then the note-offs on the beat itself. Note-ons on
    // that sample belong to the new slot and are left out.
    for (const auto& n : emitted)
        if (n.sample < blockStart + 4800)
            soundingAtBeat[(size_t) n.pitch] = n.isOn;
    for (const auto& n : emitted)
        if (n.sample == blockStart + 4800 && ! n.isOn)
            soundingAtBeat[(size_t) n.pitch] = false;
    for (bool s : soundingAtBeat)
        EXPECT_FALSE (s);

    EXPECT_NEAR (processor.getPlayer().getDisplayBeat(), target + 0.3, 1e-9);
    EXPECT_EQ (processor.getPlayer().getPendingSlot(), -1);
}

TEST (Jumps, TriggeringASlotWhileStoppedStartsThere)
{
    ProcessorHarness harness (kRate);
    auto& processor = harness.processor;
    const auto events = processor.getDocument().getEventsSnapshot();
    // When stopped there is no beat to wait for: the player starts and moves to the slot within
    // the call, before a block has run.
    processor.getPlayer().triggerPlayFromSlot (2);
    EXPECT_TRUE (processor.getPlayer().isPlaying());
    EXPECT_DOUBLE_EQ (processor.getPlayer().getDisplayBeat(), events[2].startBeat);

    processor.getPlayer().triggerPlayFromSlot (99);  // not a slot: nothing happens
    EXPECT_DOUBLE_EQ (processor.getPlayer().getDisplayBeat(), events[2].startBeat);

    // The highlighted slot is read after a block has been processed from the slot's start.
    harness.run (256);
    EXPECT_EQ (processor.getPlayer().getHighlightedSlot(), 2);
}

//==============================================================================
TEST (HostSync, FollowsTheHostPositionModuloThePhrase)
{
    ProcessorHarness harness (kRate);
    FakePlayHead host;
    harness.processor.setPlayHead (&host);

    // The phrase is 32 beats long, so host beat 37.5 is phrase beat 5.5. The block then moves the
    // display on by 480 / 24,000 = 0.02 beat, to 5.52.
    host.setPlaying (37.5, 120.0);
    harness.run (480);
    EXPECT_TRUE (harness.processor.getPlayer().isPlaying());
    EXPECT_NEAR (harness.processor.getPlayer().getDisplayBeat(), 5.5 + 480 * beatsPerSample (120.0), 1e-9);
    harness.processor.followHostChanges();  // the message thread's timer
    EXPECT_DOUBLE_EQ (harness.processor.getDocument().settings().getBpm(), 120.0);

    // A negative position wraps to the end of the phrase: -1 + 32 = 31. A plain remainder would
    // stay negative.
    host.setPlaying (-1.0, 120.0);  // pre-roll
    harness.run (480);
    EXPECT_NEAR (harness.processor.getPlayer().getDisplayBeat(), 31.0 + 480 * beatsPerSample (120.0), 1e-9);
}

TEST (HostSync, TakesOnlyTemposFromTwentyTo999)
{
    ProcessorHarness harness (kRate);
    FakePlayHead host;
    harness.processor.setPlayHead (&host);

    // One processor takes these in turn, so the order matters. The two refused tempos come first
    // and must leave the initial 92 in place; both limits, 20 and 999, are accepted.
    for (auto [hostTempo, expected] : { std::pair { 10.0, 92.0 }, { 1200.0, 92.0 }, { 20.0, 20.0 }, { 999.0, 999.0 }, { 140.0, 140.0 } })
    {
        host.setStopped (hostTempo);
        harness.run (64);
        harness.processor.followHostChanges();
        EXPECT_DOUBLE_EQ (harness.processor.getDocument().settings().getBpm(), expected) << hostTempo;
    }
}

TEST (HostSync, HostStopEndsOnlyAHostStartedPlayback)
{
    ProcessorHarness harness (kRate);
    FakePlayHead host;
    auto& processor = harness.processor;
    processor.setPlayHead (&host);

    host.setStopped (92.0);
    processor.getPlayer().setPlaying (true);
    harness.run (512);
    EXPECT_TRUE (processor.getPlayer().isPlaying()) << "the user started it; a stopped host leaves it alone";
    // Ends the user's playback, so that the next one is started by the host and may be ended by
    // it.
    processor.getPlayer().setPlaying (false);

    KorvuTest::SoundingNotes sounding;
    double ppq = 0.0;
    // The position advances by exactly one block each time, so the host appears to play on without
    // a jump. 90 blocks of 512 are 0.96 seconds, about 1.47 beats at 92 bpm.
    for (int i = 0; i < 90; ++i, ppq += 512 * beatsPerSample (92.0))
    {
        host.setPlaying (ppq, 92.0);
        sounding.apply (harness.run (512));
    }
    EXPECT_TRUE (processor.getPlayer().isPlaying());
    EXPECT_GT (sounding.count(), 0);

    host.setStopped (92.0);
    // A single block after the host's stop has to both end playback and send the note-offs.
    sounding.apply (harness.run (512));
    EXPECT_FALSE (processor.getPlayer().isPlaying());
    EXPECT_EQ (sounding.count(), 0);
}

TEST (HostSync, TurningSyncOffStopsAHostDrivenPlayback)
{
    ProcessorHarness harness (kRate);
    FakePlayHead host;
    auto& processor = harness.processor;
    processor.setPlayHead (&host);
    double ppq = 0.0;
    for (int i = 0; i < 50; ++i, ppq += 512 * beatsPerSample (92.0))
    {
        host.setPlaying (ppq, 92.0);
        harness.run (512);
    }

    // Playback ends with the setting change itself, which is why the state is checked before
    // another block runs.
    processor.getDocument().setSetting (SettingId::hostSync, false);
    EXPECT_FALSE (processor.getPlayer().isPlaying());
    EXPECT_EQ (processor.getPlayer().getHighlightedSlot(), -1);

    KorvuTest::SoundingNotes sounding;
    sounding.apply (harness.run (512));
    EXPECT_EQ (sounding.count(), 0);
    // The fake host still reports that it is playing, yet playback must not start again.
    harness.run (512);
    EXPECT_FALSE (processor.getPlayer().isPlaying()) << "with sync off the host transport is ignored";
}

TEST (HostSync, DerivesThePositionFromSamplesWhenTheHostGivesNoPpq)
{
    ProcessorHarness harness (kRate);
    FakePlayHead host;
    harness.processor.setPlayHead (&host);

    // The PPQ position is left unset, so the beat has to come from time and tempo: 144,000 samples
    // are 3 seconds, at 2 beats a second.
    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (true);
    info.setBpm (120.0);
    info.setTimeInSamples (48000 * 3);  // 3 s at 120 bpm = beat 6
    host.position = info;
    harness.run (480);
    EXPECT_TRUE (harness.processor.getPlayer().isPlaying());
    EXPECT_NEAR (harness.processor.getPlayer().getDisplayBeat(), 6.0 + 480 * beatsPerSample (120.0), 1e-9);
}

TEST (HostSync, BlocksWithoutAPositionContinueOnTheOwnClock)
{
    ProcessorHarness harness (kRate);
    FakePlayHead host;
    harness.processor.setPlayHead (&host);
    host.setPlaying (8.0, 120.0);
    harness.run (480);

    // The first block took its position from the host. The next two add 0.02 beat each on their
    // own, so the display ends at 8.06.
    host.position = {};
    harness.run (480);
    harness.run (480);
    EXPECT_TRUE (harness.processor.getPlayer().isPlaying());
    EXPECT_NEAR (harness.processor.getPlayer().getDisplayBeat(), 8.0 + 3 * 480 * beatsPerSample (120.0), 1e-9);
}

TEST (HostSync, AHostJumpBackSilencesWhatWasSounding)
{
    ProcessorHarness harness (kRate);
    FakePlayHead host;
    auto& processor = harness.processor;
    processor.setPlayHead (&host);
    // Sustained chords are still sounding when the host jumps; otherwise there would be nothing to
    // silence.
    processor.getDocument().setSetting (SettingId::playStyle, PlayStyle::Sustained);

    double ppq = 0.0;
    const double blockBeats = 512 * beatsPerSample (92.0);
    KorvuTest::SoundingNotes sounding;
    // 60 blocks of 512 are 0.64 seconds, about 0.98 beat at 92 bpm, so the move to 0.25 below is a
    // jump back.
    for (int i = 0; i < 60; ++i)
    {
        host.setPlaying (ppq, 92.0);
        sounding.apply (harness.run (512));
        ppq += blockBeats;
    }
    ASSERT_GT (sounding.count(), 0);

    // The host loops back to a point where nothing new starts.
    host.setPlaying (0.25, 92.0);
    // 16 samples last about 0.0005 beat, short enough that no scheduled note-on falls into the
    // block. What it emits is the silencing alone.
    const auto jumped = harness.run (16);
    sounding.apply (jumped);
    EXPECT_EQ (sounding.count(), 0) << "the old notes were stopped at the jump";
    for (const auto& n : jumped)
        EXPECT_FALSE (n.isOn);
}

TEST (HostSync, TheStandaloneAppIgnoresTheHostTransport)
{
    // The AudioProcessor constructor reads this static value, so it must be set before the harness
    // is built. It is reset right after, or processors built later would count as standalone too.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    ProcessorHarness harness (kRate);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    FakePlayHead host;
    harness.processor.setPlayHead (&host);
    host.setPlaying (12.0, 150.0);
    harness.run (512);
    EXPECT_FALSE (harness.processor.getPlayer().isPlaying());
    EXPECT_DOUBLE_EQ (harness.processor.getDocument().settings().getBpm(), 92.0);
}

//==============================================================================
TEST (HeldChords, AHeldSlotLoopsItsOwnPerformanceAndATapRingsOn)
{
    ProcessorHarness harness (kRate);
    auto& processor = harness.processor;
    processor.getDocument().setSetting (SettingId::bpm, 120.0);
    // A static sustained performance is auditioned as one held chord instead of a loop, so this
    // test needs the other kind.
    ASSERT_FALSE (processor.getDocument().settings().isStaticSustainedPerformance());

    const auto events = processor.getDocument().getEventsSnapshot();
    const int slot = 1;
    const double start = events[(size_t) slot].startBeat;
    // A very short slot still loops over at least half a beat. A 4-beat slot gives a loop of
    // 96,000 samples.
    const double loopBeats = std::max (events[(size_t) slot].lengthBeats, 0.5);
    const auto loopSamples = (juce::int64) std::llround (loopBeats / beatsPerSample (120.0));

    processor.getPlayer().noteOnChordSlot (slot);
    EXPECT_EQ (processor.getPlayer().getHeldSlot(), slot);
    // 2.2 loops contain two full passes to compare and the start of a third.
    const auto emitted = harness.runSeconds (2.2 * (double) loopSamples / kRate, 256);

    std::set<int> slotPitches;
    for (const auto& e : processor.getDocument().getScheduledEventsSnapshot())
        if (e.isNoteOn && e.beat >= start && e.beat < start + loopBeats)
            slotPitches.insert (e.pitch);

    const auto ons = onlyOns (emitted);
    ASSERT_FALSE (ons.empty());
    for (const auto& n : ons)
        EXPECT_EQ (slotPitches.count (n.pitch), 1u) << "only the held slot's notes play";

    // The second pass repeats the first, one loop later.
    std::multiset<std::pair<juce::int64, int>> firstPass, secondPass;
    // Second-pass notes are moved back by one loop length, so both sets count from their own
    // pass's start.
    for (const auto& n : ons)
    {
        if (n.sample < loopSamples)
            firstPass.insert ({ n.sample, n.pitch });
        else if (n.sample < 2 * loopSamples)
            secondPass.insert ({ n.sample - loopSamples, n.pitch });
    }
    EXPECT_EQ (firstPass, secondPass);

    // A short tap lets the loop ring for 0.85 s, then stops it.
    processor.getPlayer().noteOffChordSlot (true);
    EXPECT_EQ (processor.getPlayer().getHeldSlot(), -1);
    KorvuTest::SoundingNotes sounding;
    sounding.apply (emitted);
    // 0.8 seconds stays inside the 0.85-second tail; the 0.2 added below passes its end, and the
    // held beat then reads -1, meaning no slot loops.
    const auto tail = harness.runSeconds (0.8, 256);
    sounding.apply (tail);
    EXPECT_GE (processor.getPlayer().getHeldSlotBeat(), 0.0) << "still looping during the tap's tail";
    sounding.apply (harness.runSeconds (0.2, 256));
    EXPECT_EQ (sounding.count(), 0);
    EXPECT_DOUBLE_EQ (processor.getPlayer().getHeldSlotBeat(), -1.0);
    EXPECT_TRUE (onlyOns (harness.runSeconds (0.5)).empty());
}

TEST (HeldChords, AStaticChordIsAuditionedWithItsStrumOffsets)
{
    ProcessorHarness harness (kRate);
    auto& processor = harness.processor;
    KorvuTest::useStaticSustainedPerformance (processor);
    processor.getDocument().setSetting (SettingId::bpm, 120.0);
    ASSERT_TRUE (processor.getDocument().settings().isStaticSustainedPerformance());

    const auto chord = processor.getDocument().getEventsSnapshot()[0].notes;
    processor.getPlayer().noteOnChordSlot (0);
    // 4,096 samples are about 0.17 beat, which must be long enough for the whole strum; the size
    // check fails if a note comes later.
    const auto emitted = harness.run (4096);
    const auto ons = onlyOns (emitted);
    ASSERT_EQ (ons.size(), chord.size());
    // Compared by index, so the chord's notes have to be stored in the order they are struck.
    for (size_t i = 0; i < chord.size(); ++i)
    {
        EXPECT_EQ (ons[i].pitch, chord[i].pitch);
        EXPECT_EQ (ons[i].velocity, chord[i].velocity);
        // At 120 bpm a beat is half a second: an offset of 0.05 beat is 1,200 samples.
        EXPECT_EQ (ons[i].sample, std::llround (chord[i].offsetBeats / beatsPerSample (120.0)));
    }

    // Held: it keeps sounding until the key is released.
    KorvuTest::SoundingNotes sounding;
    sounding.apply (emitted);
    sounding.apply (harness.runSeconds (2.0));
    EXPECT_EQ (sounding.count(), (int) chord.size());
    // Passing false asks for no ringing tail: one block later the chord must be silent.
    processor.getPlayer().noteOffChordSlot (false);
    sounding.apply (harness.run (512));
    EXPECT_EQ (sounding.count(), 0);
}

TEST (HeldChords, AShortTapRingsForAboutTwoThirdsOfASecond)
{
    ProcessorHarness harness (kRate);
    auto& processor = harness.processor;
    KorvuTest::useStaticSustainedPerformance (processor);
    processor.getDocument().setSetting (SettingId::octaveShift, 1);

    // The stored notes do not contain the octave shift. It is added when the slot sounds, hence
    // the 12 semitones in the loop.
    const auto chord = processor.getDocument().getEventsSnapshot()[2].notes;
    processor.getPlayer().noteOnChordSlot (2);
    const auto first = harness.run (512);
    const auto ons = onlyOns (first);
    ASSERT_EQ (ons.size(), chord.size());
    for (size_t i = 0; i < chord.size(); ++i)
    {
        EXPECT_EQ (ons[i].pitch, chord[i].pitch + 12);
    }

    processor.getPlayer().noteOffChordSlot (true);
    KorvuTest::SoundingNotes sounding;
    sounding.apply (first);
    // The chord still rings about 0.6 seconds after the release and is silent by about 0.7, a
    // shorter tail than the looping slot's.
    sounding.apply (harness.runSeconds (0.6, 512));
    EXPECT_GT (sounding.count(), 0);
    sounding.apply (harness.runSeconds (0.1, 512));
    EXPECT_EQ (sounding.count(), 0);
}

TEST (HostSync, PlayFromASlotQueuesNothingWhileTheHostDrives)
{
    ProcessorHarness harness (kRate);
    FakePlayHead host;
    harness.processor.setPlayHead (&host);
    host.setPlaying (4.0, 120.0);
    // One block has to run first, so that the host is already driving playback when the slot is
    // triggered.
    harness.run (512);

    harness.processor.getPlayer().triggerPlayFromSlot (3);
    EXPECT_EQ (harness.processor.getPlayer().getPendingSlot(), -1) << "a queued card would pulse forever";
}

TEST (Audition, AnEditedChordSoundsInTheOctaveThePhrasePlaysIt)
{
    for (int octave : { -2, 1, 2 })
    {
        ProcessorHarness harness (kRate);
        auto& processor = harness.processor;
        processor.getDocument().setSetting (SettingId::octaveShift, octave);
        // The reroll itself starts the audition; the test makes no play call and just runs the
        // processor to hear it.
        processor.getDocument().rerollChordSlot (1);

        std::multiset<int> expected;
        const auto events = processor.getDocument().getEventsSnapshot();
        for (const auto& note : events[1].notes)
        {
            // After the shift, pitches outside 24 to 108 are moved back by whole octaves. Two
            // octaves down, 40 becomes 16 and then 28; two octaves up, 90 becomes 114 and then
            // 102.
            int pitch = note.pitch + 12 * octave;
            while (pitch < 24)
                pitch += 12;
            while (pitch > 108)
                pitch -= 12;
            // Folding can bring two notes together: two octaves down, 36 and 48 both end at 24.
            // The multiset keeps both, so two note-ons are expected.
            expected.insert (pitch);
        }
        std::multiset<int> heard;
        for (const auto& n : onlyOns (harness.runSeconds (0.5)))
            heard.insert (n.pitch);
        EXPECT_EQ (heard, expected) << "octave " << octave;
    }
}
} // namespace
