/*
 * Times populateHarmony on a fixed timeline of thirty-two empty two-beat slots, with a new seed in
 * each iteration.
 */
#include "harmony/HarmonyEngine.h"

#include <benchmark/benchmark.h>

using namespace Korvu;

namespace
{
void populateSixteenBars (benchmark::State& state)
{
    HarmonyEngine engine;
    GenerationParams params;
    params.mood = MoodType::JazzLateNight;
    params.spice = 0.8f;
    params.lengthBars = 16;

    Timeline empty;
    for (int i = 0; i < 32; ++i)
    {
        ChordEvent slot;
        slot.startBeat = 2.0 * i;
        slot.lengthBeats = 2.0;
        // True for i = 7, 15, 23 and 31, the last slot in every group of eight.
        slot.passing = i % 8 == 7;
        empty.push_back (slot);
    }

    std::uint32_t seed = 1;
    for (auto _ : state)
    {
        // The timeline is filled in place, so each iteration needs a fresh copy; that copy is
        // timed too.
        auto timeline = empty;
        params.seed = seed++;
        engine.populateHarmony (timeline, params);
        benchmark::DoNotOptimize (timeline.data());
    }
}
BENCHMARK (populateSixteenBars);
} // namespace
