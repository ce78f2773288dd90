#pragma once

#include "model/ChordEvent.h"

#include <algorithm>
#include <vector>

namespace Korvu
{

/** A held or auditioned chord sounds in the octave the performance plays it
    in: shifted by the octave setting (-2..2), folded back into 24..108. */
inline int shiftIntoPlayableRange (int pitch, int octaves) noexcept
{
    pitch += 12 * std::clamp (octaves, -2, 2);
    while (pitch < 24)
        pitch += 12;
    while (pitch > 108)
        pitch -= 12;
    return pitch;
}

inline void shiftIntoPlayableRange (std::vector<VoicedNote>& notes, int octaves) noexcept
{
    for (auto& note : notes)
        note.pitch = shiftIntoPlayableRange (note.pitch, octaves);
}

} // namespace Korvu
