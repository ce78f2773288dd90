#pragma once

#include "analysis/ChordNamer.h"
#include "analysis/NoteGrid.h"

#include <vector>

namespace Korvu
{

/** A stretch of the grid that sounds like one chord. */
struct ChordSpan
{
    int beginCell = 0;
    int endCell = 0;
    NamedChord chord;
};

/**
    Splits a grid into chord spans. Spans begin where notes begin; of all the
    ways to split, the one whose spans are named best wins, less a cost per
    span and a little more for changes off the beat. Arpeggiated and
    repeated notes so stay in one span as long as they fit one chord.
*/
class ChordSegmenter
{
public:
    /** The spans in order; they cover the grid from its first attack to endOfSound(). */
    static std::vector<ChordSpan> segment (const NoteGrid& grid);

    /** Neighbouring spans with the same root, bass and quality joined into one. */
    static std::vector<ChordSpan> mergeRepeats (const std::vector<ChordSpan>& spans);
};

} // namespace Korvu
