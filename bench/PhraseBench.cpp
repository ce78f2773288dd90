/*
 * Times four generation stages run in order on one timeline: buildRhythmTimeline creates it, then
 * the harmony, voicing and humanisation stages each work on that same object.
 */
#include "harmony/HarmonyEngine.h"
#include "phrase/PhraseEngine.h"
#include "phrase/VoiceLeader.h"

#include <benchmark/benchmark.h>

using namespace Korvu;

namespace
{
// The whole generation pipeline for one 16-bar phrase: rhythm, chords, voicing, humanisation.
void generateSixteenBarPhrase (benchmark::State& state)
{
    PhraseEngine phrase;
    HarmonyEngine harmony;
    VoiceLeader voicing;

    GenerationParams params;
    params.mood = MoodType::NeoSoulLush;
    params.phrasing = PhrasingMode::Groove;
    params.spice = 0.8f;
    params.spread = 0.6f;
    params.lengthBars = 16;

    std::uint32_t seed = 1;
    std::size_t slots = 0;
    for (auto _ : state)
    {
        // A new seed per iteration spreads the timing over different phrases; the sequence
        // restarts at 1 whenever the function is run again.
        params.seed = seed++;
        auto timeline = phrase.buildRhythmTimeline ({}, params);
        harmony.populateHarmony (timeline, params);
        voicing.voiceSequence (timeline, params.spread);
        phrase.applyHumanization (timeline, params);
        slots += timeline.size();
        benchmark::DoNotOptimize (timeline.data());
    }
    // The sum over the loop is divided by the iterations, giving the slots of an average phrase.
    state.counters["slots"] = benchmark::Counter ((double) slots, benchmark::Counter::kAvgIterations);
}
BENCHMARK (generateSixteenBarPhrase)->Unit (benchmark::kMicrosecond)->Repetitions (5)->ReportAggregatesOnly (true);
} // namespace
