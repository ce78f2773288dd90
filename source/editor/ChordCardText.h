#pragma once

#include "model/ChordEvent.h"

#include <juce_core/juce_core.h>

namespace Korvu
{

/** The short texts a chord card shows, and the longer one its tooltip shows. */
namespace ChordCardText
{
    /** A length in beats with at most two decimals and no trailing zeros: 2b, 1.5b, 0.75b. */
    juce::String shortLength (double beats);

    /** The card's notes as they sound with the octave shift, lowest first: "C3 Eb4 G4". */
    juce::String noteNames (const ChordEvent& event, int octaveShift);

    /** Full name, notes and length, one to a line. */
    juce::String describe (const ChordEvent& event, bool preferFlats, int octaveShift);
} // namespace ChordCardText

} // namespace Korvu
