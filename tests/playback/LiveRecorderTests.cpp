/*
 * Drives the recorder block by block with hand-picked sample offsets and checks the take it
 * produces. At 480 samples per beat and 480 samples per block, each block lasts exactly one beat,
 * so offsets read directly as beat fractions. Each block is begun, filled with notes and then
 * closed by advancing the clock, under the same mutex the recorder was given.
 */
#include "playback/LiveRecorder.h"

#include <gtest/gtest.h>

using namespace Korvu;

namespace
{
constexpr double kSamplesPerBeat = 480.0;
constexpr double kSampleRate = 48000.0;
constexpr int kBlock = 480;

/** Plays one block into the recorder as the audio thread does, with the lock held. */
template <typename Play>
void playBlock (TimedMutex& lock, LiveRecorder& recorder, Play&& play)
{
    const std::lock_guard<TimedMutex> guard (lock);
    auto block = recorder.beginBlockLocked (kBlock, kSamplesPerBeat);
    play (block);
    // The clock moves after the notes, so offsets inside a block count from the recorded length
    // before it.
    recorder.advanceClockLocked (block, kSampleRate);
}

TEST (LiveRecorder, AnArmedTakeStartsAtItsFirstNoteAndTimesEverythingFromThere)
{
    TimedMutex lock;
    LiveRecorder recorder (lock);
    recorder.toggle ([] { return false; });
    ASSERT_EQ (recorder.getState(), LiveRecorder::kArmed);

    playBlock (lock, recorder, [&] (LiveRecorder::Block& block)
    {
        recorder.recordNoteOnLocked (block, 60, 100, 240, StemType::Chords);  // half a block in: the take's beat 0
    });
    EXPECT_EQ (recorder.getState(), LiveRecorder::kActive);
    EXPECT_DOUBLE_EQ (recorder.getRecordedBeats(), 0.5) << "only the samples after the first note count";

    playBlock (lock, recorder, [&] (LiveRecorder::Block& block)
    {
        // Half a beat is already recorded, so offset 120 lands at 0.5 + 0.25 = 0.75 and the
        // note-off at 240 lands at 0.5 + 0.5 = 1.0.
        recorder.recordNoteOnLocked (block, 64, 90, 120, StemType::Bass);
        recorder.recordNoteOffLocked (block, 60, 240);
    });
    recorder.toggle ([] { return false; });  // finishes: the open note ends with the take

    EXPECT_EQ (recorder.getState(), LiveRecorder::kIdle);
    ASSERT_TRUE (recorder.hasTake());
    const auto take = recorder.getTakeNotesSnapshot();
    ASSERT_EQ (take.size(), 2u);
    EXPECT_EQ (take[0].pitch, 60);
    EXPECT_DOUBLE_EQ (take[0].startBeat, 0.0);
    EXPECT_DOUBLE_EQ (take[0].lengthBeats, 1.0);
    EXPECT_EQ (take[1].pitch, 64);
    EXPECT_EQ (take[1].stem, StemType::Bass);
    EXPECT_DOUBLE_EQ (take[1].startBeat, 0.75);
    // Pitch 64 got no note-off, so it is cut at the take's end: 1.5 - 0.75 = 0.75.
    EXPECT_DOUBLE_EQ (take[1].lengthBeats, 0.75);
    EXPECT_DOUBLE_EQ (recorder.getRecordedBeats(), 1.5);
    EXPECT_EQ (recorder.getTakeBars(), 1);
}

} // namespace
