#pragma once

#include "model/ChordEvent.h"

#include <vector>

namespace Korvu
{

/**
    Turns chord identities into a bass note and three or four smoothly led
    upper voices. Stateless.
*/
class VoiceLeader
{
public:
    using Voicing = std::vector<int>;

    /** The 3 or 4 pitch classes placed in the upper voices (ninth chords drop the root). */
    std::vector<int> extractUpperPitchClasses (const ChordSpec& chord) const;

    /** Every candidate voicing in the order that decides ties. */
    std::vector<Voicing> buildCandidateVoicings (const std::vector<int>& pitchClasses) const;

    /** Lower is better: clusters, rough intervals, register and width against the
        spread's targets, and motion from the previous (and to a following locked) voicing. */
    double scoreVoicing (const Voicing& candidate, int rootPitchClass, const Voicing* previous,
                         const Voicing* following, float spread) const;

    /** The cheapest candidate in range (52..83), ascending; empty without pitch classes. */
    Voicing chooseBestUpperVoicing (const std::vector<int>& pitchClasses, int rootPitchClass,
                                    const Voicing* previous, const Voicing* following, float spread) const;

    /** A bass at least a fifth below the lowest upper voice, in a register set by the spread. */
    int computeBassNote (int bassPitchClass, int lowestUpperPitch, float spread) const;

    /** Voices every slot in place; locked slots that already have notes are kept. */
    void voiceSequence (Timeline& timeline, float spread) const;
};

} // namespace Korvu
