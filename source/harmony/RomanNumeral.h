#pragma once

#include "model/Chord.h"

#include <string>

namespace Korvu
{

/**
    A chord's function in the key as a Roman numeral (UTF-8), for the cards and
    the chord menu.

    Numerals count from the key's tonic against its major scale, so the minor
    mode's own chords read i, ii°, ♭III, iv, v, ♭VI, ♭VII as popular charts
    write them. Case gives the triad (upper major, augmented "+", sus and power
    chords; lower minor and diminished "°"), then a compact extension: 7, maj7,
    9, add9, 11, sus2, sus4, 7sus4, 5, ø7 (half-diminished), °7.

    In turn a chord reads as
    - diatonic: every tone in the key's scale (V7, ii7, vii°);
    - a secondary dominant: a dominant seventh or ninth (or a major triad that
      is not borrowed) whose root lies a fifth above a degree other than the
      tonic with a major or minor triad: V7/V, V/vi. On the tonic it is the
      dominant itself (V7 in a minor key);
    - borrowed: every tone in a parallel scale (a major key borrows from its
      natural and harmonic minor, a minor key from its major and its harmonic
      and melodic minor; both take the Neapolitan ♭II from the Phrygian):
      ♭VII, ♭VI, iv, vii°7 in major; IV, V7 in minor;
    - a secondary leading-tone chord: a diminished chord a semitone below such
      a degree: vii°7/ii;
    - anything else (a chromatic passing chord): "–".
    A slash bass follows as its scale degree in arabic numerals against the
    major scale, so it never reads as a secondary target: C/E in C is "I/3",
    F/C is "IV/1", D7/F# is "V7/V/♯4".

    Scale Auto takes the mood's scale, as generation does.
*/
std::string romanNumeralOf (const ChordSpec& chord, KeyRoot key, ScaleType scale, MoodType mood);

} // namespace Korvu
