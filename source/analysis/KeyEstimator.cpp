/*
 * Picks the key by scoring pairs of tonic and scale against the heard pitch-class weights. A score
 * is the correlation with the scale's profile, turned to start on the tonic, plus a small bonus
 * for chords that stand on that tonic. The estimate keeps two winners, one among major and minor
 * and one among the modes, and compares them at the end. The helpers hold no state, so the result
 * depends on the two arguments alone.
 */
#include "analysis/KeyEstimator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace Korvu
{
namespace
{
    // Index 0 is the tonic and each step is a semitone above it, so 5.19 at index 7 belongs to the
    // fifth.
    constexpr std::array<double, 12> kMajorProfile { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88 };
    constexpr std::array<double, 12> kMinorProfile { 6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17 };

    constexpr double kTonicChordWeight = 0.2;   // added to the correlation at most
    constexpr double kModeMargin = 0.02;        // a mode must beat major or minor by this much

    constexpr std::array<ScaleType, 5> kScales { ScaleType::Major, ScaleType::Minor, ScaleType::Dorian,
                                                 ScaleType::Phrygian, ScaleType::Lydian };

    // Swapping two weights keeps a mode's mean and spread equal to its parent's, so the
    // correlations stay comparable. For Dorian, 3.98 moves from index 8 to index 9 and 2.69 takes
    // its place.
    std::array<double, 12> profileOf (ScaleType scale)
    {
        auto moved = [] (std::array<double, 12> p, size_t from, size_t to)
        {
            std::swap (p[from], p[to]);
            return p;
        };
        switch (scale)
        {
            case ScaleType::Minor: return kMinorProfile;
            case ScaleType::Dorian: return moved (kMinorProfile, 8, 9);    // raised sixth
            case ScaleType::Phrygian: return moved (kMinorProfile, 2, 1);  // lowered second
            case ScaleType::Lydian: return moved (kMajorProfile, 5, 6);    // raised fourth
            case ScaleType::Auto:
            case ScaleType::Major:
            default: return kMajorProfile;
        }
    }

    double correlation (const PitchClassWeights& profile, const std::array<double, 12>& scaleProfile, int tonic)
    {
        double meanA = 0.0, meanB = 0.0;
        for (size_t i = 0; i < 12; ++i)
        {
            meanA += profile[i] / 12.0;
            meanB += scaleProfile[i] / 12.0;
        }
        double ab = 0.0, aa = 0.0, bb = 0.0;
        for (int pc = 0; pc < 12; ++pc)
        {
            const double a = profile[(size_t) pc] - meanA;
            // Reads the weight by distance above the tonic: for tonic 7 and pitch class 2, -5
            // wraps to 7, the fifth.
            const double b = scaleProfile[(size_t) wrapPitchClass (pc - tonic)] - meanB;
            ab += a * b;
            aa += a * a;
            bb += b * b;
        }
        // A flat or empty profile has no spread to divide by. It scores 0, which leaves the choice
        // to the chords.
        return aa > 0.0 && bb > 0.0 ? ab / std::sqrt (aa * bb) : 0.0;
    }

    bool hasMinorThird (ScaleType scale)
    {
        return scale == ScaleType::Minor || scale == ScaleType::Dorian || scale == ScaleType::Phrygian;
    }

    /** 1 for a tonic chord whose third agrees with the scale, 0.5 for one without a third. */
    double tonicAgreement (const ChordSpec& chord, int tonic, ScaleType scale)
    {
        if (chord.root != tonic)
            return 0.0;
        bool minorThird = false, majorThird = false;
        for (int interval : chord.getIntervalStructure())
        {
            minorThird = minorThird || interval == 3;
            majorThird = majorThird || interval == 4;
        }
        if (! minorThird && ! majorThird)
            return 0.5;
        return minorThird == hasMinorThird (scale) ? 1.0 : 0.0;
    }

    // Ranges from 0 to 1: half for the share of time on tonic chords, a quarter each for the first
    // and last chord. C, F, G and C major of equal length give 0.25 + 0.25 + 0.25 = 0.75 for C
    // major.
    double tonicChordEvidence (const std::vector<ChordSpan>& spans, int tonic, ScaleType scale)
    {
        if (spans.empty())
            return 0.0;
        double tonicCells = 0.0, cells = 0.0;
        for (const auto& span : spans)
        {
            const double length = span.endCell - span.beginCell;
            tonicCells += length * tonicAgreement (span.chord.spec, tonic, scale);
            cells += length;
        }
        return 0.5 * tonicCells / std::max (cells, 1.0)
             + 0.25 * tonicAgreement (spans.front().chord.spec, tonic, scale)
             + 0.25 * tonicAgreement (spans.back().chord.spec, tonic, scale);
    }
} // namespace

KeyEstimate KeyEstimator::estimate (const PitchClassWeights& profile, const std::vector<ChordSpan>& spans)
{
    KeyEstimate bestPlain, bestMode;
    double plainScore = -1.0e300, modeScore = -1.0e300;

    for (const auto scale : kScales)
    {
        const auto scaleProfile = profileOf (scale);
        const bool plain = scale == ScaleType::Major || scale == ScaleType::Minor;
        for (int tonic = 0; tonic < 12; ++tonic)
        {
            const double score = correlation (profile, scaleProfile, tonic)
                               + kTonicChordWeight * tonicChordEvidence (spans, tonic, scale);
            auto& bestScore = plain ? plainScore : modeScore;
            // The strict comparison keeps the earlier candidate on a tie, so the order of kScales
            // matters. With no weights and no chords every score is 0, and major on tonic 0 stays.
            if (score > bestScore)
            {
                bestScore = score;
                (plain ? bestPlain : bestMode) = { static_cast<KeyRoot> (tonic), scale };
            }
        }
    }
    // With 0.80 for the best plain key, a mode at 0.81 loses and one at 0.83 wins.
    return modeScore > plainScore + kModeMargin ? bestMode : bestPlain;
}

} // namespace Korvu
