#pragma once

#include "model/MusicTypes.h"

#include <string>
#include <vector>

namespace Korvu
{

/** The identity of one chord, independent of register. */
struct ChordSpec
{
    int root = 0;            // pitch class 0..11
    int bass = 0;            // pitch class 0..11; differs from root for slash chords
    ChordQuality quality = ChordQuality::Major;
    int degree = 0;          // scale degree 0..6, or -1 for a chord chosen outside the degree logic
    bool borrowed = false;   // outside the plain diatonic set

    /** Root name, quality symbol and, for a slash chord, "/" and the bass name. */
    std::string getDisplayName (bool preferFlats) const;

    /** The name from longest to shortest, for places too narrow for all of it:
        the full name, without the slash bass, the root and its triad family
        ("m", "dim", "aug", "sus", "5" or nothing), and the root alone. Forms
        that would repeat the one before are left out. */
    std::vector<std::string> getDisplayNameForms (bool preferFlats) const;

    /** Semitones above the root, starting with 0; 0 4 7 for an unknown quality. */
    std::vector<int> getIntervalStructure() const;
};

/** Re-rolls and mutations count chords as equal when root, bass and quality are. */
inline bool isSameChord (const ChordSpec& a, const ChordSpec& b) noexcept
{
    return a.root == b.root && a.bass == b.bass && a.quality == b.quality;
}

inline bool operator== (const ChordSpec& a, const ChordSpec& b) noexcept
{
    return isSameChord (a, b) && a.degree == b.degree && a.borrowed == b.borrowed;
}

inline bool operator!= (const ChordSpec& a, const ChordSpec& b) noexcept { return ! (a == b); }

/** The suffix getDisplayName appends to the root name ("m7", "maj9", ...). */
const char* getQualitySymbol (ChordQuality quality);

} // namespace Korvu
