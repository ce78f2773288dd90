#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace Korvu
{

/**
    The MIDI notes that play chord slots: 16 notes from a start note up play
    slots 1 to 16. The start is an item of the slot-trigger setting: Off, or a
    C from C0 to C4, named with middle C (note 60) as C3, so the default C1
    is the lowest octave of a 61-key keyboard.
*/
namespace SlotTriggerRange
{
    constexpr int kNumSlots = 16;
    constexpr int kNumChoices = 6;  // Off, C0 .. C4
    constexpr int kDefaultChoice = 2;  // C1

    /** The first trigger note of a choice, or nothing when triggers are off. */
    constexpr std::optional<int> firstNote (int choice) noexcept
    {
        if (choice <= 0 || choice >= kNumChoices)
            return std::nullopt;
        return 24 + 12 * (choice - 1);
    }

    /** The slot a note plays (0-based), or -1 when it is not a trigger. */
    constexpr int slotForNote (int choice, int note) noexcept
    {
        const auto first = firstNote (choice);
        if (! first.has_value() || note < *first || note >= *first + kNumSlots)
            return -1;
        return note - *first;
    }

    /** "C1", "D#2": the note names the range and the cards show. */
    std::string noteName (int note);

    /** "Off", "C1 to D#2". */
    const char* choiceLabel (int choice);
} // namespace SlotTriggerRange

/**
    The trigger keys held down, in the order they were pressed: the latest
    plays, and releasing it falls back to the latest one still held. Audio
    thread only; fixed storage.
*/
class SlotTriggerKeys
{
public:
    struct Key
    {
        int slot;
        int velocity;
    };

    /** A key goes down; it is the one that plays now. */
    void press (int slot, int velocity) noexcept
    {
        release (slot);
        if (count == (int) keys.size())
            std::move (keys.begin() + 1, keys.end(), keys.begin());
        keys[(std::size_t) std::min (count, (int) keys.size() - 1)] = { slot, velocity };
        count = std::min (count + 1, (int) keys.size());
    }

    /** A key comes up. Returns whether it was the one playing. */
    bool release (int slot) noexcept
    {
        const auto end = keys.begin() + count;
        const auto it = std::find_if (keys.begin(), end, [slot] (const Key& k) { return k.slot == slot; });
        if (it == end)
            return false;
        const bool wasPlaying = it == end - 1;
        std::move (it + 1, end, it);
        --count;
        return wasPlaying;
    }

    /** The key that plays: the latest still held. */
    std::optional<Key> playing() const noexcept
    {
        return count > 0 ? std::optional<Key> (keys[(std::size_t) count - 1]) : std::nullopt;
    }

    bool anyHeld() const noexcept { return count > 0; }
    void clear() noexcept { count = 0; }

private:
    std::array<Key, SlotTriggerRange::kNumSlots> keys {};
    int count = 0;
};

} // namespace Korvu
