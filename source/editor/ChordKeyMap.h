#pragma once

#include <array>

namespace Korvu
{

/** The sixteen computer keys that play chord slots 0..15, in slot order. */
struct ChordKey
{
    int keyCode;  // upper-case ASCII
    const char* label;
};

inline constexpr std::array<ChordKey, 16> kChordKeyMap { {
    { 'A', "A" }, { 'S', "S" }, { 'D', "D" }, { 'F', "F" }, { 'G', "G" }, { 'H', "H" }, { 'J', "J" }, { 'K', "K" },
    { 'L', "L" }, { ';', ";" }, { 'Z', "Z" }, { 'X', "X" }, { 'C', "C" }, { 'V', "V" }, { 'B', "B" }, { 'N', "N" },
} };

/** The slot a key plays, or -1 (lower and upper case alike). */
inline int chordSlotForKey (int keyCode)
{
    const int upper = (keyCode >= 'a' && keyCode <= 'z') ? keyCode - 'a' + 'A' : keyCode;
    for (int slot = 0; slot < (int) kChordKeyMap.size(); ++slot)
        if (kChordKeyMap[(size_t) slot].keyCode == keyCode || kChordKeyMap[(size_t) slot].keyCode == upper)
            return slot;
    return -1;
}

} // namespace Korvu
