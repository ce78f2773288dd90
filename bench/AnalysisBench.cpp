#include "analysis/ProgressionAnalyzer.h"
#include "export/MidiExporter.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

using namespace Korvu;

namespace
{
/** Sixteen bars as Korvu itself plays them (arpeggiated chords, walking bass, melodic
    topline), written as the MIDI file a user would drag back in. */
juce::MemoryBlock sixteenBarFile()
{
    KorvuAudioProcessor processor;
    processor.setLengthBars (16);
    processor.setMoodType (MoodType::JazzLateNight);
    processor.setPlayStyle (PlayStyle::MorphingArp);
    processor.setBassStyle (BassStyle::Walking);
    processor.setToplineMode (ToplineMode::Melodic);
    processor.generateNewPhrase (2024);

    const auto file = MidiExporter::buildMidiFileFromPerformance (processor.getPerformedNotesSnapshot(), StemType::All,
                                                                 processor.getBpm(), 16);
    juce::MemoryOutputStream out;
    file.writeTo (out, 0);
    return out.getMemoryBlock();
}

void importSixteenBarMidiFile (benchmark::State& state)
{
    const auto bytes = sixteenBarFile();
    size_t slots = 0;
    for (auto _ : state)
    {
        const auto result = ProgressionAnalyzer::analyzeMidiData (bytes.getData(), bytes.getSize());
        slots = result.progression.slots.size();
        benchmark::DoNotOptimize (slots);
    }
    state.counters["slots"] = (double) slots;
    state.counters["fileBytes"] = (double) bytes.getSize();
}
} // namespace

// A frame at 60 Hz is about 16.7 ms; the import should take a small part of one.
BENCHMARK (importSixteenBarMidiFile)->Unit (benchmark::kMillisecond)->Repetitions (9)->ReportAggregatesOnly (true);
