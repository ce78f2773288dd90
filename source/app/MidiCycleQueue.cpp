/*
 * Fills the queue from the producer's side and empties it from the consumer's; normal reading is
 * popDue() in the header.
 */
#include "app/MidiCycleQueue.h"

#include <algorithm>

namespace Korvu
{

bool MidiCycleQueue::push (std::uint32_t frame, const std::uint8_t* data, int size) noexcept
{
    if (size <= 0 || size > maxMessageSize || fifo.getFreeSpace() == 0)
    {
        dropped.fetch_add (1, std::memory_order_relaxed);
        return false;
    }

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToWrite (1, start1, size1, start2, size2);

    auto& event = events[(size_t) start1];
    event.frame = frame;
    event.size = (std::uint8_t) size;
    std::copy (data, data + size, event.bytes.begin());

    // Publishes the slot only once it is filled, so popDue() on the other thread cannot read a
    // half-written event.
    fifo.finishedWrite (1);
    return true;
}

void MidiCycleQueue::clear() noexcept
{
    fifo.finishedRead (fifo.getNumReady());
}

} // namespace Korvu
