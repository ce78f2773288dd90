#pragma once

#include "model/MusicTypes.h"

#include <array>

namespace Korvu
{

/** Row = current degree, column = next degree; each row sums to 1. */
using DegreeWeightTable = std::array<std::array<float, 7>, 7>;

/** The transition table of a mood. Moods outside 0..12 fall back to the
    Nostalgic / Lo-Fi table, the mood their display name and scale fall back to. */
const DegreeWeightTable& getMoodWeightTable (MoodType mood);

} // namespace Korvu
