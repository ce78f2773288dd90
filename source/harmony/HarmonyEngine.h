#pragma once

#include "model/ChordEvent.h"
#include "model/GenerationParams.h"
#include "model/RandomDraws.h"

#include <array>
#include <vector>

namespace Korvu
{

/** Seven pitch classes 0..11 in degree order. */
using ScalePitchClasses = std::array<int, 7>;

/**
    The chord-progression generator: scales, degree transitions, chord colour
    by mood and spice, and filling a rhythm timeline with chords.

    Stateless: every random decision draws from a generator the caller passes
    in, or that an operation seeds itself from the params.
*/
class HarmonyEngine
{
public:
    //==============================================================================
    static const char* getMoodDisplayName (MoodType mood);
    static const char* getQualityDisplayName (ChordQuality quality);

    //==============================================================================
    /** The scale itself, or the mood's automatic scale for Auto (Major for unknown values). */
    static ScaleType resolveScale (ScaleType scale, MoodType mood);

    static ScalePitchClasses getScalePitchClasses (KeyRoot key, ScaleType scale, MoodType mood);

    static bool shouldPreferFlats (KeyRoot key, ScaleType scale, MoodType mood);

    //==============================================================================
    /** The next scale degree 0..6 by the mood's transition weights (current is clamped to 0..6). */
    int chooseNextDegree (int currentDegree, MoodType mood, float spice, RandomGenerator& rng) const;

    /** A concrete chord for a scale degree, coloured by mood and spice. */
    ChordSpec buildChordForDegree (int degree,
                                   const ScalePitchClasses& scale,
                                   ScaleType resolvedScale,
                                   MoodType mood,
                                   float spice,
                                   bool cadenceApproach,
                                   bool finalChord,
                                   RandomGenerator& rng) const;

    //==============================================================================
    /** Fills every unlocked slot of a rhythm timeline with a chord and renumbers the slots. */
    void populateHarmony (Timeline& timeline, const GenerationParams& params) const;

    /** An approach chord towards the chord of the following slot. */
    ChordSpec createPassingChord (const ChordSpec& target, const GenerationParams& params, RandomGenerator& rng) const;

    //==============================================================================
    /** A different chord for one slot that still fits its neighbour (random-device seeded). */
    void rerollSingleSlot (Timeline& events, int slot, const GenerationParams& params) const;

    /** Changes one to three unlocked slots, preferring a chord a third away. */
    void mutateSequence (Timeline& events, const GenerationParams& params) const;

    /** The seven chords of the key and six borrowed ones, always the same for equal params. */
    std::vector<ChordSpec> getSuggestedReplacements (const GenerationParams& params) const;
};

} // namespace Korvu
