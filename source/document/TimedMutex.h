#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace Korvu
{

/**
    A plain mutex that remembers the longest time it was held, so a benchmark
    can show how long the audio thread may ever wait on it. The bookkeeping
    is two clock reads per lock; the maximum is written only by the holder.
*/
class TimedMutex
{
public:
    void lock()
    {
        mutex.lock();
        lockedAt = std::chrono::steady_clock::now();
    }

    bool try_lock()
    {
        if (! mutex.try_lock())
            return false;
        lockedAt = std::chrono::steady_clock::now();
        return true;
    }

    void unlock()
    {
        const auto held = std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now() - lockedAt).count();
        if (held > longestHoldNanoseconds.load (std::memory_order_relaxed))
            longestHoldNanoseconds.store (held, std::memory_order_relaxed);
        mutex.unlock();
    }

    double getLongestHoldMicroseconds() const noexcept
    {
        return (double) longestHoldNanoseconds.load (std::memory_order_relaxed) / 1000.0;
    }

    void resetLongestHold() noexcept { longestHoldNanoseconds.store (0, std::memory_order_relaxed); }

private:
    std::mutex mutex;
    std::chrono::steady_clock::time_point lockedAt;
    std::atomic<std::int64_t> longestHoldNanoseconds { 0 };
};

} // namespace Korvu
