/*
 * Checks the message shown for an output device that cannot be heard, and that a working device
 * gives an empty one. A stub device reports fixed answers for open, running and active channels,
 * so each row of a table can set up one condition without real hardware. A missing device is
 * checked separately, since there is no stub to describe it.
 */
#include "app/AudioOutputCheck.h"

#include <gtest/gtest.h>

using namespace Korvu;

namespace
{
/** A stereo output device in whatever condition a case needs. */
class StubDevice final : public juce::AudioIODevice
{
public:
    // The integer becomes a bit set of output channels: bit 0 is the left channel and bit 1 the
    // right, so 0b10 leaves just the right one on.
    StubDevice (bool isOpenNow, bool isRunning, int activeOutputBits)
        : AudioIODevice ("Stub Out", "Stub"), opened (isOpenNow), running (isRunning), outputs (activeOutputBits)
    {
    }

    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }
    // Opening, closing, starting and stopping leave the flags untouched, so the device stays in
    // the condition its row asked for.
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return running; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return outputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    bool opened, running;
    juce::BigInteger outputs;
};

TEST (AudioOutputCheck, NamesWhyADevicePlaysNothing)
{
    struct Case
    {
        const char* what;
        bool open, running;
        int outputs;
        const char* problem;  // empty: it plays
    };
    // The closed device is also not running, yet the expected text says it is not open, so that
    // test has to come first. One active channel is enough to count as playing.
    const Case cases[] {
        { "open, running, stereo", true, true, 0b11, "" },
        { "open, running, only the right channel", true, true, 0b10, "" },
        { "closed", false, false, 0b11, "The audio device \"Stub Out\" is not open." },
        { "open but stopped", true, false, 0b11, "The audio device \"Stub Out\" is not running." },
        { "open and running with every output off", true, true, 0, "Every output channel of \"Stub Out\" is switched off." },
    };

    for (const auto& c : cases)
    {
        StubDevice device (c.open, c.running, c.outputs);
        EXPECT_EQ (findAudioOutputProblem (&device), juce::String (c.problem)) << c.what;
    }

    // Without a device there is no name to quote, so this message stands apart from the others.
    EXPECT_EQ (findAudioOutputProblem (nullptr), "No audio output device is open.");
}
} // namespace
