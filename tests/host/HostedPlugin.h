#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>
#include <vector>

namespace KorvuHostTest
{

enum class Format
{
    vst3,
    lv2
};

const char* getFormatName (Format format);

/** One MIDI note message the hosted plug-in sent, at the host's wall-clock sample. */
struct OutputEvent
{
    juce::int64 sample = 0;
    int channel = 1;
    int pitch = 0;
    int velocity = 0;
    bool isOn = false;

    bool operator== (const OutputEvent& o) const
    {
        return sample == o.sample && channel == o.channel && pitch == o.pitch && velocity == o.velocity && isOn == o.isOn;
    }
};

/** Loads the built Korvu bundles through JUCE's own VST3 and LV2 hosting.
    JUCE 7's LV2 host finds bundles only in ~/.lv2 and the system folders, so
    the test runs with a private HOME (set by CTest) and links the LV2 bundle
    into its ~/.lv2. */
class PluginHost
{
public:
    PluginHost();

    /** A fresh, prepared instance, or null with the reason in error. */
    std::unique_ptr<juce::AudioPluginInstance> create (Format format, double sampleRate, int maximumBlockSize,
                                                       juce::String& error);

private:
    juce::AudioPluginFormatManager formats;
    juce::String setupError;
};

/** Calls processBlock on a hosted instance and collects its MIDI note output. */
class BlockRunner
{
public:
    BlockRunner (juce::AudioPluginInstance& instance, int maximumBlockSize);

    /** One block of numSamples starting at the host's wall-clock sample wallStart,
        with the given MIDI arriving on the plug-in's input. */
    void process (juce::int64 wallStart, int numSamples, const juce::MidiBuffer& input = {});

    const std::vector<OutputEvent>& getOutput() const noexcept { return output; }

private:
    juce::AudioPluginInstance& instance;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::vector<OutputEvent> output;
};

/** The tempo a hosted instance's performance is rendered at. Korvu times its
    blocks at a host's tempo at once, but renders its performance at it on
    its own message thread, up to a timer period later; the tempo it has
    rendered at is the "bpm" of the state a host saves from it. */
class RenderedTempoWatch
{
public:
    /** How long a host waits for the rendering before it gives up. */
    static constexpr double kTimeoutMs = 5000.0;

    /** How long the host waits on after the state says the tempo: the state
        says it just before the new performance replaces the old one (a
        rendering takes well under a millisecond). */
    static constexpr int kSettleMs = 100;

    RenderedTempoWatch (Format format, juce::AudioPluginInstance& instance);

    /** The "bpm" of the instance's state, if there is one. */
    std::optional<double> readRenderedBpm() const;

    /** Polls the state until it says bpm, then lets the rendering settle;
        how many milliseconds the state took, or nothing after kTimeoutMs. */
    std::optional<double> waitUntilRenderedAt (double bpm) const;

private:
    Format format;
    juce::AudioPluginInstance& instance;
};

} // namespace KorvuHostTest
