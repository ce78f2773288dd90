#pragma once

#include "analysis/ChordSegmenter.h"
#include "model/MusicTypes.h"

#include <vector>

namespace Korvu
{

struct KeyEstimate
{
    KeyRoot key = KeyRoot::C;
    ScaleType scale = ScaleType::Major;  // one of Korvu's scales, never Auto
};

/**
    Estimates key and scale from a pitch-class profile: its correlation with
    a tonal profile of each of Korvu's scales on each root. The major and
    minor profiles are the Krumhansl-Kessler probe-tone ratings; Dorian,
    Phrygian and Lydian move the weight of the degree they alter. A mode
    must fit clearly better than major or minor, and chords on the tonic
    (most of all the first and the last) settle relative keys.
*/
class KeyEstimator
{
public:
    static KeyEstimate estimate (const PitchClassWeights& profile, const std::vector<ChordSpan>& spans);
};

} // namespace Korvu
