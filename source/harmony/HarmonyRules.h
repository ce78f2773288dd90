#pragma once

// Small harmonic facts the harmony engine's operations share.

#include "harmony/HarmonyEngine.h"

#include <algorithm>

namespace Korvu::HarmonyRules
{

inline int moodValue (MoodType mood) noexcept { return static_cast<int> (mood); }

/** Neo-soul, jazz, gospel and bossa tolerate diminished and chromatic colour. */
inline bool isExtendedDissonanceMood (MoodType mood) noexcept
{
    const int m = moodValue (mood);
    return m == 3 || m == 6 || m == 8 || m == 11;
}

/** The triad on this degree has a diminished fifth. */
inline bool isDiminishedDegree (const ScalePitchClasses& scale, int degree) noexcept
{
    const int g = wrapDegree (degree);
    return wrapPitchClass (scale[(size_t) ((g + 4) % 7)] - scale[(size_t) g]) == 6;
}

inline bool scaleContains (const ScalePitchClasses& scale, int pitchClass) noexcept
{
    const int pc = wrapPitchClass (pitchClass);
    return std::find (scale.begin(), scale.end(), pc) != scale.end();
}

inline bool isMinorLike (ScaleType resolved) noexcept
{
    return resolved == ScaleType::Minor || resolved == ScaleType::Dorian;
}

} // namespace Korvu::HarmonyRules
