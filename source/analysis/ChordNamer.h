#pragma once

#include "analysis/NoteGrid.h"
#include "model/Chord.h"

namespace Korvu
{

/** The chord a span sounds like and how well it fits. */
struct NamedChord
{
    ChordSpec spec;               // root, quality and bass; degree and borrowed are left to the key
    double score = 0.0;           // in beats; near the span's sounding beats for a clean fit
    double outsideBeats = 0.0;    // beats of pitch classes outside the chord
    int presentTones = 0;         // chord tones that sound
    double soundingBeats = 0.0;   // the span's sounding beats
};

/**
    Names a span with Korvu's own chord qualities: every quality on every
    root that sounds is a pitch-class template, scored by the beats its tones
    sound, minus the beats of notes outside it, tones it lacks and extensions
    beyond a triad, plus a bonus when its root is the bass. A bass that is
    not the root makes a slash chord.
*/
class ChordNamer
{
public:
    static NamedChord name (const SpanProfile& span);
};

} // namespace Korvu
