/*
 * Plays a scripted host transport into a plug-in block by block and records the true timeline
 * beside the less exact positions it reports. The constructor checks the schedules and moves jump
 * points away from events; run then keeps a wall-clock sample count, turns it into beats through
 * the current segment, and lets the next scenario event change the tempo, jump, stop or drop
 * blocks. Two tempos are tracked: bpm is what the host states, renderedBpm is what the plug-in's
 * performance is taken to be rendered at, and they differ between a tempo change and the wait that
 * follows. Block sizes and jitter come from one seeded generator, so the order of draws is part of
 * a scenario's outcome.
 */
#include "HostSession.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace KorvuHostTest
{

// Tempos are compared exactly and listed once, in order of first use: a start at 92 with changes
// to 120 and back to 92 gives 92, 120.
std::vector<double> Scenario::getTempos() const
{
    std::vector<double> tempos { startBpm };
    for (const auto& e : events)
        if (e.kind == HostEvent::Kind::tempo && std::find (tempos.begin(), tempos.end(), e.target) == tempos.end())
            tempos.push_back (e.target);
    return tempos;
}

// Uses the last piece that starts at or before wall, which needs pieces to be non-empty and in
// rising order. At 24000 samples per beat, a piece from sample 48000 at beat 0 puts sample 60000
// at beat 0.5. Gaps need no handling, as time runs on through them.
double Segment::beatAt (juce::int64 wall) const
{
    const Piece* piece = &pieces.front();
    for (const auto& p : pieces)
        if (p.wallStart <= wall)
            piece = &p;
    return piece->beatStart + (double) (wall - piece->wallStart) / piece->samplesPerBeat;
}

// The inverse of beatAt. The result may fall between two samples, so callers that need a block
// start round it up.
double Segment::wallAt (double beat) const
{
    const Piece* piece = &pieces.front();
    for (const auto& p : pieces)
        if (p.beatStart <= beat)
            piece = &p;
    return (double) piece->wallStart + (beat - piece->beatStart) * piece->samplesPerBeat;
}

namespace
{
    constexpr int kStoppedBlocksAtEnd = 8;
    constexpr int kStoppedBlocksBeforeStart = 4;
    constexpr double kHostGrid = 1.0 / 1920.0;  // where a host's loop points and locate targets lie

    // A skipped block is at least this long, so one is always more than the
    // plug-in's jitter tolerance (3 ms at 48 kHz is 144 samples).
    constexpr int kShortestSkippedBlock = 256;

    // At 120 BPM a beat is 60 * 48000 / 120 = 24000 samples.
    double samplesPerBeatAt (double bpm) { return 60.0 * HostSession::kSampleRate / bpm; }
} // namespace

// The scenario is copied, so its events can be adjusted below without touching the caller's; the
// schedules are only referenced.
HostSession::HostSession (const Scenario& s, const SchedulesByTempo& schedulesIn, double phraseBeatsIn)
    : scenario (s), schedules (schedulesIn), phraseBeats (phraseBeatsIn), random (s.seed), bpm (s.startBpm), renderedBpm (s.startBpm),
      slowestBpm (s.startBpm)
{
    // The lookup is by exact double. Failing here means schedules.at in planSkip always finds the
    // rendered tempo later.
    for (const double tempo : scenario.getTempos())
        if (schedules.count (tempo) == 0)
            throw std::invalid_argument ("no schedule for " + std::to_string (tempo) + " BPM");

    // Loop points and targets sit on the host's grid, clear of scheduled events.
    for (auto& e : scenario.events)
    {
        if (e.kind == HostEvent::Kind::tempo)
            slowestBpm = std::min (slowestBpm, e.target);
        // For a loop, atBeat is the loop end and must itself be clear. Locate and stopStart keep
        // theirs, because run waits for a clear block start after it.
        if (e.kind == HostEvent::Kind::loop)
            e.atBeat = clearBeatNear (e.atBeat);
        // A tempo event's target is a BPM and must not be moved to the grid. NaN stays, as it
        // tells stopStart to resume where it stopped.
        if (e.kind != HostEvent::Kind::tempo && e.kind != HostEvent::Kind::skip && ! std::isnan (e.target))
            e.target = clearBeatNear (e.target);
    }
}

// With 480 ticks per beat, 120 BPM as the slowest tempo and 10 samples of jitter, this is 0.5 /
// 480 * 24000 + 10 + 1 = 36 samples.
double HostSession::getPlacementBound() const
{
    const double tick = scenario.clock.ticksPerBeat > 0 ? 0.5 / scenario.clock.ticksPerBeat * samplesPerBeatAt (slowestBpm) : 0.0;
    return tick + scenario.clock.jitterSamples + 1.0;
}

// Checks the schedules of all tempos, since either rendering may be playing near a change.
// Distance is measured around the phrase: in a phrase of 32 beats, 31.995 is only 0.005 from an
// event at 0 and so not clear. fmod keeps the sign, hence the shift for negative beats.
bool HostSession::isClear (double beat) const
{
    double wrapped = std::fmod (beat, phraseBeats);
    if (wrapped < 0.0)
        wrapped += phraseBeats;

    for (const auto& [tempo, schedule] : schedules)
    {
        for (const auto& e : schedule)
        {
            const double distance = std::abs (wrapped - e.beat);
            if (std::min (distance, phraseBeats - distance) < kClearance)
                return false;
        }
    }
    return true;
}

double HostSession::clearBeatNear (double beat) const
{
    const double onGrid = std::round (beat / kHostGrid) * kHostGrid;
    for (int step = 0; step < 20000; ++step)
    {
        // Offsets go 0, -1, +1, -2, +2 grid steps, so the nearest clear point wins. The search
        // ends about 5.2 beats out and then returns the grid point even though it is not clear.
        const double candidate = onGrid + (step % 2 == 0 ? 1.0 : -1.0) * ((step + 1) / 2) * kHostGrid;
        if (isClear (candidate))
            return candidate;
    }
    return onGrid;
}

// Tries the scheduled notes near beatNow and keeps the placement that starts earliest. Returns
// nothing when no note can be covered as asked with blocks within the scenario's maximum.
std::optional<HostSession::PlannedSkip> HostSession::planSkip (const HostEvent& skip, const Segment& segment,
                                                              double beatNow)
{
    using Covers = HostEvent::Covers;
    const double samplesPerBeat = samplesPerBeatAt (bpm);

    // Steps down the grid for less than a beat and gives NaN when nothing there is clear.
    const auto lastClearAtOrBefore = [this] (double beat)
    {
        for (double b = std::floor (beat / kHostGrid) * kHostGrid; b > beat - 1.0; b -= kHostGrid)
            if (isClear (b))
                return b;
        return std::numeric_limits<double>::quiet_NaN();
    };

    // The host's blocks are this long when they fit: more than the skip needs, so the skipped
    // cycles hold other events around the one they are placed over.
    const int preferredBlock = drawBlockSize();

    std::optional<PlannedSkip> best;
    double bestStart = std::numeric_limits<double>::infinity();
    // Notes come from the performance now playing, while lengths in samples use the host's current
    // bpm.
    const auto notes = pairNotes (schedules.at (renderedBpm));

    for (const auto& note : notes)
    {
        // Starts with the repeat whose onset is at or before beatNow, as its end may still lie
        // ahead. For a phrase of 32, a note at 4 and beatNow 40, the onsets tried are 36, 68 and
        // 100.
        for (auto loop = (long) std::floor ((beatNow - note.on) / phraseBeats); loop < (long) std::floor ((beatNow - note.on) / phraseBeats) + 3; ++loop)
        {
            const double on = note.on + (double) loop * phraseBeats;
            const double off = note.off + (double) loop * phraseBeats;
            const double anchor = skip.covers == Covers::noteEnd ? off : on;

            const double from = lastClearAtOrBefore (anchor - kClearance);
            if (std::isnan (from) || from < beatNow + kClearance || from >= bestStart)
                continue;
            // The note has to be sounding already when the skip begins, or its start would be lost
            // too.
            if (skip.covers == Covers::noteEnd && from <= on + kClearance)
                continue;

            // The skipped blocks must reach past the anchor (and past the note's end for a whole
            // note), end clear of events and, for a note's start, before the note ends.
            const double reach = skip.covers == Covers::noteStart ? on + kClearance : off + kClearance;
            const double limit = skip.covers == Covers::noteStart ? off - kClearance : std::numeric_limits<double>::infinity();
            // The distance is shared among the blocks and rounded up: 0.125 beats at 24000 samples
            // per beat over 2 blocks needs 1500 samples each.
            const int needed = std::max (kShortestSkippedBlock, (int) std::ceil ((reach - from) * samplesPerBeat / skip.count));
            const auto fits = [&] (int size)
            {
                const double end = from + skip.count * size / samplesPerBeat;
                return size <= scenario.maximumBlock && end <= limit && isClear (end);
            };

            // Looks upward from the preferred size first, then from the smallest sufficient one. A
            // failed search leaves blockSize above the maximum, which fits rejects, so the last
            // check drops this note.
            int blockSize = std::max (needed, preferredBlock);
            while (blockSize <= scenario.maximumBlock && ! fits (blockSize))
                ++blockSize;
            if (! fits (blockSize))
                for (blockSize = needed; blockSize <= scenario.maximumBlock && ! fits (blockSize);)
                    ++blockSize;
            if (! fits (blockSize))
                continue;

            const double to = from + skip.count * blockSize / samplesPerBeat;

            bestStart = from;
            // Rounded up so the skip never starts a whole sample early; the small subtraction
            // stops floating-point noise just above a whole number from adding a sample.
            best = PlannedSkip { (juce::int64) std::ceil (segment.wallAt (from) - 1.0e-6), blockSize,
                                 "skip " + std::to_string (skip.count) + " block(s) of " + std::to_string (blockSize)
                                     + " samples from beat " + juce::String (from, 4).toStdString() + " to "
                                     + juce::String (to, 4).toStdString() + " over the note at beat "
                                     + juce::String (on, 4).toStdString() + "-" + juce::String (off, 4).toStdString()
                                     + " (pitch " + std::to_string (note.pitch) + ")" };
        }
    }
    return best;
}

// Tries longer blocks before shorter ones, so the size stays at or above the drawn one when it
// can. Lengths are taken at bpm, which must already hold the new tempo.
std::optional<int> HostSession::blockEndingClear (double beat, int preferredSize) const
{
    const double samplesPerBeat = samplesPerBeatAt (bpm);
    const auto endsClear = [&] (int size) { return isClear (beat + size / samplesPerBeat); };
    for (int size = preferredSize; size <= scenario.maximumBlock; ++size)
        if (endsClear (size))
            return size;
    for (int size = preferredSize - 1; size >= scenario.minimumBlock; --size)
        if (endsClear (size))
            return size;
    return std::nullopt;
}

void HostSession::awaitRendering (const RenderedTempoWatch& plugin, juce::int64 wall)
{
    const auto waited = plugin.waitUntilRenderedAt (bpm);
    if (waited)
    {
        note ("rendered at " + juce::String (bpm) + " BPM from sample " + juce::String (wall) + " (the state said so after "
              + juce::String (*waited, 1) + " ms)");
    }
    else
    {
        // Go on as if it had: what plays then shows what the plug-in did instead.
        note ("the plug-in did not say it had rendered at " + juce::String (bpm) + " BPM within "
              + juce::String (RenderedTempoWatch::kTimeoutMs) + " ms; expecting that rendering from sample " + juce::String (wall));
    }

    renderWaits.push_back ({ bpm, wall, waited });
    // Set after a timeout as well, so the recorded timeline always assumes the new rendering from
    // wall on.
    renderedBpm = bpm;
    // The first wait comes before any segment exists; startSegment then records that rendering
    // itself from renderedBpm.
    if (! segments.empty())
        segments.back().renderings.push_back ({ wall, bpm });
}

int HostSession::getMissedRenderings() const
{
    return (int) std::count_if (renderWaits.begin(), renderWaits.end(), [] (const RenderWait& w) { return ! w.waitedMs.has_value(); });
}

// Both limits are included. An extra draw anywhere shifts all later sizes and jitter for the same
// seed.
int HostSession::drawBlockSize()
{
    return std::uniform_int_distribution<int> (scenario.minimumBlock, scenario.maximumBlock) (random);
}

// A jump does not change the rendering, so the new segment begins with the one already playing.
// The push may reallocate segments and invalidate references into it.
void HostSession::startSegment (juce::int64 wall, double beat, double samplesPerBeat)
{
    Segment segment;
    segment.pieces.push_back ({ wall, beat, samplesPerBeat });
    segment.renderings.push_back ({ wall, renderedBpm });
    segments.push_back (segment);
}

void HostSession::endSegment (juce::int64 wall)
{
    auto& segment = segments.back();
    segment.wallEnd = wall;
    segment.beatEnd = segment.beatAt (wall);
}

void HostSession::note (const juce::String& text)
{
    log.push_back (text.toStdString());
}

// Rounds to the tick grid first and adds the jitter after, so the reported beat can lie off the
// grid. With 480 ticks, beat 1.0013 is 480.62 ticks, goes to 481 and is reported as 1.00208. Pass
// exact for stopped positions, starts and jumps.
void HostSession::report (juce::int64 wall, bool playing, double trueBeat, bool exact)
{
    const double samplesPerBeat = samplesPerBeatAt (bpm);
    double beat = trueBeat;
    if (! exact)
    {
        if (scenario.clock.ticksPerBeat > 0)
            beat = std::round (trueBeat * scenario.clock.ticksPerBeat) / scenario.clock.ticksPerBeat;
        if (scenario.clock.jitterSamples > 0)
        {
            const int jitter = scenario.clock.jitterSamples;
            beat += std::uniform_int_distribution<int> (-jitter, jitter) (random) / samplesPerBeat;
        }
    }

    PositionInfo info;
    info.setIsPlaying (playing);
    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setPpqPosition (beat);
    // Bar start, bar count and times follow from the reported beat, error included, so the fields
    // agree with each other. Beat 9.5 gives bar start 8 and bar count 2.
    info.setPpqPositionOfLastBarStart (std::floor (beat / 4.0) * 4.0);
    info.setBarCount ((juce::int64) std::floor (beat / 4.0));
    info.setTimeInSamples ((juce::int64) std::llround (beat * samplesPerBeat));
    info.setTimeInSeconds (beat * 60.0 / bpm);
    // Taken from wall and not from the beat, so it runs on through stops, jumps and skipped
    // blocks.
    info.setHostTimeNs ((juce::uint64) wall * 1000000000ull / (juce::uint64) kSampleRate);
    info.setIsLooping (looping);
    if (looping)
        info.setLoopPoints (LoopPoints { loopStart, loopEnd });
    position = info;
}

// Handles at most one scenario event per block, strictly in order, and moves to the next only once
// the current one is done. An early return or running out of blocks leaves finishedRun false, so
// callers can tell an incomplete run.
void HostSession::run (BlockRunner& runner, const RenderedTempoWatch& plugin)
{
    juce::int64 wall = 0;

    // Stopped, the host already sends its tempo; it starts once the plug-in plays a performance rendered at it.
    for (int i = 0; i < kStoppedBlocksBeforeStart; ++i)
    {
        const int numSamples = drawBlockSize();
        report (wall, false, 0.0, true);
        runner.process (wall, numSamples);
        wall += numSamples;
    }
    // Has to come before startSegment, which copies renderedBpm into the segment's first
    // rendering.
    awaitRendering (plugin, wall);

    startSegment (wall, 0.0, samplesPerBeatAt (bpm));
    note ("start at beat 0, " + juce::String (bpm) + " BPM");

    bool playing = true;
    bool exactNext = true;  // a host states a start or a jump exactly; the error comes while it rolls
    bool finished = false;
    int stoppedBlocks = 0;
    double stoppedAt = 0.0;
    double restartAt = 0.0;
    int loopsLeft = 0;
    size_t next = 0;
    bool renderAfterBlock = false;

    for (int block = 0; block < 2000000; ++block)
    {
        int numSamples = drawBlockSize();

        if (! playing)
        {
            // Once the stopped blocks are used up, this same pass either ends the run or starts a
            // segment and goes on to play a block at restartAt.
            if (stoppedBlocks == 0)
            {
                if (finished)
                {
                    finishedRun = true;
                    return;
                }
                startSegment (wall, restartAt, samplesPerBeatAt (bpm));
                playing = true;
                exactNext = true;
                note ("start at beat " + juce::String (restartAt, 4));
            }
            else
            {
                --stoppedBlocks;
                report (wall, false, stoppedAt, true);
                runner.process (wall, numSamples);
                wall += numSamples;
                continue;
            }
        }

        // Fetched anew for each block. After startSegment this reference may dangle, so the jump
        // cases set beat themselves and leave segment alone.
        auto& segment = segments.back();
        double beat = segment.beatAt (wall);

        if (next < scenario.events.size())
        {
            const auto& e = scenario.events[next];
            const double samplesPerBeat = samplesPerBeatAt (bpm);

            switch (e.kind)
            {
                case HostEvent::Kind::tempo:
                    if (beat >= e.atBeat)
                    {
                        bpm = e.target;
                        // The new piece starts at the current sample and beat, so the beat stays
                        // continuous and only its rate changes.
                        segment.pieces.push_back ({ wall, beat, samplesPerBeatAt (bpm) });
                        note ("tempo " + juce::String (bpm) + " BPM at beat " + juce::String (beat, 4));

                        // The plug-in times this block at the new tempo and plays the old
                        // performance in it; the host waits after it until the new
                        // performance is rendered, which so takes over where it ends.
                        const auto size = blockEndingClear (beat, numSamples);
                        if (! size)
                        {
                            note ("no block from beat " + juce::String (beat, 4) + " ends clear of scheduled events");
                            return;
                        }
                        numSamples = *size;
                        renderAfterBlock = true;
                        ++next;
                    }
                    break;

                case HostEvent::Kind::skip:
                    // Planned once and then kept: planning again for each block would draw more
                    // random numbers and could move the target.
                    if (! plannedSkip && beat >= e.atBeat)
                    {
                        plannedSkip = planSkip (e, segment, beat);
                        if (! plannedSkip)
                        {
                            note ("no place for skip " + juce::String ((int) next) + " from beat " + juce::String (beat, 4));
                            return;
                        }
                    }
                    if (plannedSkip)
                    {
                        // The host's cycle before the skip ends where it starts; the
                        // block after it is as long as the skipped ones, like a host's.
                        if (wall == plannedSkip->fromWall)
                        {
                            const auto skipped = (juce::int64) e.count * plannedSkip->blockSize;
                            segment.gaps.push_back ({ wall, wall + skipped });
                            note (plannedSkip->what);
                            // Wall time passes without a call to process, and the beat is read
                            // again so that this block is reported after the gap.
                            wall += skipped;
                            beat = segment.beatAt (wall);
                            numSamples = plannedSkip->blockSize;
                            plannedSkip.reset();
                            ++next;
                        }
                        else if (wall + numSamples > plannedSkip->fromWall)
                        {
                            // Cuts the block so the next one starts exactly at fromWall, which the
                            // equality test above relies on.
                            numSamples = (int) (plannedSkip->fromWall - wall);
                        }
                    }
                    break;

                case HostEvent::Kind::locate:
                    // Waits for a block start that is clear of events, so the jump can come later
                    // than atBeat.
                    if (beat >= e.atBeat && isClear (beat))
                    {
                        endSegment (wall);
                        startSegment (wall, e.target, samplesPerBeat);
                        note ("locate from beat " + juce::String (beat, 4) + " to " + juce::String (e.target, 4));
                        exactNext = true;
                        beat = e.target;
                        ++next;
                    }
                    break;

                case HostEvent::Kind::stopStart:
                    if (beat >= e.atBeat && isClear (beat))
                    {
                        endSegment (wall);
                        playing = false;
                        stoppedAt = beat;
                        stoppedBlocks = e.count;
                        restartAt = std::isnan (e.target) ? beat : e.target;
                        note ("stop at beat " + juce::String (beat, 4) + " for " + juce::String (e.count) + " blocks");
                        ++next;
                        // Continues the block loop without processing or advancing wall, so the
                        // first stopped block begins right where playing ended.
                        continue;
                    }
                    break;

                case HostEvent::Kind::loop:
                {
                    // Runs once per loop event. The loop points are reported from this block on,
                    // even if the loop end is still far off.
                    if (! looping)
                    {
                        looping = true;
                        loopStart = e.target;
                        loopEnd = e.atBeat;
                        loopsLeft = e.count;
                    }

                    // The host splits the cycle at the loop end, so the jump lands on a block start.
                    const auto endWall = (juce::int64) std::ceil (segment.wallAt (loopEnd) - 1.0e-6);
                    if (wall >= endWall)
                    {
                        endSegment (wall);
                        startSegment (wall, loopStart, samplesPerBeat);
                        note ("loop from beat " + juce::String (beat, 4) + " back to " + juce::String (loopStart, 4));
                        exactNext = true;
                        beat = loopStart;
                        // The event stays current until its last jump, so a count of 2 plays the
                        // stretch from loopStart to loopEnd twice more in part or whole before
                        // moving on. Looping is already off in the report that follows the last
                        // jump.
                        if (--loopsLeft == 0)
                        {
                            looping = false;
                            ++next;
                        }
                    }
                    else if (wall + numSamples > endWall)
                    {
                        numSamples = (int) (endWall - wall);
                    }
                    break;
                }
            }
        }
        else if (beat >= scenario.endBeat && isClear (beat))
        {
            endSegment (wall);
            note ("stop at beat " + juce::String (beat, 4) + " (end)");
            playing = false;
            finished = true;
            stoppedAt = beat;
            stoppedBlocks = kStoppedBlocksAtEnd;
            continue;
        }

        report (wall, true, beat, exactNext);
        exactNext = false;
        runner.process (wall, numSamples);
        wall += numSamples;

        // wall already points past the block here, so the new rendering is recorded from the
        // block's end, which blockEndingClear kept away from events.
        if (renderAfterBlock)
        {
            renderAfterBlock = false;
            awaitRendering (plugin, wall);
        }
    }
    note ("the scenario did not finish");
}

} // namespace KorvuHostTest
