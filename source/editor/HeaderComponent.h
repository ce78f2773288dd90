#pragma once

#include "editor/AudioOutputNotice.h"
#include "editor/ControlWiring.h"
#include "editor/WindowActions.h"

namespace Korvu
{

/**
    The strip along the top of the window: the wordmark, the transport (play,
    record, loop, host sync), the phrase's key, scale, mood and phrasing, its
    length in bars, the tempo, the CPU read-out (or the notice that there is
    no sound) and the settings button.
*/
class HeaderComponent : public juce::Component
{
public:
    static constexpr int kHeight = 54;

    HeaderComponent (KorvuAudioProcessor& processor, WindowActions& window);

    void paint (juce::Graphics& g) override;
    void resized() override;
    /** The chrome under the controls, which the window caches with its own backdrop. */
    void paintBackdrop (juce::Graphics& g) const;

    /** Play or stop; without an audio output Play stays off and the notice says why. */
    void startOrStopPlaying (bool play);
    /** Shows the notice while the standalone app has no audio output, and
        stops a playback nobody could hear. True while there is an output. */
    bool followAudioOutput();

    /** Once a tick: the transport, the recorder and the tempo as the processor has them. */
    void followProcessor();
    /** The bar buttons stop at the shortest and longest phrase. */
    void followProgression();
    /** The boxes show the processor's settings (after automation or a restored state). */
    void showSettings();
    /** What this part draws that can change behind its back. */
    std::uint64_t getLookSignature() const;

    /** Takes the CPU load the next paint shows. */
    void readCpuLoad();
    /** Repaints the read-out if the load it shows has changed; returns the area, or nothing. */
    juce::Rectangle<int> repaintCpuLoadIfChanged();

    juce::Button& getSettingsButton() noexcept { return settingsButton; }
    /** A control by its member name, for tests and accessibility tools. */
    juce::Component* findControl (const juce::String& name);

private:
    void setUpTransport();
    void setUpPhraseControls();
    void setUpTempo();
    void stepBars (int step);
    void showRecorderState();
    juce::String getCpuMeterText() const;

    KorvuAudioProcessor& processor;
    WindowActions& window;
    ControlWiring wiring;

    juce::TextButton playButton, recordButton, loopButton { "LOOP" }, syncButton { "SYNC" };
    bool recordLayoutActive = false;
    juce::ComboBox keyBox, scaleBox, moodBox, phrasingBox;
    juce::TextButton barsDownButton { "-" }, barsUpButton { "+" };
    juce::Rectangle<int> barsValueBounds, barsGroupBounds;
    juce::Slider bpmSlider;
    juce::Rectangle<int> cpuMeterBounds;
    AudioOutputNotice audioOutputNotice;  // over the CPU read-out, while there is no sound
    juce::TextButton settingsButton;
    juce::String paintedCpuText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderComponent)
};

} // namespace Korvu
