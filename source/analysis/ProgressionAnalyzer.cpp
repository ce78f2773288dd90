/*
 * Chains the analysis steps from raw input to a finished progression and returns a named problem
 * as soon as a step has nothing to work on. File, byte and performed-note input all end in the
 * overload that takes heard notes. There the order is fixed by what each step needs: the grid
 * feeds the segmenter, merged chords feed the key, and the key feeds the slots.
 */
#include "analysis/ProgressionAnalyzer.h"

#include "analysis/ChordSegmenter.h"
#include "analysis/KeyEstimator.h"
#include "analysis/MidiNoteReader.h"
#include "analysis/NoteGrid.h"
#include "analysis/ProgressionSlots.h"

#include <algorithm>
#include <cmath>

namespace Korvu
{
namespace
{
    // A bar here is 16 sixteenths, or four quarter notes, whatever the file's time signature.
    // beatsPerBar only decides how much leading silence is dropped.
    constexpr int kCellsPerBar = 16;

    // Harmony is two or more pitch classes sounding together for a beat, or a
    // single line that mostly outlines chords: three or more chord tones per
    // span and next to nothing outside them, as an arpeggio does.
    constexpr double kPolyphonicBeatsForHarmony = 1.0;
    constexpr double kOutlinedShareForHarmony = 0.5;
    constexpr double kOutsideShareOfAnOutline = 0.1;

    bool soundsLikeHarmony (const NoteGrid& grid, const std::vector<ChordSpan>& spans)
    {
        // Four polyphonic cells, 4 * 0.25 beats, are enough, and they need not be next to each
        // other.
        if (grid.countPolyphonicCells() * NoteGrid::kCellBeats >= kPolyphonicBeatsForHarmony)
            return true;

        double outlined = 0.0, sounding = 0.0;
        for (const auto& span : spans)
        {
            const auto& c = span.chord;
            sounding += c.soundingBeats;
            if (c.presentTones >= 3 && c.outsideBeats <= kOutsideShareOfAnOutline * c.soundingBeats)
                outlined += c.soundingBeats;
        }
        // The first test matters: with nothing sounding, 0 >= 0 would pass as harmony.
        return sounding > 0.0 && outlined >= kOutlinedShareForHarmony * sounding;
    }

    /** The notes moved earlier by the whole bars of silence before the first one. */
    std::vector<HeardNote> withoutLeadingBars (std::vector<HeardNote> notes, double beatsPerBar)
    {
        // Needs at least one note, which analyzeNotes checks before calling.
        double first = notes.front().startBeat;
        for (const auto& n : notes)
            first = std::min (first, n.startBeat);
        // The negated comparison also catches a NaN bar length.
        if (! (beatsPerBar > 0.0) || ! std::isfinite (first) || first < beatsPerBar)
            return notes;

        // Only whole bars go, so the place within the bar is kept: a first note at 9.5 in bars of
        // 4 moves by 8 to 1.5.
        const double shift = beatsPerBar * std::floor (first / beatsPerBar);
        for (auto& n : notes)
            n.startBeat -= shift;
        return notes;
    }

    AnalysisResult failure (AnalysisProblem problem)
    {
        AnalysisResult result;
        result.problem = problem;
        return result;
    }
} // namespace

AnalysisResult ProgressionAnalyzer::analyzeMidiData (const void* data, std::size_t size)
{
    const auto file = MidiNoteReader::read (data, size);
    if (! file)
        return failure (AnalysisProblem::notMidi);
    if (file->notes.empty())
        return failure (file->drumNotes > 0 ? AnalysisProblem::onlyDrums : AnalysisProblem::noNotes);
    return analyzeNotes (file->notes, file->bpm, file->beatsPerBar);
}

AnalysisResult ProgressionAnalyzer::analyzeMidiFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    // An unreadable file is reported the same way as bytes that are not MIDI.
    if (! file.loadFileAsData (bytes))
        return failure (AnalysisProblem::notMidi);
    return analyzeMidiData (bytes.getData(), bytes.getSize());
}

AnalysisResult ProgressionAnalyzer::analyzeNotes (const std::vector<HeardNote>& notes, std::optional<double> bpm,
                                                  double beatsPerBar)
{
    if (notes.empty())
        return failure (AnalysisProblem::noNotes);

    // Silence is dropped before the grid cuts at 16 * 16 = 256 cells, so an empty intro does not
    // use up the bars.
    const NoteGrid grid (withoutLeadingBars (notes, beatsPerBar), kMaxBars * kCellsPerBar);
    // The list had notes, but the grid may have left all of them out, for instance for times that
    // are not finite.
    if (grid.endOfSound() == 0)
        return failure (AnalysisProblem::noNotes);

    const auto spans = ChordSegmenter::segment (grid);
    if (! soundsLikeHarmony (grid, spans))
        return failure (AnalysisProblem::noHarmony);

    const auto chords = ChordSegmenter::mergeRepeats (spans);
    const auto key = KeyEstimator::estimate (grid.profile (0, grid.size()).weight, chords);

    AnalysisResult result;
    auto& progression = result.progression;
    progression.key = key.key;
    progression.scale = key.scale;
    // Rounds up to whole bars: sound ending at cell 16 gives 1 bar, at cell 17 it gives 2.
    progression.lengthBars = std::clamp ((grid.endOfSound() + kCellsPerBar - 1) / kCellsPerBar, 1, kMaxBars);
    // An unusable tempo is dropped without failing the analysis.
    if (bpm && std::isfinite (*bpm) && *bpm > 0.0)
        progression.bpm = bpm;
    progression.slots = buildLockedSlots (chords, progression.lengthBars, key);
    return result;
}

AnalysisResult ProgressionAnalyzer::analyzeNotes (const std::vector<PerformedNote>& notes, std::optional<double> bpm)
{
    std::vector<HeardNote> heard;
    heard.reserve (notes.size());
    for (const auto& n : notes)
        heard.push_back ({ n.startBeat, n.lengthBeats, n.pitch, n.velocity });
    return analyzeNotes (heard, bpm);
}

} // namespace Korvu
