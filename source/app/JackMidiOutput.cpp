/*
 * Offers a MIDI output port to JACK through a library loaded at run time, so the program also
 * starts where JACK is missing. The producer stamps its events with frame times and queues them,
 * and JACK's process callback takes out the due ones and writes them to the port. The flags
 * accepting and producerBusy keep the producer off the client while it is being closed. When the
 * server goes away, its callback only sets flags and leaves the closing to the message thread.
 */
#include "app/JackMidiOutput.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <dlfcn.h>

#include <thread>
#include <type_traits>

namespace Korvu
{

/** The libjack functions the port needs, looked up once. */
struct JackMidiOutput::Jack
{
    // decltype takes the exact signature from the JACK header without calling the function, so
    // nothing here has to be linked against libjack.
    decltype (&::jack_client_open) clientOpen = nullptr;
    decltype (&::jack_client_close) clientClose = nullptr;
    decltype (&::jack_get_client_name) getClientName = nullptr;
    decltype (&::jack_port_register) portRegister = nullptr;
    decltype (&::jack_port_name) portName = nullptr;
    decltype (&::jack_set_process_callback) setProcessCallback = nullptr;
    decltype (&::jack_on_shutdown) onShutdown = nullptr;
    decltype (&::jack_activate) activate = nullptr;
    decltype (&::jack_deactivate) deactivate = nullptr;
    decltype (&::jack_port_get_buffer) portGetBuffer = nullptr;
    decltype (&::jack_midi_clear_buffer) midiClearBuffer = nullptr;
    decltype (&::jack_midi_event_write) midiEventWrite = nullptr;
    decltype (&::jack_last_frame_time) lastFrameTime = nullptr;

    // True only when every lookup succeeded. The pointers may be null otherwise, so open checks
    // this before it uses them.
    bool loaded = false;

