#pragma once

#include "analysis/ChordSegmenter.h"
#include "analysis/KeyEstimator.h"
#include "model/ChordEvent.h"

#include <vector>

namespace Korvu
{

/**
    Turns chord spans into Korvu's slots: locked, tiling beats 0 to
    4 * lengthBars without gaps (a silence belongs to the chord before it,
    the first chord starts the phrase), each chord's degree and borrowed
    flag taken from the key and scale.
*/
Timeline buildLockedSlots (const std::vector<ChordSpan>& spans, int lengthBars, const KeyEstimate& key);

} // namespace Korvu
