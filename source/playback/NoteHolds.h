#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Korvu
{

/**
    How many holders each note has, per lane and pitch. A lane is a MIDI
    channel for what went out, or a stem for what one source of notes started.

    Two stems, or two overlapping notes of one stem, may hold the same pitch
    on the same channel: the pitch must keep sounding until its last holder
    lets go, and a release with no holder must not send anything.

    Fixed storage and no allocation: the audio thread owns every instance.
*/
template <int NumLanes>
class NoteHolds
{
public:
    static constexpr int kNumLanes = NumLanes;
    static constexpr int kNumPitches = 128;

    static bool isValid (int lane, int pitch) noexcept
    {
        return lane >= 0 && lane < NumLanes && pitch >= 0 && pitch < kNumPitches;
    }

    /** Adds a holder; true when the note was silent before. */
    bool hold (int lane, int pitch) noexcept
    {
        if (! isValid (lane, pitch))
            return false;
        auto& count = counts[index (lane, pitch)];
        if (count < 255)
            ++count;
        return count == 1;
    }

    /** Removes a holder; true when that was the last one, so the note ends now. */
    bool release (int lane, int pitch) noexcept
    {
        if (! isValid (lane, pitch))
            return false;
        auto& count = counts[index (lane, pitch)];
        if (count == 0)
            return false;
        return --count == 0;
    }

    int count (int lane, int pitch) const noexcept
    {
        return isValid (lane, pitch) ? counts[index (lane, pitch)] : 0;
    }

    bool isEmpty() const noexcept
    {
        for (auto c : counts)
            if (c != 0)
                return false;
        return true;
    }

    /** Calls fn (lane, pitch, count) for every held note, then forgets them all. */
    template <typename Fn>
    void releaseAll (Fn&& fn)
    {
        for (int lane = 0; lane < NumLanes; ++lane)
            for (int pitch = 0; pitch < kNumPitches; ++pitch)
                if (auto& c = counts[index (lane, pitch)]; c != 0)
                {
                    const int held = c;
                    c = 0;
                    fn (lane, pitch, held);
                }
    }

    void clear() noexcept { counts.fill (0); }

private:
    static std::size_t index (int lane, int pitch) noexcept { return (std::size_t) (lane * kNumPitches + pitch); }

    std::array<std::uint8_t, (std::size_t) NumLanes * kNumPitches> counts {};
};

} // namespace Korvu
