/*
 * Builds each draw from raw generator outputs with fixed arithmetic. How many outputs a call
 * consumes matters, because changing it shifts every later draw from the same generator: the float
 * draw takes one, the double draw and the weighted choice take two, and the integer draws take one
 * or more, or none when the range holds a single value.
 */
#include "model/RandomDraws.h"

#include <cmath>
#include <limits>

namespace Korvu::RandomDraws
{

std::uint32_t readRandomDevice()
{
    std::random_device device ("/dev/urandom");
    return static_cast<std::uint32_t> (device());
}

std::uint32_t seedOrRandomDevice (std::uint32_t seed)
{
    return seed != 0 ? seed : readRandomDevice();
}

float uniformFloat (RandomGenerator& rng)
{
    const float x = static_cast<float> (rng()) * 0x1p-32f;
    // Outputs within 128 of 2^32 round up to 1.0f; the draw is defined on [0, 1).
    return x < 1.0f ? x : std::nextafter (1.0f, 0.0f);
}

double uniformDouble (RandomGenerator& rng)
{
    const double a = static_cast<double> (rng());
    const double b = static_cast<double> (rng());
    const double x = (a + b * 0x1p32) * 0x1p-64;
    return x < 1.0 ? x : std::nextafter (1.0, 0.0);
}

int weightedChoice (RandomGenerator& rng, const std::array<float, 7>& weights)
{
    const double x = uniformDouble (rng);

    double total = 0.0;
    for (float w : weights)
        total += static_cast<double> (w);

    if (! (total > 0.0))
        return 0;

    double running = 0.0;
    for (int i = 0; i < 6; ++i)
    {
        // With weights 1, 0, 3, 0, 0, 0, 0 the sums run 0.25, 0.25, 1, so x = 0.25 passes over
        // both 0 and 1 and gives 2.
        running += static_cast<double> (weights[(size_t) i]) / total;
        if (x < running)
            return i;
    }
    return 6;
}

std::uint32_t uniformIntBelow (RandomGenerator& rng, std::uint32_t range)
{
    if (range <= 1)
        return 0;

    // For range 5 this stops at 3 bits and the mask is 7; masked outputs 5, 6 and 7 are redrawn,
    // since folding them back would favour some results.
    int bits = 0;
    while (bits < 32 && (std::uint64_t { 1 } << bits) < range)
        ++bits;

    const std::uint32_t mask = bits >= 32 ? std::numeric_limits<std::uint32_t>::max()
                                          : static_cast<std::uint32_t> ((std::uint64_t { 1 } << bits) - 1);
    for (;;)
    {
        const std::uint32_t k = rng() & mask;
        if (k < range)
            return k;
    }
}

int uniformIntInclusive (RandomGenerator& rng, int low, int high)
{
    const auto span = static_cast<std::uint32_t> (high - low) + 1u;
    return low + static_cast<int> (uniformIntBelow (rng, span));
}

} // namespace Korvu::RandomDraws
