#pragma once

#include "analysis/HeardNote.h"

#include <array>
#include <cstddef>
#include <vector>

namespace Korvu
{

using PitchClassWeights = std::array<double, 12>;

/** What one stretch of the grid sounds like. */
struct SpanProfile
{
    /** Beats each pitch class sounds; every sounding cell shares its length among its notes. */
    PitchClassWeights weight {};
    /** 0..1 per pitch class: how much it acts as the bass (lowest note over time, the
        lowest note of all, the lowest note of the first attack). */
    PitchClassWeights bassEvidence {};
    /** How often each pitch class is missing when three or more notes are struck
        together: a chord that names it was not struck as one. */
    PitchClassWeights absentAtStrikes {};
    double soundingBeats = 0.0;
};

/**
    Notes snapped to a sixteenth grid: which pitch classes sound in each cell,
    the lowest note of each cell and where notes start. Profiles of any span
    come from running sums, so the segmenter can try many spans cheaply.
*/
class NoteGrid
{
public:
    static constexpr double kCellBeats = 0.25;

    /** Notes at or after maxCells are left out; longer notes are cut there. */
    NoteGrid (const std::vector<HeardNote>& notes, int maxCells);

    int size() const noexcept { return numCells; }
    bool startsNote (int cell) const noexcept { return onsetLowest[(std::size_t) cell] >= 0; }
    /** The cell after the last one anything sounds in. */
    int endOfSound() const noexcept { return soundEnd; }
    /** Cells in which two or more pitch classes sound together. */
    int countPolyphonicCells() const noexcept { return polyphonicCells; }

    SpanProfile profile (int beginCell, int endCell) const;

private:
    int numCells = 0;
    int soundEnd = 0;
    int polyphonicCells = 0;
    std::vector<PitchClassWeights> weightSums;  // running sums over cells, size numCells + 1
    std::vector<PitchClassWeights> lowestSums;  // running beats each pitch class was the cell's lowest
    std::vector<PitchClassWeights> absentSums;  // running count of struck chords each pitch class was missing from
    std::vector<int> cellLowest;                // lowest pitch per cell, or -1 for silence
    std::vector<int> onsetLowest;               // lowest pitch starting in the cell, or -1
};

} // namespace Korvu
