/*
 * Tests the audio side of the standalone app without sound hardware. A fake device gives a JUCE
 * player its sample rate and block size, the player runs a MidiTapProcessor wrapped round a small
 * instrument, and a sink records the MIDI that the tap passes on. The test calls the player's
 * device callbacks itself, so each block runs on the test's own thread. A separate test looks at
 * the audio device types that JUCE offers.
 */
#include "app/JackMidiOutput.h"
#include "app/Juce7Adaptations.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

#include <vector>

using namespace Korvu;

namespace
{
//==============================================================================
/** A stereo output device, as the player sees one. */
class FakeDevice final : public juce::AudioIODevice
{
public:
    FakeDevice() : AudioIODevice ("Fake Out", "Fake") {}

    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double, int) override
    {
        // Only the output mask is kept, since the device has no inputs.
        activeOutputs = outputs;
        opened = true;
        return {};
    }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* callback) override
    {
        // The callback learns the rate and block size before the device counts as playing, the
        // order in which a real device starts.
        if (callback != nullptr)
            callback->audioDeviceAboutToStart (this);
        playing = callback != nullptr;
    }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    // The value is a bit mask: 3 sets bits 0 and 1, the left and right channels.
    juce::BigInteger activeOutputs { 3 };
    bool opened = false, playing = false;
};

/** A stereo instrument that plays a note at sample 10 of every block and writes a constant. */
class NotePlayer final : public juce::AudioProcessor
{
public:
    NotePlayer() : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)) {}

    const juce::String getName() const override { return "NotePlayer"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    void prepareToPlay (double rate, int block) override
    {
        // These fields let the test see which rate and block size reached the plug-in, and whether
        // its last call was a prepare or a release.
        preparedRate = rate;
        preparedBlock = block;
        prepared = true;
    }
    void releaseResources() override { prepared = false; }
    using AudioProcessor::processBlock;
    // The using line above keeps the base class's double-precision overload visible, which this
    // override would otherwise hide.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.25f, buffer.getNumSamples());
        // Position 10 is neither 0 nor the block's end, so a tap that moved events to a block edge
        // would show up. Blocks must be longer than 10 samples.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
        ++blocks;
    }
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    double preparedRate = 0.0;
    int preparedBlock = 0;
    bool prepared = false;
    int blocks = 0;
};

struct RecordingSink final : MidiBlockSink
{
    struct Block
    {
        std::vector<int> positions;
        int numSamples = 0;
    };
    std::vector<Block> blocks;

    void midiBlockProduced (const juce::MidiBuffer& midi, int numSamples) noexcept override
    {
        Block block;
        block.numSamples = numSamples;
        // Positions are copied out because the buffer belongs to the caller and is only lent for
        // this call.
        for (const auto metadata : midi)
            block.positions.push_back (metadata.samplePosition);
        blocks.push_back (block);
    }
};

//==============================================================================
// The standalone build offers both Linux audio systems in its settings.
TEST (StandaloneAudio, TheDeviceTypesOfferJackAndAlsa)
{
    juce::AudioDeviceManager devices;
    juce::StringArray names;
    // Only the type names are read; no device is opened, so the test needs no sound card.
    for (auto* type : devices.getAvailableDeviceTypes())
        names.add (type->getTypeName());

    EXPECT_TRUE (names.contains ("ALSA")) << names.joinIntoString (", ").toStdString();
    EXPECT_TRUE (names.contains ("JACK")) << names.joinIntoString (", ").toStdString();
}

// The player plays the plug-in through the tap as it would play it directly,
// and the tap hands each block's MIDI on at the positions it was made at.
TEST (MidiTap, ThePlayerPlaysThePluginThroughItAndItsMidiReachesTheSink)
{
    NotePlayer plugin;
    RecordingSink sink;
    FakeDevice device;
    juce::AudioProcessorPlayer player;

    // The player has no sample rate yet, so the plug-in is prepared only once
    // audioDeviceAboutToStart has told it about the device.
    player.setProcessor (&plugin);
    device.open ({}, 3, 48000.0, 256);
    player.audioDeviceAboutToStart (&device);
    ASSERT_TRUE (plugin.prepared);

    MidiTapProcessor tap (plugin, sink);
    // The plug-in is already being played when the tap takes its place. A release that reached it
    // after its last prepare would leave prepared false, and the checks below would catch that.
    tap.installIn (player);
    EXPECT_TRUE (plugin.prepared) << "installing the tap left the plug-in released";
    EXPECT_EQ (plugin.preparedRate, 48000.0);
    EXPECT_EQ (plugin.preparedBlock, 256);
    EXPECT_EQ (plugin.getTotalNumOutputChannels(), 2);

    std::vector<float> left (256, 0.0f), right (256, 0.0f);
    float* outputs[] { left.data(), right.data() };
    // One block is run by hand: no inputs, two outputs of 256 samples. The first left and last
    // right samples are then checked, so both channels and both ends of the block are covered.
    player.audioDeviceIOCallbackWithContext (nullptr, 0, outputs, 2, 256, {});

    EXPECT_EQ (plugin.blocks, 1);
    EXPECT_EQ (left[0], 0.25f);
    EXPECT_EQ (right[255], 0.25f);
    ASSERT_EQ (sink.blocks.size(), 1u);
    EXPECT_EQ (sink.blocks[0].positions, std::vector<int> { 10 });
    EXPECT_EQ (sink.blocks[0].numSamples, 256);

    // A suspended plug-in is neither run nor heard.
    plugin.suspendProcessing (true);
    // The buffers still hold 0.25 from the block before, so a 0 afterwards proves that silence was
    // written and the output not just left alone.
    player.audioDeviceIOCallbackWithContext (nullptr, 0, outputs, 2, 256, {});
    EXPECT_EQ (plugin.blocks, 1);
    EXPECT_EQ (left[0], 0.0f);
    EXPECT_EQ (sink.blocks.size(), 1u);
    plugin.suspendProcessing (false);

    // The player keeps a plain pointer to the tap, and the tap, declared later, is destroyed
    // first. Clearing it here keeps the player's destructor from reaching a tap that is gone.
    player.setProcessor (nullptr);
    EXPECT_FALSE (plugin.prepared) << "releasing the tap releases the plug-in";
}

} // namespace
