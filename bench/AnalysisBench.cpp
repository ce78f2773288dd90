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
    processor.getDocument().setSetting (SettingId::lengthBars, 16);
    processor.getDocument().setSetting (SettingId::mood, MoodType::JazzLateNight);
    processor.getDocument().setSetting (SettingId::playStyle, PlayStyle::MorphingArp);
    processor.getDocument().setSetting (SettingId::bassStyle, BassStyle::Walking);
    processor.getDocument().setSetting (SettingId::toplineMode, ToplineMode::Melodic);
    processor.getDocument().generateNewPhrase (2024);

    const auto file = MidiExporter::buildMidiFileFromPerformance (processor.getDocument().getPerformedNotesSnapshot(), StemType::All,
                                                                 processor.getDocument().settings().getBpm(), 16);
    juce::MemoryOutputStream out;
    file.writeTo (out, 0);
    return out.getMemoryBlock();
}

/** The busiest grid: a note starts on every sixteenth of sixteen bars (four-note
    arpeggios over a held bass), so every cell is a possible chord change. */
juce::MemoryBlock sixteenBarsOfSixteenths()
{
    const int chords[][4] { { 48, 52, 55, 59 }, { 45, 48, 52, 55 }, { 41, 45, 48, 52 }, { 43, 47, 50, 53 } };
    juce::MidiMessageSequence track;
    for (int bar = 0; bar < 16; ++bar)
    {
        const auto& chord = chords[bar % 4];
        const double barTick = bar * 4 * 480.0;
        track.addEvent (juce::MidiMessage::noteOn (2, chord[0] - 12, (juce::uint8) 100), barTick);
        track.addEvent (juce::MidiMessage::noteOff (2, chord[0] - 12), barTick + 4 * 480.0 - 10.0);
        for (int step = 0; step < 16; ++step)
        {
            const double tick = barTick + step * 120.0;
            track.addEvent (juce::MidiMessage::noteOn (1, chord[step % 4] + 12, (juce::uint8) 80), tick);
            track.addEvent (juce::MidiMessage::noteOff (1, chord[step % 4] + 12), tick + 100.0);
        }
    }
    track.sort();
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (track);
    juce::MemoryOutputStream out;
    file.writeTo (out, 0);
    return out.getMemoryBlock();
}

void importMidiFile (benchmark::State& state, const juce::MemoryBlock& bytes)
{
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

void importSixteenBarMidiFile (benchmark::State& state) { importMidiFile (state, sixteenBarFile()); }
void importSixteenBarsOfSixteenths (benchmark::State& state) { importMidiFile (state, sixteenBarsOfSixteenths()); }
} // namespace

// A frame at 60 Hz is about 16.7 ms; the import should take a small part of one.
BENCHMARK (importSixteenBarMidiFile)->Unit (benchmark::kMillisecond)->Repetitions (9)->ReportAggregatesOnly (true);
BENCHMARK (importSixteenBarsOfSixteenths)->Unit (benchmark::kMillisecond)->Repetitions (9)->ReportAggregatesOnly (true);
