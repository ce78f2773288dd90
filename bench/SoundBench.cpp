#include "sound/PreviewSynth.h"
#include "sound/SpaceEffect.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

using namespace Korvu;

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;
constexpr double kBlockSeconds = kBlockSize / kSampleRate;

/** The synthesiser and the space effect as the processor runs them, denormals flushed as its processBlock does. */
struct PreviewChain
{
    PreviewChain()
    {
        synth.prepare (kSampleRate, kBlockSize);
        space.prepare (kSampleRate);
        space.setSpaceAmount (0.5f);
    }

    void renderBlock (const juce::MidiBuffer& midi)
    {
        buffer.clear();
        synth.renderNextBlock (buffer, midi, 0, kBlockSize);
        space.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    PreviewSynth synth;
    SpaceEffect space;
    juce::AudioBuffer<float> buffer { 2, kBlockSize };
};

void addSharedCounters (benchmark::State& state, int voices)
{
    using benchmark::Counter;
    if (voices > 0)
        state.counters["ns_per_voice_sample"] = Counter (voices * kBlockSize * 1.0e-9,
                                                         Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["realtime_percent"] = Counter (kBlockSeconds / 100.0,
                                                  Counter::kIsIterationInvariantRate | Counter::kInvert);
}

/** 24 held notes over four octaves, restarted every two seconds so the
    envelopes (and with them the filter cut-offs) keep moving as in playing.
    The voices run four at a time in vector lanes (one_voice_at_a_time:0) or
    one at a time, the reference path (1). */
void twentyFourVoices (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    PreviewChain chain;
    chain.synth.setPreset ((InstrumentPreset) state.range (0));
    const bool oneAtATime = state.range (1) != 0;
    chain.synth.setVoiceRendering (oneAtATime ? VoiceRendering::oneVoiceAtATime : VoiceRendering::vectorLanes);
    state.SetLabel (std::string (PreviewSynth::getPresetDisplayName (chain.synth.getPreset()))
                    + (oneAtATime ? ", one voice at a time" : ", vector lanes"));

    juce::MidiBuffer chord;
    for (int i = 0; i < PreviewSynth::kNumVoices; ++i)
        chord.addEvent (juce::MidiMessage::noteOn (1, 36 + 2 * i, (juce::uint8) 100), 0);
    const juce::MidiBuffer none;

    const int restartBlocks = (int) (2.0 / kBlockSeconds);
    int block = 0;

    for (auto _ : state)
    {
        const bool restart = block++ % restartBlocks == 0;
        if (restart)
            chain.synth.allNotesOff();

        chain.renderBlock (restart ? chord : none);
    }

    if (chain.synth.getNumActiveVoices() != PreviewSynth::kNumVoices)
        state.SkipWithError ("not every voice was sounding");

    addSharedCounters (state, PreviewSynth::kNumVoices);
}
BENCHMARK (twentyFourVoices)
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, 7, 1), { 0, 1 } })
    ->ArgNames ({ "preset", "one_voice_at_a_time" })
    ->Unit (benchmark::kMicrosecond);

/** Silence long after a note: the echo, reverb and DC-tracker tails have decayed
    into the denormal range. With denormals flushed (as processBlock runs) this
    must cost what idleWithNoVoices costs; the unflushed run shows why
    processBlock has to flush them. */
void silentTailAfterNote (benchmark::State& state)
{
    std::optional<juce::ScopedNoDenormals> noDenormals;
    if (state.range (0) != 0)
        noDenormals.emplace();
    PreviewChain chain;

    juce::MidiBuffer noteOn, noteOff;
    noteOn.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110), 0);
    noteOff.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    const juce::MidiBuffer none;

    chain.renderBlock (noteOn);
    for (int i = 0; i < (int) (0.5 / kBlockSeconds); ++i)
        chain.renderBlock (none);
    chain.renderBlock (noteOff);
    for (int i = 0; i < (int) (90.0 / kBlockSeconds); ++i)
        chain.renderBlock (none);

    for (auto _ : state)
        chain.renderBlock (none);

    addSharedCounters (state, 0);
}
BENCHMARK (silentTailAfterNote)->Arg (1)->Arg (0)->ArgName ("flush_denormals")->Unit (benchmark::kMicrosecond);

void idleWithNoVoices (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    PreviewChain chain;
    const juce::MidiBuffer none;

    for (auto _ : state)
        chain.renderBlock (none);

    addSharedCounters (state, 0);
}
BENCHMARK (idleWithNoVoices)->Unit (benchmark::kMicrosecond);
} // namespace
