/*
 * Makes a melody above the chords by repeating one motif through the phrase. makeMotif draws a
 * four-bar pattern of scale steps, and renderTopline plays, for one slot, the hits that fall
 * inside it, moving them to that slot's register and chord. The motif holds steps instead of
 * pitches, so the same one fits different chords; it has to be made before the slots are rendered.
 */
#include "performance/PerformanceTechniques.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Korvu::PerformanceDetail
{
namespace
{
    constexpr double kMotifLength = 16.0;  // four bars

    struct ToplineSettings
    {
        float k;            // how much motion adds to the hit probability
        float base;         // the hit probability at motion 0
        double minStep;     // beats the motif moves on after a hit or a rest
    };

    // Returns false when there is no topline to make, and leaves the settings untouched.
    bool settingsOf (ToplineMode mode, ToplineSettings& settings)
    {
        switch (mode)
        {
            case ToplineMode::Sparse: settings = { 0.16f, 0.28f, 1.0 }; return true;
            case ToplineMode::Melodic: settings = { 0.22f, 0.42f, 0.5 }; return true;
            case ToplineMode::Spark: settings = { 0.24f, 0.56f, 0.5 }; return true;
            case ToplineMode::Off:
            default: return false;
        }
    }

    double drawHitLength (RenderContext& ctx, ToplineMode mode)
    {
        switch (mode)
        {
            case ToplineMode::Sparse:
                return ctx.drawUniform() < 0.5f ? 1.5 : 2.0;
            case ToplineMode::Melodic:
                // The second draw is made only after the first misses, so the lengths 1.0, 0.5 and
                // 1.5 come up with chances of about 0.45, 0.41 and 0.14.
                if (ctx.drawUniform() < 0.45f)
                    return 1.0;
                return ctx.drawUniform() < 0.75f ? 0.5 : 1.5;
            case ToplineMode::Spark:
            case ToplineMode::Off:
            default:
                return ctx.drawUniform() < 0.6f ? 0.5 : 1.0;
        }
    }

    /** The top voice moved by octaves into 71..82, the register the melody sits in. */
    int toplineAnchor (int top)
    {
        // The range spans exactly twelve pitches, so one octave of any note fits and the two loops
        // cannot undo each other.
        while (top < 71)
            top += 12;
        while (top > 82)
            top -= 12;
        return top;
    }

    /** Later passes through the motif vary it a little. */
    int stepInCycle (const MotifHit& hit, int cycle)
    {
        // The second pass lowers the last bar by a step, the third raises the whole motif, and
        // other passes play it as made.
        if (cycle == 1 && hit.pos >= 12.0)
            return hit.step - 1;
        if (cycle == 2)
            return hit.step + 1;
        return hit.step;
    }
} // namespace

Motif makeMotif (RenderContext& ctx)
{
    ToplineSettings settings {};
    if (! settingsOf (ctx.toplineMode, settings))
        return {};

    // Melodic at motion 0.5 gives 0.53 before adjustment, so 0.71 on strong beats and about 0.38
    // on weak ones.
    const float strongChance = std::min (ctx.motion * settings.k + settings.base + 0.18f, 0.85f);
    const float weakChance = 0.72f * (ctx.motion * settings.k + settings.base);

    Motif motif;
    double pos = 0.0;
    int step = 0;
    do
    {
        // The position within the bar; beats one and three count as strong.
        const double inBar = pos - 4.0 * std::trunc (pos / 4.0);
        const bool strong = inBar < 0.01 || std::abs (inBar - 2.0) < 0.01;

        // Thin out the ends of bars 2 and 4 so the phrase breathes.
        bool rest = false;
        if (pos >= 6.5 && pos < 8.0)
            rest = ctx.drawUniform() < 0.55f;
        else if (pos >= 14.5)
            rest = ctx.drawUniform() < 0.65f;

        if (! rest)
            rest = ! (ctx.drawUniform() < (strong ? strongChance : weakChance));

        if (rest)
        {
            pos += settings.minStep;
        }
        else
        {
            // The melody moves by -2 to 2 steps from the last hit, and rests leave it where it
            // was.
            step = std::clamp (step + ctx.drawBelow (5) - 2, -3, 4);
            const double dur = std::min (drawHitLength (ctx, ctx.toplineMode), kMotifLength - pos);
            motif.push_back ({ pos, dur, step, strong });
            // A hit cut at the motif's end can be shorter than the minimum step, but the position
            // still moves on by at least that much.
            pos += std::max (dur, settings.minStep);
        }
    }
    while (pos < 15.75);

    return motif;
}

int snapToChordTone (int pitch, const std::vector<int>& upper)
{
    int best = pitch;
    int bestDistance = -1;

    for (int voice : upper)
    {
        // Brings a voice by octaves into 69..86, with -1 for a shift that would miss it. A voice
        // of 60 offers both 72 and 84.
        const int candidates[] {
            voice >= 81 && voice <= 98 ? voice - 12 : -1,
            voice >= 69 && voice <= 86 ? voice : -1,
            voice >= 57 && voice <= 74 ? voice + 12 : -1,
            voice >= 45 && voice <= 62 ? voice + 24 : -1
        };

        for (int candidate : candidates)
        {
            if (candidate < 0)
                continue;

            const int distance = std::abs (candidate - pitch);
            // A tie keeps the earlier candidate: pitch 74 over 60 64 67 becomes 72, though 76 is
            // just as near.
            if (bestDistance < 0 || distance < bestDistance)
            {
                best = candidate;
                bestDistance = distance;
            }
        }
    }
    return best;
}

void renderTopline (RenderContext& ctx, const SlotView& slot, const Motif& motif)
{
    const int anchor = toplineAnchor (slot.top());
    const int firstCycle = static_cast<int> (std::floor (slot.start / kMotifLength));
    // The small margin keeps a chord that ends at beat 16 in pass 0. One from 14 to 18 covers
    // passes 0 and 1.
    const int lastCycle = static_cast<int> (std::floor (std::max (slot.chordEnd - 0.01, 0.0) / kMotifLength));

    for (int cycle = firstCycle; cycle <= lastCycle; ++cycle)
    {
        for (const auto& hit : motif)
        {
            // Motif time runs from the phrase start and not from the slot, so the melody carries
            // on across chord changes.
            const double t0 = hit.pos + kMotifLength * cycle;
            if (! (slot.start - 0.001 <= t0 && t0 < slot.chordEnd - 0.05))
                continue;

            int pitch = stepInScale (anchor, stepInCycle (hit, cycle), ctx.scale);
            if (hit.strong)
                pitch = snapToChordTone (pitch, slot.upper);

            const double t = ctx.applySwing (t0);
            const double length = std::min (slot.chordEnd - t - 0.02, hit.dur * 0.92);
            const float energy = ctx.energyAt (t);
            ctx.addNote (pitch, ctx.drawVelocity ((hit.strong ? 94.0f : 82.0f) * energy), t, length,
                         StemType::Topline, slot.slotIndex);
        }
    }
}

} // namespace Korvu::PerformanceDetail
