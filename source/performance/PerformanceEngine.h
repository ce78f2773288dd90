#pragma once

#include "model/ChordEvent.h"
#include "performance/PerformanceTypes.h"

#include <vector>

namespace Korvu
{

/**
    Turns a voiced progression into the timed notes of three stems: chords
    (in one of the play styles), bass and an optional topline melody.

    Stateless: every random choice comes from a generator seeded with the
    params' pattern seed, so the same progression and params always render
    the same notes.
*/
class PerformanceEngine
{
public:
    //==============================================================================
    static const char* getPlayStyleName (PlayStyle style);
    static const char* getArpPatternName (ArpPattern pattern);
    static const char* getBassStyleName (BassStyle style);
    static const char* getToplineModeName (ToplineMode mode);
    static const char* getEnergyArcName (EnergyArc arc);

    //==============================================================================
    /** The velocity gain of an arc at fraction t of the phrase (clamped to 0..1),
        which is also the time beat in beats from the phrase start. */
    static float evaluateEnergyArc (EnergyArc arc, double t, double beat);

    /** Every note of the three stems, sorted by start (near-simultaneous notes by pitch). */
    std::vector<PerformedNote> renderPerformance (const std::vector<ChordEvent>& timeline,
                                                  const PerformanceParams& params) const;
};

} // namespace Korvu
