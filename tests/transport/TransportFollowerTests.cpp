// Following the host's transport: what the play head says, and what each
// block does with it (play, stop, tempo, relocations).

#include "transport/TransportFollower.h"

#include <gtest/gtest.h>

using namespace Korvu;

namespace
{
constexpr double kRate = 48000.0;

// 60 / bpm is the length of a beat in seconds: 120 bpm gives 0.5 s, or 24000 samples at kRate.
double samplesPerBeatAt (double bpm) { return 60.0 * kRate / bpm; }

//==============================================================================
struct FollowCase
{
    const char* what;
    // Positive when the host is ahead of the expected position, negative when it is behind.
    double driftSamples;  // the host's position against where the last block ended
    HostClockFollower::Step step;
};

class HostClockFollowing : public testing::TestWithParam<FollowCase>
{
};

// The first call fixes where the next block is expected; the second arrives with the drift added,
// and its step shows how that drift was classed.
TEST_P (HostClockFollowing, TellsJitterAndSkippedCyclesFromRelocations)
{
    // 120 bpm at 48 kHz, 512-sample blocks: the tolerance is 3 ms (144 samples),
    // the skip limit 4096 samples.
    const double spb = samplesPerBeatAt (120.0);
    HostClockFollower follower;
    // A fresh follower has no expected position, so beat 10.0 is a start and not a jump.
    EXPECT_EQ (follower.follow (10.0, 512, spb, kRate).step, HostClockFollower::Step::start);

    const double expected = 10.0 + 512.0 / spb;
    // The drift is converted from samples to beats: 512 samples are 512 / 24000, about 0.0213
    // beats.
    const double hostBeat = expected + GetParam().driftSamples / spb;
    const auto block = follower.follow (hostBeat, 512, spb, kRate);
    EXPECT_EQ (block.step, GetParam().step) << GetParam().what;
    EXPECT_DOUBLE_EQ (block.origin, hostBeat);
    EXPECT_DOUBLE_EQ (block.to, hostBeat + 512.0 / spb);

    // Continuing blocks start where the last one ended: nothing skipped, nothing twice.
    if (block.step == HostClockFollower::Step::resume || block.step == HostClockFollower::Step::catchUp)
        EXPECT_DOUBLE_EQ (block.from, expected);
    else
        EXPECT_DOUBLE_EQ (block.from, hostBeat);
}

// The tolerance applies on both sides, the skip range forwards alone: -140 is inside 144 and
// resumes, while -200 is already a relocation. Forwards, 512 and 4000 lie between 144 and 4096 and
// are caught up; 5000 is past the limit. The last drift, -96000 samples, is four beats of 24000.
INSTANTIATE_TEST_SUITE_P (Drifts, HostClockFollowing,
    testing::Values (FollowCase { "exact", 0.0, HostClockFollower::Step::resume },
                     FollowCase { "one 1/1920 tick ahead", 12.5, HostClockFollower::Step::resume },
                     FollowCase { "jitter behind", -8.0, HostClockFollower::Step::resume },
                     FollowCase { "almost 3 ms behind", -140.0, HostClockFollower::Step::resume },
                     FollowCase { "one skipped block", 512.0, HostClockFollower::Step::catchUp },
                     FollowCase { "a long skip", 4000.0, HostClockFollower::Step::catchUp },
                     FollowCase { "a locate forwards", 5000.0, HostClockFollower::Step::relocate },
                     FollowCase { "a locate backwards", -200.0, HostClockFollower::Step::relocate },
                     FollowCase { "a loop back a bar", -2.0 * 48000.0, HostClockFollower::Step::relocate }));

TEST (HostClockFollower, StartsAfreshAfterAReset)
{
    const double spb = samplesPerBeatAt (90.0);
    HostClockFollower follower;
    follower.follow (0.0, 256, spb, kRate);
    follower.reset();
    // Without the reset, beat 0.0 would now be 256 samples behind the expected position and count
    // as a relocation.
    EXPECT_EQ (follower.follow (0.0, 256, spb, kRate).step, HostClockFollower::Step::start);

    // Blocks without a position move the expected position on by their length.
    follower.advanceWithoutPosition (256, spb);
    // At 90 bpm a beat has 32000 samples. The block after the reset ended at 256 / 32000 and the
    // one without a position adds the same, so 512 / 32000 is exactly where the next is expected.
    EXPECT_EQ (follower.follow (512.0 / spb, 256, spb, kRate).step, HostClockFollower::Step::resume);
}

//==============================================================================
class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> position;
    juce::Optional<PositionInfo> getPosition() const override { return position; }
};

