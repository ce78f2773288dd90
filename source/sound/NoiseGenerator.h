#pragma once

#include <juce_core/juce_core.h>

#include <limits>

namespace Korvu
{

/** juce::Random's generator and its nextFloat, inline, since voices draw
    noise every sample (juce's are out-of-line calls): the same seed gives
    the same numbers, which NoiseGeneratorTests holds to juce::Random. */
struct NoiseGenerator
{
    juce::int64 seed = 1;  // as juce::Random (1)

    /** In [0, 1). */
    float nextFloat() noexcept
    {
        seed = (juce::int64) ((((juce::uint64) seed) * 0x5deece66dLL + 11) & 0xffffffffffffLL);
        const auto drawn = (juce::uint32) (int) (seed >> 16);
        const float result = (float) drawn / ((float) std::numeric_limits<juce::uint32>::max() + 1.0f);
        return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
    }
};

} // namespace Korvu
