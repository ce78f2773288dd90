#include "export/MidiExporter.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

using namespace Korvu;

namespace
{
void useHeaviestSettings (KorvuAudioProcessor& processor, int bars)
{
    processor.setMoodType (MoodType::NeoSoulLush);
    processor.setPhrasingMode (PhrasingMode::Groove);
    processor.setSpice (0.9f);
    processor.setPlayStyle (PlayStyle::MorphingArp);
    processor.setMotion (1.0f);
    processor.setFeel (0.7f);
    processor.setToplineMode (ToplineMode::Melodic);
    processor.setBassStyle (BassStyle::Pulse);
    processor.setLengthBars (bars);
}

// The longest time any operation holds the state lock: what the audio thread
// may ever have to wait for. Every editor operation runs, with audio blocks
// in between.
void stateLockLongestHold (benchmark::State& state)
{
    KorvuAudioProcessor processor;
    useHeaviestSettings (processor, 16);
    processor.prepareToPlay (48000.0, 512);
    processor.setPlaying (true);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (1 << 16);
    const auto block = [&]
    {
        midi.clear();
        processor.processBlock (buffer, midi);
    };

    processor.resetStateLockStatistics();
    std::uint32_t seed = 1;
    for (auto _ : state)
    {
        processor.generateNewPhrase (seed++);
        block();
        processor.mutateCurrentPhrase();
        block();
        processor.rerollPerformancePattern();
        block();
        processor.setMotion (seed % 2 == 0 ? 1.0f : 0.9f);
        block();
        processor.setSpread (seed % 2 == 0 ? 0.8f : 0.2f);
        block();
        processor.setLengthBars (15);
        processor.setLengthBars (16);
        block();
        processor.stepHistoryBack();
        processor.stepHistoryForward();
        processor.noteOnChordSlot (3);
        block();
        processor.noteOffChordSlot (true);
        block();
        benchmark::DoNotOptimize (processor.getEventsSnapshot().size());
    }
    state.counters["longest_lock_hold_us"] = processor.getLongestStateLockHoldMicroseconds();
}
BENCHMARK (stateLockLongestHold)->Unit (benchmark::kMillisecond)->Iterations (40);

// The audio callback with a dense 16-bar phrase: MIDI scheduling, the
// preview synth and the space effect.
void processBlockDensePhrase (benchmark::State& state)
{
    KorvuAudioProcessor processor;
    useHeaviestSettings (processor, 16);
    processor.generateNewPhrase (7u);
    processor.prepareToPlay (48000.0, 512);
    processor.setPlaying (true);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (1 << 16);
    for (auto _ : state)
    {
        midi.clear();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    const double blockSeconds = 512.0 / 48000.0;
    state.counters["realtime_share"] = benchmark::Counter (
        (double) state.iterations() * blockSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (processBlockDensePhrase)->Unit (benchmark::kMicrosecond);

// What GENERATE costs end to end: rhythm, chords, voicing, humanisation,
// performance and schedule.
void generatePhrase (benchmark::State& state)
{
    KorvuAudioProcessor processor;
    useHeaviestSettings (processor, (int) state.range (0));
    std::uint32_t seed = 1;
    for (auto _ : state)
        processor.generateNewPhrase (seed++);
}
BENCHMARK (generatePhrase)->Arg (4)->Arg (8)->Arg (16)->Unit (benchmark::kMicrosecond);

void exportPerformanceMidi (benchmark::State& state)
{
    KorvuAudioProcessor processor;
    useHeaviestSettings (processor, 16);
    processor.generateNewPhrase (3u);
    const auto notes = processor.getPerformedNotesSnapshot();
    for (auto _ : state)
    {
        juce::MemoryOutputStream stream;
        MidiExporter::buildMidiFileFromPerformance (notes, StemType::All, 120.0, 16).writeTo (stream, 0);
        benchmark::DoNotOptimize (stream.getData());
    }
    state.counters["notes"] = (double) notes.size();
}
BENCHMARK (exportPerformanceMidi)->Unit (benchmark::kMicrosecond);
} // namespace
