/*
 * Supplies the groundwork for building progressions: display names, the notes of a scale, flat or
 * sharp spelling, and the random step from one degree to the next. Scale questions go through
 * resolveScale first, so Auto becomes the mood's own scale before intervals are looked up or
 * spelling is decided. The functions keep no state between calls; chooseNextDegree changes only
 * the caller's generator.
 */
#include "harmony/HarmonyEngine.h"

#include "harmony/HarmonyRules.h"
#include "harmony/MoodWeightTables.h"

#include <array>

namespace Korvu
{
namespace
{
    // Indexed by the integer value of MoodType, so the order must follow that enum. An entry left
    // out at the end would be a null pointer, not a compile error.
    const std::array<const char*, kNumMoods> kMoodNames {
        "Nostalgic / Lo-Fi", "Dark / Cinematic", "Uplifting / Indie", "Neo-Soul / Lush",
        "Dreamy / Synthwave", "Melancholic / Ambient", "Jazz / Late-Night Lounge", "Deep House / Club",
        "Gospel / Soulful R&B", "Epic / Orchestral Trailer", "Tense / Cyberpunk", "Bossa / Warm Acoustic"
    };

    const std::array<const char*, kNumChordQualities> kQualityNames {
        "Major", "Minor (m)", "Diminished (dim)", "Augmented (aug)", "Suspended 2nd (sus2)",
        "Suspended 4th (sus4)", "Open 5th (5)", "Major 7th (maj7)", "Minor 7th (m7)", "Dominant 7th (7)",
        "Half-Diminished (m7b5)", "Diminished 7th (dim7)", "Major add9", "Minor add9", "Major 9th (maj9)",
        "Minor 9th (m9)", "Dominant 9th (9)", "Minor 11th (m11)", "Dominant 7sus4", "Lydian maj7#11"
    };

    using ScaleIntervals = std::array<int, 7>;

    // Semitones above the tonic, in degree order. The tables are function statics, so the returned
    // reference stays valid.
    const ScaleIntervals& intervalsOf (ScaleType resolved)
    {
        static const ScaleIntervals major { 0, 2, 4, 5, 7, 9, 11 };
        static const ScaleIntervals minor { 0, 2, 3, 5, 7, 8, 10 };
        static const ScaleIntervals dorian { 0, 2, 3, 5, 7, 9, 10 };
        static const ScaleIntervals phrygian { 0, 1, 3, 5, 7, 8, 10 };
        static const ScaleIntervals lydian { 0, 2, 4, 6, 7, 9, 11 };

        switch (resolved)
        {
            case ScaleType::Minor: return minor;
            case ScaleType::Dorian: return dorian;
            case ScaleType::Phrygian: return phrygian;
            case ScaleType::Lydian: return lydian;
            case ScaleType::Auto:
            case ScaleType::Major:
            default: return major;
        }
    }

    ScaleType automaticScaleOf (MoodType mood)
    {
        switch (static_cast<int> (mood))
        {
            case 1: case 5: case 9: return ScaleType::Minor;
            case 3: case 7: return ScaleType::Dorian;
            case 4: return ScaleType::Lydian;
            case 10: return ScaleType::Phrygian;
            default: return ScaleType::Major;
        }
    }
} // namespace

const char* HarmonyEngine::getMoodDisplayName (MoodType mood)
{
    const int m = static_cast<int> (mood);
    // The range test comes before the cast to size_t, which would turn a negative value into a
    // huge index.
    return m >= 1 && m < kNumMoods ? kMoodNames[(size_t) m] : kMoodNames[0];
}

const char* HarmonyEngine::getQualityDisplayName (ChordQuality quality)
{
    const int q = static_cast<int> (quality);
    return q >= 1 && q < kNumChordQualities ? kQualityNames[(size_t) q] : kQualityNames[0];
}

// The mood matters only for Auto; a valid explicit scale is returned unchanged.
ScaleType HarmonyEngine::resolveScale (ScaleType scale, MoodType mood)
{
    const int s = static_cast<int> (scale);
    if (s == static_cast<int> (ScaleType::Auto))
        return automaticScaleOf (mood);
    return s > 0 && s < kNumScaleTypes ? scale : ScaleType::Major;
}

ScalePitchClasses HarmonyEngine::getScalePitchClasses (KeyRoot key, ScaleType scale, MoodType mood)
{
    const auto& intervals = intervalsOf (resolveScale (scale, mood));
    const int tonic = static_cast<int> (key);

    ScalePitchClasses pitchClasses {};
    // Wrapping keeps degree order but not ascending order: tonic 9 in Minor gives 9, 11, 0, 2, 4,
    // 5, 7. Sorting the result would break every lookup by degree.
    for (size_t i = 0; i < pitchClasses.size(); ++i)
        pitchClasses[i] = wrapPitchClass (tonic + intervals[i]);
    return pitchClasses;
}

bool HarmonyEngine::shouldPreferFlats (KeyRoot key, ScaleType scale, MoodType mood)
{
    const int k = wrapPitchClass (static_cast<int> (key));
    if (k == 1 || k == 3 || k == 5 || k == 8 || k == 10)
        return true;

    const auto resolved = resolveScale (scale, mood);
    const bool minorFamily = resolved == ScaleType::Minor || resolved == ScaleType::Dorian
                          || resolved == ScaleType::Phrygian;
    // Tonics 0, 2 and 7 depend on the resolved scale: key 2 on Auto prefers flats with mood 1,
    // which resolves to Minor, but not with mood 0, which resolves to Major.
    return minorFamily && (k == 0 || k == 2 || k == 7);
}

int HarmonyEngine::chooseNextDegree (int currentDegree, MoodType mood, float spice, RandomGenerator& rng) const
{
    const int row = std::clamp (currentDegree, 0, 6);
    // A copy, because the lift below must not reach the shared table.
    auto weights = getMoodWeightTable (mood)[(size_t) row];

    // High spice flattens the row a little so unusual moves turn up; a zero
    // weight is a move the mood never makes, so it stays zero.
    if (spice > 0.55f)
    {
        // At spice 0.75 the lift is 0.2 x 0.05 = 0.01. Six non-zero weights that summed to 1 then
        // total 1.06, and the row is not rescaled before the draw.
        const float lift = (spice - 0.55f) * 0.05f;
        for (auto& w : weights)
            if (w > 0.001f)
                w += lift;
    }

    return RandomDraws::weightedChoice (rng, weights);
}

} // namespace Korvu
