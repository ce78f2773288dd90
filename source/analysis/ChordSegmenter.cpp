#include "analysis/ChordSegmenter.h"

#include <algorithm>
#include <limits>

namespace Korvu
{
namespace
{
    constexpr double kSpanCost = 0.3;           // beats of misfit a new span must save
    constexpr int kLongestSpanCells = 32;       // longer chords come back as repeats, then merge
    constexpr int kCellsPerBar = 16;
    constexpr int kCellsPerBeat = 4;

    /** A change on the bar line costs nothing extra, on an off-beat sixteenth most. */
    double changeCost (int cell)
    {
        if (cell % kCellsPerBar == 0)
            return 0.0;
        if (cell % kCellsPerBeat == 0)
            return 0.05;
        if (cell % 2 == 0)
            return 0.3;
        return 0.4;
    }
} // namespace

std::vector<ChordSpan> ChordSegmenter::segment (const NoteGrid& grid)
{
    const int end = grid.endOfSound();

    std::vector<int> starts;
    for (int c = 0; c < end; ++c)
        if (grid.startsNote (c))
            starts.push_back (c);
    if (starts.empty())
        return {};

    // best[i]: the best score of spans covering starts[0] .. starts[i]
    // (or the end for i == starts.size()); from[i]: where its last span began.
    const size_t n = starts.size();
    const auto boundary = [&] (size_t i) { return i < n ? starts[i] : end; };
    std::vector<double> best (n + 1, -std::numeric_limits<double>::infinity());
    std::vector<size_t> from (n + 1, 0);
    std::vector<NamedChord> chordOf (n + 1);
    best[0] = 0.0;

    for (size_t i = 0; i < n; ++i)
    {
        const double entry = best[i] - kSpanCost - (i > 0 ? changeCost (starts[i]) : 0.0);
        for (size_t j = i + 1; j <= n; ++j)
        {
            // Beyond the longest span only the next boundary is tried, so
            // a gap longer than that still gets covered.
            if (boundary (j) - starts[i] > kLongestSpanCells && j > i + 1)
                break;
            const auto chord = ChordNamer::name (grid.profile (starts[i], boundary (j)));
            if (entry + chord.score > best[j])
            {
                best[j] = entry + chord.score;
                from[j] = i;
                chordOf[j] = chord;
            }
        }
    }

    std::vector<ChordSpan> spans;
    for (size_t j = n; j > 0; j = from[j])
        spans.push_back ({ starts[from[j]], boundary (j), chordOf[j] });
    return { spans.rbegin(), spans.rend() };
}

std::vector<ChordSpan> ChordSegmenter::mergeRepeats (const std::vector<ChordSpan>& spans)
{
    std::vector<ChordSpan> merged;
    for (const auto& span : spans)
    {
        if (! merged.empty() && isSameChord (merged.back().chord.spec, span.chord.spec))
        {
            auto& last = merged.back();
            last.endCell = span.endCell;
            last.chord.score += span.chord.score;
            last.chord.outsideBeats += span.chord.outsideBeats;
            last.chord.soundingBeats += span.chord.soundingBeats;
            last.chord.presentTones = std::max (last.chord.presentTones, span.chord.presentTones);
            continue;
        }
        merged.push_back (span);
    }
    return merged;
}

} // namespace Korvu
