#pragma once

#include "model/Chord.h"

#include <vector>

namespace Korvu
{

/** One concrete note of a voiced chord. */
struct VoicedNote
{
    int pitch = 60;            // MIDI note number
    int velocity = 80;         // MIDI velocity 1..127
    double offsetBeats = 0.0;  // strum delay after the chord's start
    bool isBass = false;       // the chord's bass note (listed first)
};

inline bool operator== (const VoicedNote& a, const VoicedNote& b) noexcept
{
    return a.pitch == b.pitch && a.velocity == b.velocity && a.offsetBeats == b.offsetBeats
        && a.isBass == b.isBass;
}

/** One chord slot of the phrase timeline. */
struct ChordEvent
{
    int index = 0;             // position in the timeline, renumbered by every slot-list change
    ChordSpec spec;
    double startBeat = 0.0;
    double lengthBeats = 0.0;
    bool anticipated = false;  // pushed ahead of the bar line
    bool passing = false;      // short passing slot approaching the next chord
    bool locked = false;       // kept by generation, mutation and re-voicing
    std::vector<VoicedNote> notes;  // bass first; empty until voiced

    double getEndBeat() const noexcept { return startBeat + lengthBeats; }
};

inline bool operator== (const ChordEvent& a, const ChordEvent& b) noexcept
{
    return a.index == b.index && a.spec == b.spec && a.startBeat == b.startBeat
        && a.lengthBeats == b.lengthBeats && a.anticipated == b.anticipated
        && a.passing == b.passing && a.locked == b.locked && a.notes == b.notes;
}

inline bool operator!= (const ChordEvent& a, const ChordEvent& b) noexcept { return ! (a == b); }

using Timeline = std::vector<ChordEvent>;

} // namespace Korvu
