#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace Korvu
{

/**
    Hands short MIDI messages from one audio thread to another, stamped with
    the frame time of the audio clock they were made on (JACK's frame
    counter), and gives them back at the same place in a later cycle.

    The standalone's JACK MIDI port belongs to a JACK client of its own, which
    the server may run before, after or beside the client that makes the
    sound. Played back exactly `delay` frames (one period) after they were
    made, the events keep their spacing whichever ran first; an event that is
    already later than that goes out at the start of the cycle.

    One producer thread and one consumer thread; neither allocates, locks or waits.
*/
class MidiCycleQueue
{
public:
    static constexpr int capacity = 4096;
    static constexpr int maxMessageSize = 3;

    /** Producer: queues a message made at `frame`. False (and counted as
        dropped) when it is longer than three bytes or the queue is full. */
    bool push (std::uint32_t frame, const std::uint8_t* data, int size) noexcept;

    /**
        Consumer: for the cycle of `numFrames` frames starting at `cycleStart`,
        calls write (offset, data, size) for each queued message whose frame
        plus `delay` falls before the cycle's end, oldest first, with offsets
        in [0, numFrames) that never go backwards. Later messages stay queued.
        Frame times may wrap around.
    */
    template <typename Write>
    void popDue (std::uint32_t cycleStart, std::uint32_t numFrames, std::uint32_t delay, Write&& write) noexcept
    {
        std::uint32_t lastOffset = 0;

        for (;;)
        {
            int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
            fifo.prepareToRead (1, start1, size1, start2, size2);
            if (size1 == 0)
                return;

            const auto& event = events[(size_t) start1];
            // Signed distance, so a wrapped frame counter still compares right.
            const auto due = static_cast<std::int32_t> (event.frame + delay - cycleStart);
            if (due >= static_cast<std::int32_t> (numFrames))
                return;

            const auto offset = juce::jmax (lastOffset, static_cast<std::uint32_t> (juce::jmax (0, due)));
            write (offset, event.bytes.data(), (int) event.size);
            lastOffset = offset;
            fifo.finishedRead (1);
        }
    }

    /** Consumer: forgets everything queued. */
    void clear() noexcept;

    /** Messages refused by push() so far. */
    int getNumDropped() const noexcept { return dropped.load (std::memory_order_relaxed); }

private:
    struct Event
    {
        std::uint32_t frame = 0;
        std::uint8_t size = 0;
        std::array<std::uint8_t, maxMessageSize> bytes {};
    };

    juce::AbstractFifo fifo { capacity };
    std::array<Event, capacity> events {};
    std::atomic<int> dropped { 0 };
};

} // namespace Korvu