    static const Jack& get()
    {
        // A local static is built once, on first use, even when threads race for it.
        static const Jack jack;
        return jack;
    }

private:
    Jack()
    {
        // Kept loaded for the life of the process, like JUCE's own handle.
        auto* library = dlopen ("libjack.so.0", RTLD_LAZY);
        if (library == nullptr)
            library = dlopen ("libjack.so", RTLD_LAZY);
        if (library == nullptr)
            return;

        const auto find = [library] (auto& function, const char* name)
        {
            function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (dlsym (library, name));
            return function != nullptr;
        };

        // The chain stops at the first missing function and leaves the later pointers null.
        loaded = find (clientOpen, "jack_client_open") && find (clientClose, "jack_client_close")
              && find (getClientName, "jack_get_client_name") && find (portRegister, "jack_port_register")
              && find (portName, "jack_port_name") && find (setProcessCallback, "jack_set_process_callback")
              && find (onShutdown, "jack_on_shutdown") && find (activate, "jack_activate")
              && find (deactivate, "jack_deactivate") && find (portGetBuffer, "jack_port_get_buffer")
              && find (midiClearBuffer, "jack_midi_clear_buffer") && find (midiEventWrite, "jack_midi_event_write")
              && find (lastFrameTime, "jack_last_frame_time");
    }
};

namespace
{
    jack_client_t* asClient (void* c) { return static_cast<jack_client_t*> (c); }
    jack_port_t* asPort (void* p) { return static_cast<jack_port_t*> (p); }
} // namespace

JackMidiOutput::~JackMidiOutput()
{
    // Drops a close still waiting from shutdownCallback, which must not run on a destroyed object;
    // the call below does that work.
    cancelPendingUpdate();
    close();
}

bool JackMidiOutput::open (const juce::String& clientName)
{
    if (isOpen())
        return true;

    const auto& jack = Jack::get();
    if (! jack.loaded)
    {
        lastError = "libjack is not installed";
        return false;
    }

    jack_status_t status {};
    // JackNoStartServer makes this fail when no server runs, instead of launching one.
    auto* newClient = jack.clientOpen (clientName.toRawUTF8(), JackNoStartServer, &status);
    if (newClient == nullptr)
    {
        lastError = "no JACK server is running (status " + juce::String ((int) status) + ")";
        return false;
    }

    auto* newPort = jack.portRegister (newClient, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (newPort == nullptr)
    {
        // Closed directly because the members are not set yet, and close() would return at once on
        // a null client.
        jack.clientClose (newClient);
        lastError = "JACK refused the MIDI port";
        return false;
    }

    // All of this must be in place before activate, since the process callback can run from then
    // on and reads client, port and queue.
    client = newClient;
    port = newPort;
    queue.clear();
    producerHasCycle = false;
    serverGone.store (false);

    jack.setProcessCallback (newClient, processCallback, this);
    jack.onShutdown (newClient, shutdownCallback, this);

    if (jack.activate (newClient) != 0)
    {
        lastError = "JACK would not start the MIDI client";
        // The members are set by now, so close() can undo everything.
        close();
        return false;
    }

    // Opens the gate for the producer last, once the client is running.
    accepting.store (true);
    lastError.clear();
    return true;
}

void JackMidiOutput::close()
{
    if (client == nullptr)
        return;

    // The order matters: the producer raises producerBusy before it reads accepting. It therefore
    // either sees false and leaves the client alone, or is seen as busy here and waited for.
    accepting.store (false);
    while (producerBusy.load())
        std::this_thread::yield();

    const auto& jack = Jack::get();
    // A client whose server is gone is not deactivated, but it still has to be closed to free it.
    if (! serverGone.load())
        jack.deactivate (asClient (client));
    jack.clientClose (asClient (client));

    client = nullptr;
    port = nullptr;
}

juce::String JackMidiOutput::getPortName() const
{
    if (port == nullptr)
        return {};
    return juce::String::fromUTF8 (Jack::get().portName (asPort (port)));
}

void JackMidiOutput::midiBlockProduced (const juce::MidiBuffer& midi, int numSamples) noexcept
{
    producerBusy.store (true);

    if (accepting.load())
    {
        const auto cycle = Jack::get().lastFrameTime (asClient (client));

        // A callback split into smaller blocks sees the same cycle several times.
        if (! producerHasCycle || cycle != producerCycle)
            producerOffset = 0;

        // Events placed outside the block are skipped, as their offset would point into another
        // block.
        for (const auto metadata : midi)
            if (metadata.samplePosition >= 0 && metadata.samplePosition < numSamples)
                queue.push (cycle + producerOffset + (std::uint32_t) metadata.samplePosition, metadata.data, metadata.numBytes);

        producerCycle = cycle;
        // Moves on by the block's length: in a 1024-frame cycle split into blocks of 256, sample
        // 10 of the third block is stamped cycle + 522.
        producerOffset += (std::uint32_t) juce::jmax (0, numSamples);
        producerHasCycle = true;
    }

    producerBusy.store (false);
}

// JACK takes a plain function and a pointer, so this static function leads back to the object.
int JackMidiOutput::processCallback (std::uint32_t numFrames, void* self)
{
    return static_cast<JackMidiOutput*> (self)->process (numFrames);
}

int JackMidiOutput::process (std::uint32_t numFrames) noexcept
{
    const auto& jack = Jack::get();
    auto* buffer = jack.portGetBuffer (asPort (port), numFrames);
    // JACK wants a MIDI output buffer cleared in each cycle before anything is written, even when
    // no event is due.
    jack.midiClearBuffer (buffer);

    const auto cycleStart = jack.lastFrameTime (asClient (client));
    queue.popDue (cycleStart, numFrames, numFrames, [&] (std::uint32_t offset, const std::uint8_t* data, int size)
    {
        jack.midiEventWrite (buffer, offset, data, (size_t) size);
    });
    return 0;
}

void JackMidiOutput::shutdownCallback (void* self)
{
    // The server went away: the client is dead and may only be closed, on the message thread.
    auto& output = *static_cast<JackMidiOutput*> (self);
    // Both flags are set before the update is triggered, so the handler finds serverGone true.
    output.accepting.store (false);
    output.serverGone.store (true);
    output.triggerAsyncUpdate();
}

void JackMidiOutput::handleAsyncUpdate()
{
    // The check matters when the output was closed and reopened before this ran: open has reset
    // serverGone, and the new client is kept.
    if (serverGone.load())
        close();
}

} // namespace Korvu
