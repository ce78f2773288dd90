#pragma once

#include "model/ChordEvent.h"
#include "model/GenerationParams.h"
#include "model/RandomDraws.h"

namespace Korvu
{

/**
    Cuts a phrase into chord slots (the rhythm timeline) and gives voiced
    chords a played feel (humanisation). Stateless.
*/
class PhraseEngine
{
public:
    /** A new timeline of 1..16 bars that keeps the previous timeline's locked
        slots exactly and fills the time between them with fresh rhythm. */
    Timeline buildRhythmTimeline (const Timeline& previous, const GenerationParams& params) const;

    /** The slots of one block of 1..4 bars starting at blockStart, with the
        anticipation and passing-chord passes applied. */
    Timeline generateBlockForBars (PhrasingMode mode, float spice, int bars, double blockStart, RandomGenerator& rng) const;

    /** Fills the gap [from, to) between kept slots with the pieces of the
        generated timeline that overlap it, tiling the gap exactly. */
    static void fillGap (Timeline& result, const Timeline& generated, double from, double to);

    /** Velocities by voice role plus jitter, and a quick bottom-up strum. */
    void applyHumanization (Timeline& timeline, const GenerationParams& params) const;
};

} // namespace Korvu
