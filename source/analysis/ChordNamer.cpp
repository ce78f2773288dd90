#include "analysis/ChordNamer.h"

#include <algorithm>
#include <array>

namespace Korvu
{
namespace
{
    // Scores are in beats. These grow with the span:
    constexpr double kOutsidePenalty = 1.0;     // per beat a note outside the chord sounds
    constexpr double kMissingTonePenalty = 0.5; // per chord tone that never sounds, per beat of the span
    constexpr double kRootInBassBonus = 0.3;    // times the root's bass evidence, per beat up to a bar
    constexpr double kRootInBassBeats = 4.0;
    // ... and these are counted once:
    constexpr double kExtensionPenalty = 0.1;   // per tone beyond a triad: the plainer name wins a tie
    constexpr double kAbsentAtStrikePenalty = 0.5;  // per chord tone missing from a chord struck in the span

    constexpr double kPresentShare = 0.02;      // share of the span a tone needs to count as sounding

    struct Template
    {
        ChordQuality quality;
        std::array<int, 6> tones;  // pitch classes above the root
        int count;
    };

    std::array<Template, kNumChordQualities> buildTemplates()
    {
        std::array<Template, kNumChordQualities> templates {};
        for (int q = 0; q < kNumChordQualities; ++q)
        {
            auto& t = templates[(size_t) q];
            t.quality = static_cast<ChordQuality> (q);
            t.count = 0;
            ChordSpec spec;
            spec.quality = t.quality;
            for (int interval : spec.getIntervalStructure())
            {
                const int pc = wrapPitchClass (interval);
                bool seen = false;
                for (int i = 0; i < t.count; ++i)
                    seen = seen || t.tones[(size_t) i] == pc;
                if (! seen && t.count < (int) t.tones.size())
                    t.tones[(size_t) t.count++] = pc;
            }
        }
        return templates;
    }

    const std::array<Template, kNumChordQualities>& templates()
    {
        static const auto table = buildTemplates();
        return table;
    }

    int strongestBass (const SpanProfile& span)
    {
        int best = 0;
        for (int pc = 1; pc < 12; ++pc)
            if (span.bassEvidence[(size_t) pc] > span.bassEvidence[(size_t) best])
                best = pc;
        return best;
    }
} // namespace

NamedChord ChordNamer::name (const SpanProfile& span)
{
    NamedChord best;
    best.score = -1.0e300;
    const double total = span.soundingBeats;
    if (total <= 0.0)
        return best;

    const double present = kPresentShare * total;
    // The bonus names the chord; capped, it does not pull bass notes from one span into the next.
    const double rootBonusBeats = kRootInBassBonus * std::min (total, kRootInBassBeats);
    for (int root = 0; root < 12; ++root)
    {
        // A chord whose root never sounds is a guess the notes do not support.
        if (span.weight[(size_t) root] < present)
            continue;

        // Seen from this root, so each template reads its tones without wrapping.
        PitchClassWeights weight {}, absentAt {};
        for (int i = 0; i < 12; ++i)
        {
            weight[(size_t) i] = span.weight[(size_t) wrapPitchClass (root + i)];
            absentAt[(size_t) i] = span.absentAtStrikes[(size_t) wrapPitchClass (root + i)];
        }

        for (const auto& t : templates())
        {
            double inside = 0.0, absent = 0.0;
            int sounding = 0;
            for (int i = 0; i < t.count; ++i)
            {
                const auto tone = (size_t) t.tones[(size_t) i];
                inside += weight[tone];
                absent += absentAt[tone];
                sounding += weight[tone] >= present ? 1 : 0;
            }
            const double outside = total - inside;
            const double score = inside - kOutsidePenalty * outside
                               - kMissingTonePenalty * total * (t.count - sounding)
                               - kAbsentAtStrikePenalty * absent
                               - kExtensionPenalty * std::max (0, t.count - 3)
                               + rootBonusBeats * span.bassEvidence[(size_t) root];
            if (score > best.score)
            {
                best.score = score;
                best.outsideBeats = outside;
                best.presentTones = sounding;
                best.spec.root = root;
                best.spec.quality = t.quality;
            }
        }
    }

    best.soundingBeats = total;
    best.spec.bass = strongestBass (span);
    if (span.bassEvidence[(size_t) best.spec.root] >= span.bassEvidence[(size_t) best.spec.bass])
        best.spec.bass = best.spec.root;
    return best;
}

} // namespace Korvu
