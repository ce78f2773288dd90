#pragma once

#include "model/ChordEvent.h"
#include "model/MusicTypes.h"

#include <optional>

namespace Korvu
{

/** A progression heard in notes: locked, unvoiced slots that tile the phrase from
    beat 0 to 4 * lengthBars, in the key and scale the notes suggest. */
struct AnalyzedProgression
{
    KeyRoot key = KeyRoot::C;
    ScaleType scale = ScaleType::Major;  // never Auto
    int lengthBars = 1;                  // 1..16
    std::optional<double> bpm;           // the file's first tempo, when it states one
    Timeline slots;
};

/** Why notes gave no progression; none when they did. */
enum class AnalysisProblem
{
    none,
    notMidi,
    noNotes,
    onlyDrums,
    noHarmony
};

/** One sentence for the user, or an empty string for none. */
const char* describeAnalysisProblem (AnalysisProblem problem);

struct AnalysisResult
{
    AnalysisProblem problem = AnalysisProblem::none;
    AnalyzedProgression progression;  // empty unless ok()

    bool ok() const noexcept { return problem == AnalysisProblem::none; }
};

} // namespace Korvu
