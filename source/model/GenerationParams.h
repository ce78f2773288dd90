#pragma once

#include "model/MusicTypes.h"

#include <cstdint>

namespace Korvu
{

/** Everything one generation reads; the processor fills every field from its settings. */
struct GenerationParams
{
    KeyRoot key = KeyRoot::C;
    ScaleType scale = ScaleType::Auto;
    MoodType mood = MoodType::NostalgicLoFi;
    PhrasingMode phrasing = PhrasingMode::Cinematic;
    float spice = 0.45f;
    float spread = 0.4f;
    int lengthBars = 4;
    double bpm = 92.0;
    std::uint32_t seed = 0;  // 0: draw one from the system's random device
};

/** Phrase length in bars as every engine uses it: 1..16. */
constexpr int clampLengthBars (int bars) noexcept
{
    return bars < 1 ? 1 : (bars > 16 ? 16 : bars);
}

} // namespace Korvu
