/*
 * Measures a whole processor under demanding settings: how long its state lock is held, and what
 * an audio block, a new phrase and a MIDI export cost. Each benchmark builds its own processor and
 * applies the shared settings before its timed loop. Edits and audio blocks alternate on one
 * thread, so the lock figure is a hold time, not a wait that was observed.
 */
#include "export/MidiExporter.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

using namespace Korvu;

namespace
{
// Call this before generateNewPhrase, so that the phrase is made with these settings.
void useHeaviestSettings (KorvuAudioProcessor& processor, int bars)
{
    processor.getDocument().setSetting (SettingId::mood, MoodType::NeoSoulLush);
    processor.getDocument().setSetting (SettingId::phrasing, PhrasingMode::Groove);
    processor.getDocument().setSetting (SettingId::spice, 0.9f);
    processor.getDocument().setSetting (SettingId::playStyle, PlayStyle::MorphingArp);
    processor.getDocument().setSetting (SettingId::motion, 1.0f);
    processor.getDocument().setSetting (SettingId::feel, 0.7f);
    processor.getDocument().setSetting (SettingId::toplineMode, ToplineMode::Melodic);
    processor.getDocument().setSetting (SettingId::bassStyle, BassStyle::Pulse);
    processor.getDocument().setSetting (SettingId::lengthBars, bars);
}

// The longest time any operation holds the state lock: what the audio thread
// may ever have to wait for. Every editor operation runs, with audio blocks
// in between.
void stateLockLongestHold (benchmark::State& state)
{
    KorvuAudioProcessor processor;
    useHeaviestSettings (processor, 16);
    processor.prepareToPlay (48000.0, 512);
    processor.getPlayer().setPlaying (true);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Reserves 64 KiB once, so that adding events need not grow the buffer while blocks are
    // measured; clear() keeps the storage.
    midi.ensureSize (1 << 16);
    const auto block = [&]
    {
        // The same buffer carries MIDI in and out, so without this the events of one block would
        // be fed into the next.
        midi.clear();
        processor.processBlock (buffer, midi);
    };

    // Locks taken during the setup above must not count towards the maximum.
    processor.resetStateLockStatistics();
    std::uint32_t seed = 1;
    for (auto _ : state)
    {
        processor.getDocument().generateNewPhrase (seed++);
        block();
        processor.getDocument().mutateCurrentPhrase();
        block();
        processor.getDocument().rerollPerformancePattern();
        block();
        // The seed has already been advanced above, so it is 2 in the first iteration and gives
        // 1.0, then 3 and gives 0.9. Alternating makes each iteration pass a different value from
        // the one before.
        processor.getDocument().setSetting (SettingId::motion, seed % 2 == 0 ? 1.0f : 0.9f);
        block();
        processor.getDocument().setSetting (SettingId::spread, seed % 2 == 0 ? 0.8f : 0.2f);
        block();
        // Passing through 15 makes the return to 16 a change of length as well, and the pair ends
        // on sixteen bars.
        processor.getDocument().setSetting (SettingId::lengthBars, 15);
        processor.getDocument().setSetting (SettingId::lengthBars, 16);
        block();
        processor.getDocument().stepHistoryBack();
        processor.getDocument().stepHistoryForward();
        processor.getPlayer().noteOnChordSlot (3);
        block();
        processor.getPlayer().noteOffChordSlot (true);
        block();
        benchmark::DoNotOptimize (processor.getDocument().getEventsSnapshot().size());
    }
    // This is a maximum since the reset, not a sum, so it is not divided by the iterations.
    state.counters["longest_lock_hold_us"] = processor.getLongestStateLockHoldMicroseconds();
}
// A maximum can only grow with more samples, so a fixed iteration count keeps runs comparable.
BENCHMARK (stateLockLongestHold)->Unit (benchmark::kMillisecond)->Iterations (40);

// The audio callback with a dense 16-bar phrase: MIDI scheduling, the
// preview synth and the space effect.
void processBlockDensePhrase (benchmark::State& state)
{
    KorvuAudioProcessor processor;
    useHeaviestSettings (processor, 16);
    processor.getDocument().generateNewPhrase (7u);
    processor.prepareToPlay (48000.0, 512);
    processor.getPlayer().setPlaying (true);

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
    // The rate is seconds of audio rendered per second of processing, and inverting it gives the
    // share of real time used. A block lasts about 10.67 ms, so one that takes 0.1 ms gives about
    // 0.009; at 1 the processing takes as long as the audio.
    state.counters["realtime_share"] = benchmark::Counter (
        (double) state.iterations() * blockSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (processBlockDensePhrase)->Unit (benchmark::kMicrosecond);

// What GENERATE costs end to end: rhythm, chords, voicing, humanisation,
// performance and schedule.
void generatePhrase (benchmark::State& state)
{
    KorvuAudioProcessor processor;
    // The argument is the phrase length in bars: 4, 8 or 16.
    useHeaviestSettings (processor, (int) state.range (0));
    std::uint32_t seed = 1;
    for (auto _ : state)
        processor.getDocument().generateNewPhrase (seed++);
}
BENCHMARK (generatePhrase)->Arg (4)->Arg (8)->Arg (16)->Unit (benchmark::kMicrosecond);

void exportPerformanceMidi (benchmark::State& state)
{
    KorvuAudioProcessor processor;
    useHeaviestSettings (processor, 16);
    processor.getDocument().generateNewPhrase (3u);
    // Taken once outside the loop, so only building and writing the file is timed.
    const auto notes = processor.getDocument().getPerformedNotesSnapshot();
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
