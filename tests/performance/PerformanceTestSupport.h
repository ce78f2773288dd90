#pragma once

// Hand-made and random voiced timelines, and ways to read what the
// renderer's generator is about to draw, for the performance tests.

#include "performance/PerformanceEngine.h"
#include "performance/PerformanceTechniques.h"

#include <cstdint>
#include <vector>

namespace Korvu::PerformanceTesting
{

/** A voiced slot: the bass first (marked isBass), then the upper voices as given. */
ChordEvent makeSlot (int index, double start, double length, int bass, std::vector<int> upper, bool passing = false);

/** Random but valid: ascending, non-overlapping slots covering lengthBars bars,
    1 to 5 notes each with the bass first and ascending upper voices. */
Timeline makeRandomTimeline (std::uint32_t seed, int lengthBars);

/** The next uniform draws of a generator, read from a copy. */
std::vector<float> peekUniforms (const RandomGenerator& rng, int count);

/** The next raw outputs of a generator, read from a copy. */
std::vector<std::uint32_t> peekRaw (const RandomGenerator& rng, int count);

/** How many outputs lie between two states of one generator (-1 if more than limit). */
int drawsBetween (RandomGenerator before, const RandomGenerator& after, int limit = 4096);

/** A context whose generator starts from the given seed itself (not salted). */
PerformanceDetail::RenderContext makeContext (const PerformanceParams& params, std::uint32_t generatorSeed);

std::vector<PerformedNote> notesOfStem (const std::vector<PerformedNote>& notes, StemType stem);

/** The velocity a draw x gives for a base at a feel: base + x * 2j - j with
    j = 7.5 feel + 1, rounded with halves away from zero, limited to 28..122. */
int expectedVelocity (float base, float x, float feel);

/** The note's start in milliseconds after a reference time, at the given tempo. */
double msAfter (const PerformedNote& note, double reference, double bpm);

} // namespace Korvu::PerformanceTesting
