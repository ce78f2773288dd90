#pragma once

#include "analysis/AnalysisResult.h"
#include "analysis/HeardNote.h"
#include "performance/PerformanceTypes.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace Korvu
{

/**
    Hears a progression in notes: snaps them to sixteenths, splits them into
    chord spans, names each span with Korvu's chord qualities and slash
    basses, estimates key and scale, and fills up to 16 bars with locked
    slots. Stateless and without locks; it allocates, so call it off the
    audio thread.
*/
class ProgressionAnalyzer
{
public:
    static constexpr int kMaxBars = 16;

    /** A Standard MIDI File (type 0 or 1) as bytes; channel 10 is drums and left out. */
    static AnalysisResult analyzeMidiData (const void* data, std::size_t size);
    static AnalysisResult analyzeMidiFile (const juce::File& file);

    /** Notes in beats from the phrase start, e.g. a recorded take. Whole bars
        of silence before the first note are dropped. */
    static AnalysisResult analyzeNotes (const std::vector<HeardNote>& notes,
                                        std::optional<double> bpm = std::nullopt,
                                        double beatsPerBar = 4.0);
    static AnalysisResult analyzeNotes (const std::vector<PerformedNote>& notes,
                                        std::optional<double> bpm = std::nullopt);
};

} // namespace Korvu
