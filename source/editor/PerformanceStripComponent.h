#pragma once

#include "editor/ControlWiring.h"
#include "editor/WindowActions.h"

namespace Korvu
{

/**
    The row under the header: how the chords are played (style, pattern and
    its re-roll, bass, topline, energy arc), the octave they sound in, and the
    steps back and forward through the progression's history.
*/
class PerformanceStripComponent : public juce::Component
{
public:
    static constexpr int kHeight = 38;

    PerformanceStripComponent (KorvuAudioProcessor& processor, WindowActions& window);

    void paint (juce::Graphics& g) override;
    void resized() override;
    /** The chrome under the controls, which the window caches with its own backdrop. */
    void paintBackdrop (juce::Graphics& g) const;

    /** The octave and history buttons stop where there is nothing further. */
    void followProgression();
    /** The boxes show the processor's settings (after automation or a restored state). */
    void showSettings();
    /** What this part draws that can change behind its back. */
    std::uint64_t getLookSignature() const;

    /** A control by its member name, for tests and accessibility tools. */
    juce::Component* findControl (const juce::String& name);

private:
    void setUpStyleControls();
    void setUpSteppers();
    /** A change to the progression, then the window shows it and takes the keys back. */
    void changeThen (const std::function<void()>& change);

    KorvuAudioProcessor& processor;
    WindowActions& window;
    ControlWiring wiring;

    juce::ComboBox playStyleBox, arpPatternBox;
    juce::TextButton rerollPatternButton;
    juce::ComboBox bassStyleBox, toplineModeBox, energyArcBox;
    juce::TextButton octaveDownButton { "-" }, octaveUpButton { "+" };
    juce::Rectangle<int> octaveValueBounds;
    juce::TextButton historyBackButton { "<" }, historyForwardButton { ">" };
    juce::Rectangle<int> historyLabelBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformanceStripComponent)
};

} // namespace Korvu
