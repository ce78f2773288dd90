#pragma once

// What the standalone app adds to JUCE 7.0.5's StandalonePluginHolder, in one
// place; check it again when Korvu moves to a newer JUCE. (The build side,
// JUCE_JACK and the JACK client's name, is in cmake/KorvuJuce.cmake.)

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

namespace Korvu
{

class MidiBlockSink;

/**
    The holder's AudioProcessorPlayer sends the plug-in's MIDI only to a
    juce::MidiOutput, which on Linux is an ALSA sequencer port, and JUCE's
    JACK device has no MIDI ports. This processor stands in for the plug-in
    in the player: it passes every call through and then hands the block's
    MIDI to a sink (the JACK MIDI port). The player still sends the same
    MIDI to the MIDI output chosen in the audio settings.

    Install it with installIn(); the player must be told to stop using it
    (player.setProcessor (nullptr)) before it is destroyed. The holder's own
    state menu ("Reset to default state", "Load a saved state") would put
    the plug-in back without the tap; Korvu's window does not show it.
*/
class MidiTapProcessor final : public juce::AudioProcessor
{
public:
    MidiTapProcessor (juce::AudioProcessor& plugin, MidiBlockSink& sink);

    /** Puts the tap between the player and the plug-in it plays now. */
    void installIn (juce::AudioProcessorPlayer& player);

    const juce::String getName() const override { return plugin.getName(); }
    bool acceptsMidi() const override { return plugin.acceptsMidi(); }
    bool producesMidi() const override { return plugin.producesMidi(); }
    bool isMidiEffect() const override { return plugin.isMidiEffect(); }
    double getTailLengthSeconds() const override { return plugin.getTailLengthSeconds(); }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    /** The plug-in's buses as they are now, so the player sees the same layout through the tap. */
    static BusesProperties busesOf (const juce::AudioProcessor& plugin);

    juce::AudioProcessor& plugin;
    MidiBlockSink& sink;

    JUCE_DECLARE_NON_COPYABLE (MidiTapProcessor)
};

} // namespace Korvu
