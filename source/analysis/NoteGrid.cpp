/*
 * Snaps notes to cells once and answers questions about any span afterwards. The constructor works
 * in three passes: it rounds the notes and finds the grid's size, tallies what sounds and starts
 * in each cell, and adds the tallies up into running sums. A profile then takes the difference of
 * two entries for its weights and scans the cells only for the lowest pitches. Nothing changes
 * after construction.
 */
#include "analysis/NoteGrid.h"

#include "model/MusicTypes.h"

#include <algorithm>
#include <cmath>

namespace Korvu
{
namespace
{
    // How the bass evidence is shared out: time spent lowest, the lowest note of
    // the span and the lowest note of its first attack. Arpeggios sound one
    // note at a time, so time alone would call any chord tone the bass.
    constexpr double kLowestOverTime = 0.5;
    constexpr double kLowestOfAll = 0.3;
    constexpr double kLowestOfFirstAttack = 0.2;
    constexpr int kNotesOfAStruckChord = 3;

    /** The nearest cell; beats far outside the grid stop just beyond it. */
    int toCell (double beat, int maxCells)
    {
        // Clamping before rounding keeps a huge beat from overflowing the int, while -1 and
        // maxCells + 1 still show that it lay outside.
        const double cells = std::clamp (beat / NoteGrid::kCellBeats, -1.0, maxCells + 1.0);
        return (int) std::lround (cells);
    }
} // namespace

NoteGrid::NoteGrid (const std::vector<HeardNote>& notes, int maxCells)
{
    struct Snapped
    {
        int begin, end, pitch;
    };
    std::vector<Snapped> snapped;
    for (const auto& note : notes)
    {
        if (! std::isfinite (note.startBeat) || ! std::isfinite (note.lengthBeats) || note.pitch < 0 || note.pitch > 127)
            continue;
        const int snappedEnd = toCell (note.startBeat + note.lengthBeats, maxCells);
        const int begin = std::max (toCell (note.startBeat, maxCells), 0);
        // Every kept note fills at least one cell: start 1.0 with length 0.05 rounds to cell 4 at
        // both ends, and the end becomes 5.
        const int end = std::min (std::max (snappedEnd, begin + 1), maxCells);
        // Without the test of snappedEnd, a note that ends before beat 0 would be pushed into cell
        // 0, since begin is raised to 0 and end to 1.
        if (begin >= end || snappedEnd <= 0)
            continue;
        snapped.push_back ({ begin, end, note.pitch });
        numCells = std::max (numCells, end);
    }

    std::vector<PitchClassWeights> counts ((size_t) numCells);
    std::vector<int> sounding ((size_t) numCells, 0), starting ((size_t) numCells, 0);
    cellLowest.assign ((size_t) numCells, -1);
    // The extra entry lets startsNote be asked about the cell just past the end, where it answers
    // false.
    onsetLowest.assign ((size_t) numCells + 1, -1);

    for (const auto& n : snapped)
    {
        auto& first = onsetLowest[(size_t) n.begin];
        first = first < 0 ? n.pitch : std::min (first, n.pitch);
        ++starting[(size_t) n.begin];
        for (int c = n.begin; c < n.end; ++c)
        {
            counts[(size_t) c][(size_t) wrapPitchClass (n.pitch)] += 1.0;
            ++sounding[(size_t) c];
            auto& lowest = cellLowest[(size_t) c];
            lowest = lowest < 0 ? n.pitch : std::min (lowest, n.pitch);
        }
    }

    // Entry i sums the cells before i, so a span's total is the entry at its end minus the entry
    // at its beginning.
    weightSums.assign ((size_t) numCells + 1, PitchClassWeights {});
    lowestSums.assign ((size_t) numCells + 1, PitchClassWeights {});
    absentSums.assign ((size_t) numCells + 1, PitchClassWeights {});
    for (int c = 0; c < numCells; ++c)
    {
        const auto i = (size_t) c;
        weightSums[i + 1] = weightSums[i];
        lowestSums[i + 1] = lowestSums[i];
        absentSums[i + 1] = absentSums[i];
        if (sounding[i] == 0)
            continue;

        soundEnd = c + 1;
        int distinct = 0;
        for (size_t pc = 0; pc < 12; ++pc)
        {
            // The cell's 0.25 beats are split by note: with C, E, G and a second C, pitch class C
            // gets 0.125 and the others 0.0625 each.
            weightSums[i + 1][pc] += kCellBeats * counts[i][pc] / sounding[i];
            distinct += counts[i][pc] > 0.0 ? 1 : 0;
        }
        // One pitch class takes the whole cell, so the twelve sums together give the sounding time
        // that profile reports.
        lowestSums[i + 1][(size_t) wrapPitchClass (cellLowest[i])] += kCellBeats;
        if (distinct >= 2)
            ++polyphonicCells;
        // Starts are counted as notes, but absence is judged by all that sounds, so a tone held
        // over from before is not missing.
        if (starting[i] >= kNotesOfAStruckChord)
            for (size_t pc = 0; pc < 12; ++pc)
                if (counts[i][pc] <= 0.0)
                    absentSums[i + 1][pc] += 1.0;
    }
}

SpanProfile NoteGrid::profile (int beginCell, int endCell) const
{
    SpanProfile p;
    beginCell = std::clamp (beginCell, 0, numCells);
    endCell = std::clamp (endCell, beginCell, numCells);

    PitchClassWeights lowestBeats {};
    for (size_t pc = 0; pc < 12; ++pc)
    {
        p.weight[pc] = weightSums[(size_t) endCell][pc] - weightSums[(size_t) beginCell][pc];
        lowestBeats[pc] = lowestSums[(size_t) endCell][pc] - lowestSums[(size_t) beginCell][pc];
        p.absentAtStrikes[pc] = absentSums[(size_t) endCell][pc] - absentSums[(size_t) beginCell][pc];
        p.soundingBeats += lowestBeats[pc];
    }
    // A silent or empty span returns zeros here, before the divisions and before lowest could stay
    // at -1.
    if (p.soundingBeats <= 0.0)
        return p;

    for (size_t pc = 0; pc < 12; ++pc)
        p.bassEvidence[pc] = kLowestOverTime * lowestBeats[pc] / p.soundingBeats;

    int lowest = -1;
    for (int c = beginCell; c < endCell; ++c)
        if (cellLowest[(size_t) c] >= 0 && (lowest < 0 || cellLowest[(size_t) c] < lowest))
            lowest = cellLowest[(size_t) c];
    p.bassEvidence[(size_t) wrapPitchClass (lowest)] += kLowestOfAll;

    // Only the first attack counts, and a span of held notes has none. For C3, E3, G3 and C4, one
    // cell each, C gets 0.25 + 0.3 + 0.2 = 0.75.
    for (int c = beginCell; c < endCell; ++c)
        if (startsNote (c))
        {
            p.bassEvidence[(size_t) wrapPitchClass (onsetLowest[(size_t) c])] += kLowestOfFirstAttack;
            break;
        }
    return p;
}

} // namespace Korvu
