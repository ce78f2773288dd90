#pragma once

#include "HostedPlugin.h"
#include "Reference.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace KorvuHostTest
{

/** The MIDI channel of each of Korvu's stems, by its stem number (chords 1,
    bass 2, topline 3; 0 is unused). */
using StemChannels = std::array<int, 4>;
constexpr StemChannels kDefaultStemChannels { 1, 1, 1, 1 };

/** How the host states its position: the PPQ rounded to a tick grid (0:
    exact) plus a random error of up to jitterSamples either way. */
struct ClockKind
{
    const char* name = "";
    int ticksPerBeat = 0;
    int jitterSamples = 0;
};

/** Something the host does at (or just after) a beat of its timeline. */
struct HostEvent
{
    enum class Kind
    {
        skip,       // count blocks are never processed (an xrun): time passes; see covers
        loop,       // at beat atBeat the host jumps back to target, count times
        locate,     // at atBeat the host jumps to target
        tempo,      // from atBeat the tempo is target BPM
        stopStart,  // at atBeat the host stops for count blocks, then starts at target (NaN: where it stopped)
    };

    /** What the skipped cycles of a skip hold: the next scheduled note from
        atBeat on that can be placed so. */
    enum class Covers
    {
        noteStart,  // a note starts in them and sounds on after them
        noteEnd,    // a note that started before them ends in them
        wholeNote,  // a note starts and ends in them
    };

    Kind kind = Kind::skip;
    double atBeat = 0.0;
    double target = std::numeric_limits<double>::quiet_NaN();
    int count = 1;
    Covers covers = Covers::noteStart;
};

/** A scenario's schedules, one per tempo the plug-in's performance is rendered at. */
using SchedulesByTempo = std::map<double, Schedule>;

struct Scenario
{
    const char* name = "";
    ClockKind clock;
    int minimumBlock = 512;  // block sizes are drawn uniformly from [minimumBlock, maximumBlock]
    int maximumBlock = 512;
    double startBpm = 92.0;
    std::vector<HostEvent> events;  // in the order they happen
    double endBeat = 34.0;          // the host stops once every event happened and its position passed this
    std::uint32_t seed = 1;
    StemChannels stemChannels = kDefaultStemChannels;

    /** Every tempo the host plays the scenario at: the start tempo, then each change's. */
    std::vector<double> getTempos() const;
};

/** One stretch of the host timeline without relocation: the host plays on
    from its first piece; tempo changes start a new piece; skipped cycles are
    gaps in which no block is processed; the plug-in plays the performance of
    a rendering from its wall-clock sample on. */
struct Segment
{
    struct Piece
    {
        juce::int64 wallStart = 0;
        double beatStart = 0.0;
        double samplesPerBeat = 1.0;
    };

    struct Gap
    {
        juce::int64 from = 0;
        juce::int64 to = 0;
    };

    /** The plug-in's performance, rendered at bpm, takes over at wall: the
        first at the segment's start, later ones between two blocks. */
    struct Rendering
    {
        juce::int64 wall = 0;
        double bpm = 0.0;
    };

    std::vector<Piece> pieces;
    std::vector<Gap> gaps;
    std::vector<Rendering> renderings;
    juce::int64 wallEnd = 0;
    double beatEnd = 0.0;

    double beatAt (juce::int64 wall) const;
    double wallAt (double beat) const;
};

/** A host transport driving one hosted instance through a scenario, with its
    play head reporting positions as that host would. It keeps the true
    timeline (the segments) for working out what should have sounded.

    The plug-in renders its performance at a new host tempo on its own message
    thread, whenever its timer comes round. So that the new performance takes
    over at a known place, the host gives it stopped blocks at the start
    tempo before it rolls, and at a tempo change one block at the new tempo,
    and each time waits until the plug-in has rendered at the tempo. */
class HostSession : public juce::AudioPlayHead
{
public:
    static constexpr double kSampleRate = 48000.0;
    static constexpr int kMaximumBlock = 2048;

    /** Positions the host relocates to or skips from, and where a new
        rendering takes over, are kept this far (in beats) from any event of
        the scenario's schedules, so which side of them an event falls on is
        never down to the clock's error. */
    static constexpr double kClearance = 0.01;

    /** schedules holds one for each of the scenario's tempos; both must outlive the session. */
    HostSession (const Scenario& scenario, const SchedulesByTempo& schedules, double phraseBeats);

    juce::Optional<PositionInfo> getPosition() const override { return position; }

    void run (BlockRunner& runner, const RenderedTempoWatch& plugin);

    const std::vector<Segment>& getSegments() const noexcept { return segments; }

    /** True once every event of the scenario happened and the host stopped at its end. */
    bool hasFinished() const noexcept { return finishedRun; }

    /** Each time the host waited for the plug-in to render at its tempo. */
    struct RenderWait
    {
        double bpm = 0.0;
        juce::int64 wall = 0;          // the new performance plays from here
        std::optional<double> waitedMs;  // until the state said the tempo; nothing: it never did
    };

    const std::vector<RenderWait>& getRenderWaits() const noexcept { return renderWaits; }

    /** Tempos the plug-in did not say it had rendered at in time (the host
        went on as if it had). */
    int getMissedRenderings() const;

    /** The largest distance, in samples, between where a scheduled event
        belongs and where a plug-in placing it by the reported PPQ puts it:
        half a tick plus the jitter at the slowest tempo, plus one sample for
        rounding to whole samples. */
    double getPlacementBound() const;

    /** What the host did, for failure messages. */
    const std::vector<std::string>& getLog() const noexcept { return log; }

private:
    /** Cycles to skip: from a wall-clock sample, count blocks of a size. */
    struct PlannedSkip
    {
        juce::int64 fromWall = 0;
        int blockSize = 0;
        std::string what;
    };

    std::optional<PlannedSkip> planSkip (const HostEvent& skip, const Segment& segment, double beatNow);
    bool isClear (double beat) const;
    double clearBeatNear (double beat) const;
    std::optional<int> blockEndingClear (double beat, int preferredSize) const;
    void awaitRendering (const RenderedTempoWatch& plugin, juce::int64 wall);
    int drawBlockSize();
    void startSegment (juce::int64 wall, double beat, double samplesPerBeat);
    void endSegment (juce::int64 wall);
    void report (juce::int64 wall, bool playing, double trueBeat, bool exact);
    void note (const juce::String& text);

    Scenario scenario;
    const SchedulesByTempo& schedules;
    double phraseBeats;
    std::mt19937 random;
    double bpm;
    double renderedBpm;  // the tempo of the performance the plug-in plays
    double loopStart = 0.0, loopEnd = 0.0;
    bool looping = false;
    juce::Optional<PositionInfo> position;
    std::vector<Segment> segments;
    std::vector<std::string> log;
    double slowestBpm;
    bool finishedRun = false;
    std::vector<RenderWait> renderWaits;
    std::optional<PlannedSkip> plannedSkip;
};

} // namespace KorvuHostTest
