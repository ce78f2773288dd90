#include "editor/PluginEditor.h"

#include <benchmark/benchmark.h>

using namespace Korvu;

namespace
{
// One frame of the window: the editor repaints all of itself 30 times a
// second while it is open, so this is the cost the message thread pays per
// tick (software renderer, 1x scale, a dense 16-bar phrase).
void editorFullRepaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    KorvuAudioProcessor processor;
    processor.setLengthBars (16);
    processor.setPlayStyle (PlayStyle::MorphingArp);
    processor.generateNewPhrase (4242u);

    KorvuAudioProcessorEditor editor (processor);
    juce::Image frame (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (frame);
        editor.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (frame.getPixelAt (10, 10));
    }
}
BENCHMARK (editorFullRepaint)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
} // namespace
