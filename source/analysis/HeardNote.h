#pragma once

namespace Korvu
{

/** One note as the analysis hears it: where it sounds, in quarter-note beats, and what it is. */
struct HeardNote
{
    double startBeat = 0.0;
    double lengthBeats = 0.0;
    int pitch = 60;     // MIDI note number
    int velocity = 100;
};

} // namespace Korvu
