#pragma once

#include "editor/ControlWiring.h"
#include "editor/MidiDragHandleComponent.h"
#include "editor/WindowActions.h"

#include <array>

namespace Korvu
{

/**
    The rack along the bottom of the window, in four modules: harmony
    (generate, mutate), voicing and expression (spice, spread, motion, feel),
    the preview instrument and its space, and MIDI export (the drag handles,
    export, and clearing a recorded take).
*/
class BottomRackComponent : public juce::Component
{
public:
    static constexpr int kHeight = 152;

    BottomRackComponent (KorvuAudioProcessor& processor, WindowActions& window);

    void paint (juce::Graphics& g) override;
    void resized() override;
    /** The chrome under the controls, which the window caches with its own backdrop. */
    void paintBackdrop (juce::Graphics& g) const;

    /** The clear button shows while there is a take, and the main handle drags it. */
    void followTake();
    /** The box and knobs show the processor's settings (after automation or a restored state). */
    void showSettings();
    /** What this part draws that can change behind its back. */
    std::uint64_t getLookSignature() const;

    /** A control by its member name, for tests and accessibility tools. */
    juce::Component* findControl (const juce::String& name);

private:
    void setUpHarmony();
    void setUpVoicing();
    void setUpInstrument();
    void setUpExport();
    void placeKnobs();
    void placeExport();
    std::array<std::pair<const juce::Slider*, const char*>, 5> getKnobs() const;

    KorvuAudioProcessor& processor;
    WindowActions& window;
    ControlWiring wiring;

    juce::Rectangle<int> harmonyModuleBounds, voicingModuleBounds, instrumentModuleBounds, exportModuleBounds;
    juce::TextButton generateButton { "GENERATE" }, mutateButton { "MUTATE" };
    juce::Slider spiceKnob;
    float lastSpiceCommitValue = 0.45f;
    juce::Slider spreadKnob, motionKnob, feelKnob;
    juce::ComboBox instrumentBox;
    juce::Slider spaceKnob;
    MidiDragHandleComponent dragAllHandle, dragChordsHandle, dragBassHandle, dragToplineHandle;
    juce::TextButton exportButton { "EXPORT" }, clearTakeButton { "CLEAR" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BottomRackComponent)
};

} // namespace Korvu
