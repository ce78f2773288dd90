#include "editor/PluginEditor.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace Korvu;

namespace
{
constexpr int kTicksPerSecond = 30;
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 400;  // four blocks a tick at 48 kHz

/** A dense 16-bar phrase, the heaviest the timeline draws. */
void makeDensePhrase (KorvuAudioProcessor& processor)
{
    processor.getDocument().setSetting (SettingId::lengthBars, 16);
    processor.getDocument().setSetting (SettingId::playStyle, PlayStyle::MorphingArp);
    processor.getDocument().generateNewPhrase (4242u);
}

double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

// One whole frame of the window at 1x in the software renderer: what a tick
// cost when every tick repainted everything, and what a resize, a menu
// closing or a changed setting still costs.
void editorFullRepaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    KorvuAudioProcessor processor;
    makeDensePhrase (processor);

    KorvuAudioProcessorEditor editor (processor);
    juce::Image frame (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);

    double totalMs = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        juce::Graphics g (frame);
        editor.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (frame.getPixelAt (10, 10));
        totalMs += millisecondsSince (start);
    }
    state.counters["full_frame_ms"] = benchmark::Counter (totalMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK (editorFullRepaint)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);

// One second of playback at 1x: 30 ticks, each followed by painting exactly
// the areas that tick asked to repaint, as the window system would (one
// paint clipped to the list of areas). The audio that moves the playhead
// between ticks is not timed.
void editorPlaybackSecond (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    KorvuAudioProcessor processor;
    makeDensePhrase (processor);
    processor.getPlayer().setLooping (true);
    processor.prepareToPlay (kSampleRate, kBlockSize);

    KorvuAudioProcessorEditor editor (processor);
    auto& panel = editor.getPanel();
    juce::Image frame (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    {
        juce::Graphics g (frame);
        editor.paintEntireComponent (g, true);
    }

    juce::AudioBuffer<float> audio (2, kBlockSize);
    juce::MidiBuffer midi;
    processor.getPlayer().setPlaying (true);
    panel.refreshFrame();  // starting playback draws one whole frame; the second is what follows

    double totalMs = 0.0;
    for (auto _ : state)
    {
        double secondMs = 0.0;
        for (int tick = 0; tick < kTicksPerSecond; ++tick)
        {
            for (int block = 0; block < (int) kSampleRate / kTicksPerSecond / kBlockSize; ++block)
            {
                midi.clear();
                processor.processBlock (audio, midi);
            }

            const auto start = std::chrono::steady_clock::now();
            panel.refreshFrame();
            const auto& areas = panel.getAreasRepaintedByLastTick();
            if (! areas.isEmpty())
            {
                juce::Graphics g (frame);
                g.reduceClipRegion (areas);
                editor.paintEntireComponent (g, true);
            }
            secondMs += millisecondsSince (start);
        }
        benchmark::DoNotOptimize (frame.getPixelAt (10, 10));
        state.SetIterationTime (secondMs / 1000.0);
        totalMs += secondMs;
    }
    state.counters["paint_ms_per_playback_second"] = benchmark::Counter (totalMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK (editorPlaybackSecond)->Unit (benchmark::kMillisecond)->UseManualTime()->Repetitions (5)->ReportAggregatesOnly (true);
} // namespace
