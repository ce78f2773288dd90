/*
 * Turns each analysis problem into a fixed sentence; the results are string literals, so callers
 * must not free them.
 */
#include "analysis/AnalysisResult.h"

namespace Korvu
{

const char* describeAnalysisProblem (AnalysisProblem problem)
{
    switch (problem)
    {
        case AnalysisProblem::notMidi: return "This is not a MIDI file Korvu can read.";
        case AnalysisProblem::noNotes: return "The file has no notes.";
        case AnalysisProblem::onlyDrums: return "The file holds only drums (channel 10): there are no chords to import.";
        case AnalysisProblem::noHarmony: return "No harmony found: the notes never form chords.";
        // Shares the default branch, so a value outside the enum also gives an empty string, not
        // null.
        case AnalysisProblem::none:
        default: return "";
    }
}

} // namespace Korvu