TEST (HostTransport, ReadsWhatThePlayHeadGivesAndOnlyAPlausibleTempo)
{
    EXPECT_FALSE (HostTransport::read (nullptr, kRate).hasPosition);

    ScriptedPlayHead head;
    EXPECT_FALSE (HostTransport::read (&head, kRate).hasPosition) << "a play head without a position";

    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (true);
    info.setBpm (120.0);
    info.setPpqPosition (3.5);
    head.position = info;
    auto host = HostTransport::read (&head, kRate);
    EXPECT_TRUE (host.hasPosition && host.isPlaying);
    EXPECT_EQ (host.tempo, 120.0);
    EXPECT_EQ (host.ppq, 3.5);

    // A position in samples without PPQ, as some hosts' LV2 positions give it.
    info.setPpqPosition ({});
    info.setTimeInSamples (96000);
    head.position = info;
    // 96000 samples at 48 kHz are 2 seconds, which is 4 beats at 120 bpm.
    EXPECT_EQ (HostTransport::read (&head, kRate).ppq, 4.0);

    // info still has its sample time and no PPQ, so losing the tempo must also lose the position
    // in beats.
    for (const double tempo : { 0.0, 19.9, 1000.0 })
    {
        info.setBpm (tempo);
        head.position = info;
        host = HostTransport::read (&head, kRate);
        EXPECT_FALSE (host.tempo.has_value()) << tempo;
        EXPECT_FALSE (host.ppq.has_value()) << "no PPQ can be worked out without a tempo";
    }
}

//==============================================================================
HostTransport rolling (double ppq, double bpm = 120.0) { return { true, true, bpm, ppq }; }
// The fields are position known, playing, tempo and PPQ. An empty HostTransport, as used in the
// table below, stands for a block without a position.
HostTransport stopped (double bpm = 120.0) { return { true, false, bpm, 0.0 }; }

struct Step
{
    const char* what;
    HostTransport host;
    bool syncToHost;
    bool playing;  // the instance's play state before the block
    // What the block must do:
    bool run, hostRunning, flush;
    // Empty when the decision says nothing about the play state.
    std::optional<bool> playingAfter;
    double tempo;
    // Empty when the block does not run on the host's clock.
    std::optional<HostClockFollower::Step> clock;
};

TEST (TransportFollower, FollowsAHostThroughPlayLoopStopAndSyncOff)
{
    constexpr int kBlock = 512;
    const double blockBeats = kBlock / samplesPerBeatAt (120.0);
    using Clock = HostClockFollower::Step;
    // One follower goes through the rows in order, so a row depends on the state left by those
    // before it. The block without a position covers beats 2 to 3 times blockBeats, which is why 3
    // * blockBeats resumes. flush is expected where host-driven playback is broken off: at the
    // loop, the stop and the loss of sync. The last two rows give the instance's own 92 bpm
    // instead of the host's 120.
    const Step steps[] {
        { "the host stopped, the instance playing on its own", stopped(), true, true, true, false, false, {}, 120.0, {} },
        { "the host starts", rolling (0.0), true, false, true, true, false, true, 120.0, Clock::start },
        { "the host plays on", rolling (blockBeats), true, true, true, true, false, true, 120.0, Clock::resume },
        { "a block without a position: our clock, the host's tempo", {}, true, true, true, true, false, {}, 120.0, {} },
        { "the position comes back where that block ended", rolling (3 * blockBeats), true, true, true, true, false, true, 120.0, Clock::resume },
        { "the host loops back", rolling (0.0), true, true, true, true, true, true, 120.0, Clock::relocate },
        { "the host stops", stopped(), true, true, false, false, true, false, 120.0, {} },
        { "stopped stays stopped, nothing more to end", stopped(), true, false, false, false, false, {}, 120.0, {} },
        { "the host starts again", rolling (8.0), true, false, true, true, false, true, 120.0, Clock::start },
        { "sync turned off under the playing host", rolling (8.0 + blockBeats), false, true, false, false, true, false, 92.0, {} },
        { "without sync the host's transport is not followed", rolling (9.0), false, false, false, false, false, {}, 92.0, {} },
    };

    TransportFollower follower;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        const auto decision = follower.follow (step.host, step.syncToHost, 92.0, step.playing, kBlock, kRate);
        EXPECT_EQ (decision.run, step.run);
        EXPECT_EQ (decision.hostRunning, step.hostRunning);
        EXPECT_EQ (decision.flush, step.flush);
        EXPECT_EQ (decision.playing, step.playingAfter);
        EXPECT_DOUBLE_EQ (decision.tempo, step.tempo);
        // Presence is compared first, so an unexpected or missing clock fails without reading an
        // empty optional.
        EXPECT_EQ (decision.clock.has_value(), step.clock.has_value());
        if (decision.clock.has_value() && step.clock.has_value())
        {
            EXPECT_EQ (decision.clock->step, *step.clock);
        }
    }
}

TEST (TransportFollower, ReportsAHostTempoOnlyWhenItDiffersAndReleasesTheHostOnce)
{
    TransportFollower follower;
    EXPECT_EQ (follower.follow (stopped (92.004), true, 92.0, false, 256, kRate).hostTempo, std::nullopt)
        << "within a hundredth of a BPM is the same tempo";
    EXPECT_EQ (follower.follow (stopped (140.0), true, 92.0, false, 256, kRate).hostTempo, 140.0);

    EXPECT_FALSE (follower.releaseHost()) << "a stopped host drove nothing";
    // One rolling block with sync on makes the host the driver, which is what releaseHost() then
    // ends.
    follower.follow (rolling (0.0), true, 92.0, false, 256, kRate);
    EXPECT_TRUE (follower.isHostDriven());
    // True reports that there was host-driven playback to end; the second call finds none.
    EXPECT_TRUE (follower.releaseHost());
    EXPECT_FALSE (follower.isHostDriven());
    EXPECT_FALSE (follower.releaseHost());
}
} // namespace
