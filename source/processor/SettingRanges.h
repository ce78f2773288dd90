#pragma once

#include <algorithm>

// Ranges of the processor's settings. Values from the editor, a saved state
// or the command line are clamped to them, so the engines never index their
// tables outside the named values.

namespace Korvu::SettingRanges
{

inline int clampEnum (int value, int count) noexcept { return std::clamp (value, 0, count - 1); }

/** 0..1; a value that is not a number becomes 0. */
inline float clampUnit (float value) noexcept { return value >= 0.0f ? std::min (value, 1.0f) : 0.0f; }

/** 20..999 bpm; a value that is not a number becomes the low end. */
inline double clampBpm (double value) noexcept { return value >= 20.0 ? std::min (value, 999.0) : 20.0; }

/** MIDI channels 1..16. */
inline int clampMidiChannel (int value) noexcept { return std::clamp (value, 1, 16); }

} // namespace Korvu::SettingRanges
