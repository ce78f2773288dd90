#pragma once

#include "app/MidiCycleQueue.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>

namespace Korvu
{

/** Receives the MIDI the plug-in made in each audio block, on the audio thread. */
class MidiBlockSink
{
public:
    virtual ~MidiBlockSink() = default;
    /** Must not allocate, lock or wait. */
    virtual void midiBlockProduced (const juce::MidiBuffer& midi, int numSamples) noexcept = 0;
};

/**
    A JACK MIDI output port for the standalone app: "Korvu MIDI:midi_out".

    JUCE 7's JACK audio device registers audio ports only, so the MIDI the
    plug-in plays goes out through a JACK client of Korvu's own. It is fed
    from the audio callback while the audio device is JACK (the sound client
    and this one then share JACK's frame clock) and sends each event exactly
    one period after the sound it belongs to.

    libjack is loaded at run time, as JUCE does, so the app starts on systems
    without JACK. open() and close() run on the message thread;
    midiBlockProduced() on the audio thread of JUCE's JACK client.
*/
class JackMidiOutput final : public MidiBlockSink,
                             private juce::AsyncUpdater
{
public:
    JackMidiOutput() = default;
    ~JackMidiOutput() override;

    /** Opens the client and its port; false (with a reason in getLastError()) when JACK is not there. */
    bool open (const juce::String& clientName = "Korvu MIDI");
    void close();
    bool isOpen() const noexcept { return client != nullptr; }

    /** The port's full name, e.g. "Korvu MIDI:midi_out"; empty while closed. */
    juce::String getPortName() const;
    juce::String getLastError() const { return lastError; }
    /** Events that did not fit the queue since opening. */
    int getNumDropped() const noexcept { return queue.getNumDropped(); }

    void midiBlockProduced (const juce::MidiBuffer& midi, int numSamples) noexcept override;

private:
    struct Jack;

    static int processCallback (std::uint32_t numFrames, void* self);
    static void shutdownCallback (void* self);
    int process (std::uint32_t numFrames) noexcept;
    void handleAsyncUpdate() override;

    void* client = nullptr; // jack_client_t
    void* port = nullptr;   // jack_port_t
    juce::String lastError;

    MidiCycleQueue queue;

    // The producer marks itself busy before it looks at `accepting`, and
    // close() clears `accepting` before it waits for `producerBusy` to fall,
    // so the client is never closed under a producer that is using it.
    std::atomic<bool> accepting { false };
    std::atomic<bool> producerBusy { false };
    std::atomic<bool> serverGone { false };

    // The producer's place in the current JACK cycle, for callbacks that
    // split one cycle into several blocks.
    std::uint32_t producerCycle = 0;
    std::uint32_t producerOffset = 0;
    bool producerHasCycle = false;

    JUCE_DECLARE_NON_COPYABLE (JackMidiOutput)
};

} // namespace Korvu
