/*
 * Turns the key, scale and phrasing enums into display text by using the enum's integer value as
 * an index into a fixed table, so each table must keep the order of its enum.
 */
#include "model/MusicTypes.h"

#include <array>
#include <cstddef>

namespace Korvu
{

const char* getKeyRootLabel (KeyRoot key)
{
    static const std::array<const char*, kNumKeys> labels {
        "C", "C# / Db", "D", "Eb", "E", "F", "F# / Gb", "G", "Ab", "A", "Bb", "B"
    };
    const int k = static_cast<int> (key);
    // A value outside the enum, such as -1 or 12, gets the first label instead of reading past the
    // table.
    return k >= 0 && k < kNumKeys ? labels[(std::size_t) k] : labels[0];
}

const char* getScaleTypeLabel (ScaleType scale)
{
    static const std::array<const char*, kNumScaleTypes> labels {
        "Auto (Mood)", "Major", "Minor", "Dorian", "Phrygian", "Lydian"
    };
    const int s = static_cast<int> (scale);
    return s >= 0 && s < kNumScaleTypes ? labels[(std::size_t) s] : labels[0];
}

const char* getPhrasingModeLabel (PhrasingMode mode)
{
    static const std::array<const char*, kNumPhrasingModes> labels {
        "Simple (1/bar)", "Syncopated", "Cinematic", "Groove"
    };
    const int m = static_cast<int> (mode);
    return m >= 0 && m < kNumPhrasingModes ? labels[(std::size_t) m] : labels[0];
}

} // namespace Korvu
