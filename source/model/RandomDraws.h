#pragma once

#include <array>
#include <cstdint>
#include <random>

// Korvu's random conventions. A seed plus settings must reproduce the same
// progression on every machine and standard library, so every draw is
// written out here instead of going through std::*_distribution, whose
// algorithms are left to each library.

namespace Korvu
{

using RandomGenerator = std::mt19937;

namespace RandomDraws
{
    /** One 32-bit value from the system's random device. */
    std::uint32_t readRandomDevice();

    /** The seed itself, or one value from the random device when it is 0. */
    std::uint32_t seedOrRandomDevice (std::uint32_t seed);

    /** One output as float times 2^-32, kept below 1 (the canonical float draw). */
    float uniformFloat (RandomGenerator& rng);

    /** Two outputs a, b formed into (a + b * 2^32) * 2^-64 in double, kept below 1. */
    double uniformDouble (RandomGenerator& rng);

    /** The raw output modulo n (n must be positive). */
    inline std::uint32_t below (RandomGenerator& rng, std::uint32_t n) { return rng() % n; }

    /** Index 0..6 chosen with the given weights: the first i with x < c_i over the
        normalised running sums c0..c5, else 6. A zero weight is never chosen. */
    int weightedChoice (RandomGenerator& rng, const std::array<float, 7>& weights);

    /** A uniform integer in [0, range) by rejection over the smallest covering bit mask. */
    std::uint32_t uniformIntBelow (RandomGenerator& rng, std::uint32_t range);

    /** A uniform integer in [low, high] drawn from the low bits of one output,
        redrawn while it falls outside the range (the library's integer draw). */
    int uniformIntInclusive (RandomGenerator& rng, int low, int high);
} // namespace RandomDraws

} // namespace Korvu
