/*
 * Times rendering one fixed chord timeline into performed notes. The timeline is built once,
 * before the timed loop, and only the pattern seed changes between iterations, so the result
 * averages many patterns over the same harmony.
 */
#include "performance/PerformanceEngine.h"

#include <benchmark/benchmark.h>

using namespace Korvu;

namespace
{
/** Sixteen bars of two-beat chords in C: a bass, then four or five close upper voices. */
Timeline sixteenBarTimeline()
{
    struct Chord { int bass; std::vector<int> upper; };
    const Chord chords[] {
        { 36, { 55, 59, 64, 67 } },      // Cmaj7
        { 45, { 55, 60, 64, 67 } },      // Am7
        { 38, { 53, 57, 60, 64 } },      // Dm9
        { 43, { 53, 57, 59, 62, 65 } },  // G9
        { 41, { 52, 55, 57, 60 } },      // Fmaj7
        { 40, { 50, 55, 59, 62 } },      // Em7
        { 38, { 53, 57, 60, 62, 65 } },  // Dm7
        { 43, { 53, 55, 59, 62 } },      // G7
    };

    Timeline timeline;
    for (int i = 0; i < 32; ++i)
    {
        // The eight chords last sixteen beats, so the table is played through four times.
        const auto& chord = chords[i % 8];
        ChordEvent slot;
        slot.index = i;
        // The slots must tile the phrase: slot 31 starts at beat 62 and ends at 64, which is the
        // 16 bars of four beats set in lengthBars below. Change the two together.
        slot.startBeat = 2.0 * i;
        slot.lengthBeats = 2.0;
        slot.notes.push_back ({ chord.bass, 92, 0.0, true });
        for (int pitch : chord.upper)
            slot.notes.push_back ({ pitch, 80, 0.0, false });
        timeline.push_back (slot);
    }
    return timeline;
}

void renderSixteenBarsBusiest (benchmark::State& state)
{
    const PerformanceEngine engine;
    const auto timeline = sixteenBarTimeline();

    PerformanceParams params;
    params.playStyle = PlayStyle::MorphingArp;
    params.arpPattern = ArpPattern::AutoEvolve;
    params.bassStyle = BassStyle::Pulse;
    params.toplineMode = ToplineMode::Melodic;
    params.energyArc = EnergyArc::Swell;
    params.motion = 1.0f;
    params.feel = 0.7f;
    params.lengthBars = 16;

    std::uint32_t seed = 1;
    size_t notes = 0;
    for (auto _ : state)
    {
        params.patternSeed = seed++;
        const auto performance = engine.renderPerformance (timeline, params);
        notes += performance.size();
        benchmark::DoNotOptimize (performance.data());
    }
    // The loop sums the notes of all renders, so dividing by the iterations gives the notes of an
    // average render, against which the time can be read.
    state.counters["notes"] = benchmark::Counter ((double) notes / (double) state.iterations());
}
BENCHMARK (renderSixteenBarsBusiest)->Unit (benchmark::kMicrosecond);
} // namespace
