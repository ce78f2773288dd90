/*
 * Turns one chord slot into an arpeggio or roll of notes. renderRoll collects the tones, settles
 * on a pattern, plans a list of steps and hands them to playRollSteps, which makes the notes.
 * Planning deals in tone indices and in beats counted from the slot's start; pitches, swing,
 * velocities and the cut at the chord's end come in only when the steps are played. The stages
 * share the context's generator, so a draw added, removed or moved in one of them shifts the
 * random values that later ones get.
 */
#include "performance/PerformanceTechniques.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Korvu::PerformanceDetail
{
namespace
{
    using Grid = std::vector<double>;

    // Step lengths in beats. Each row adds up to 2.0, so a repeated row meets the slot's start
    // pulse again every two beats.
    const std::array<Grid, 5> kGrids {
        Grid { 0.5, 0.5, 0.5, 0.5 },
        Grid { 0.75, 0.25, 0.5, 0.5 },
        Grid { 0.5, 0.25, 0.25, 1.0 },
        Grid { 1.0, 0.5, 0.25, 0.25 },
        Grid { 0.5, 0.5, 0.75, 0.25 }
    };

    /** Alternates from both ends towards the middle, each index once. */
    std::vector<int> fromBothEnds (int toneCount, bool topFirst)
    {
        std::vector<int> order;
        for (int low = 0, high = toneCount - 1; low <= high; ++low, --high)
        {
            order.push_back (topFirst ? high : low);
            // With an odd count the two ends meet on the middle index, which must go in once: 5
            // tones from the top give 4 0 3 1 2.
            if (low != high)
                order.push_back (topFirst ? low : high);
        }
        return order;
    }

    // Adds the middle and the top index after the two-ended walk when there are more than two
    // tones. Four tones from the bottom give 0 3 1 2 2 3.
    std::vector<int> insideOutOrder (RenderContext& ctx, int toneCount, int position)
    {
        const int n2 = toneCount - 1;

        // Odd slots lean towards answering from the top.
        bool topFirst = false;
        // An odd slot that misses the first draw still takes the second, so it starts from the top
        // with a chance of 0.55 + 0.45 * 0.35, about 0.71, against 0.35 for an even slot.
        if (position % 2 == 1 && ctx.drawUniform() < 0.55f)
            topFirst = true;
        else
            topFirst = ctx.drawUniform() < 0.35f;

        auto order = fromBothEnds (toneCount, topFirst);
        if (toneCount > 2)
        {
            order.push_back (toneCount / 2);
            order.push_back (n2);
        }
        return order;
    }

    // Returns to one outer tone after every other tone: four tones with the top as pivot give 0 3
    // 1 3 2 3.
    std::vector<int> topPivotOrder (RenderContext& ctx, int toneCount)
    {
        const int n2 = toneCount - 1;
        const int pivot = ctx.drawUniform() < 0.8f ? n2 : 0;

        std::vector<int> order;
        for (int m = 0; m <= n2; ++m)
        {
            if (m == pivot)
                continue;
            order.push_back (m);
            order.push_back (pivot);
        }
        // A single tone is its own pivot and the loop skips it, so index 0 goes in here to keep
        // the order from being empty.
        if (order.empty())
            order.push_back (0);
        return order;
    }

    // Gives three indices, or sometimes five when there are more than three tones. The capped
    // indices keep small chords in range: two tones give 0 1 1.
    std::vector<int> poly34Order (RenderContext& ctx, int toneCount)
    {
        const int n2 = toneCount - 1;
        const int one = std::min (n2, 1);
        const int two = std::min (n2, 2);

        std::vector<int> order { 0, two, one };
        // The count is tested first, so chords of up to three tones take no draw here. Four tones
        // give 0 3 1 2 2.
        if (toneCount > 3 && ctx.drawUniform() < 0.45f)
            order = { 0, n2, 1, n2 - 1, 2 };
        if (ctx.drawUniform() < 0.45f)
            std::reverse (order.begin(), order.end());
        return order;
    }

    std::vector<int> driftOrder (RenderContext& ctx, int toneCount)
    {
        const int n2 = toneCount - 1;
        std::vector<int> order;

        int current = ctx.drawBelow (toneCount);
        for (int i = 0; i < 12; ++i)
        {
            order.push_back (current);

            // Never the same tone twice in a row. The draw after the last entry is
            // made but not used; it stays because the draw order is the sound.
            int next = ctx.drawBelow (toneCount);
            // The offset is 1 to n2 and so cannot lead back to the same tone: with 4 tones,
            // current 3 and a draw of 1, the next is (3 + 1 + 1) % 4 = 1. The count test also
            // keeps drawBelow from being called with 0.
            if (toneCount > 1 && next == current)
                next = (current + ctx.drawBelow (n2) + 1) % toneCount;
            current = next;
        }
        return order;
    }

    // Picks the step lengths that planRollSteps cycles through. The order of the tests matters:
    // the two named patterns are settled before motion is looked at, and only the drift and the
    // final case use the generator.
    Grid chooseGrid (RenderContext& ctx, ArpPattern pattern, int position, bool detached)
    {
        if (pattern == ArpPattern::Poly34)
            return Grid (3, ctx.motion > 0.68f ? 0.25 : 0.5);
        if (pattern == ArpPattern::OrganicDrift)
            return kGrids[(size_t) ctx.drawBelow (5)];
        if (ctx.motion > 0.75f && detached)
            return { 0.25, 0.25, 0.5, 0.25, 0.25, 0.5 };
        if (ctx.motion < 0.35f)
            return { 1.0, 0.5, 0.5 };
        // The slot's position shifts the window of three rows the draw can reach: position 4 with
        // a draw of 2 gives row 6 % 5 = 1.
        return kGrids[(size_t) ((ctx.drawBelow (3) + position) % 5)];
    }

    // The remainder of a negative number is negative in C++, so size is added before the second
    // remainder: -1 with size 4 becomes 3. The size must be above 0.
    int wrapIndex (int index, int size) { return ((index % size) + size) % size; }
} // namespace

std::vector<int> rollChordTones (const RenderContext& ctx, const SlotView& slot, bool detached)
{
    auto tones = slot.upper;
    // The limit of 74 keeps the added octave at 86 or below.
    if (ctx.motion > 0.52f && detached && slot.energy > 0.8f && ! tones.empty() && tones.front() <= 74)
        tones.push_back (tones.front() + 12);
    // The orders treat index 0 as the lowest tone and the last as the highest, and the added
    // octave can fall in the middle: 60 64 79 gains 72 and must become 60 64 72 79.
    std::sort (tones.begin(), tones.end());
    return tones;
}

ArpPattern chooseArpPattern (RenderContext& ctx, int position)
{
    if (ctx.arpPattern != ArpPattern::AutoEvolve)
        return ctx.arpPattern;

    // Both casts go by number, so renumbering the enum would change which patterns come up. The
    // first slot takes the starting variant without a draw; later ones keep it with a chance of
    // 0.62 and otherwise draw from 1 to 6, which may hit the same one again.
    auto pattern = static_cast<ArpPattern> (ctx.variant);
    if (position != 0 && ctx.drawUniform() >= 0.62f)
        pattern = static_cast<ArpPattern> (1 + ctx.drawBelow (6));
    return pattern;
}

std::vector<int> buildArpOrder (RenderContext& ctx, ArpPattern pattern, int toneCount, int position)
{
    if (toneCount < 1)
        return {};

    // The caps keep the fixed orders within small chords: two tones make either dyad order 0 1 1
    // 1.
    const int n2 = toneCount - 1;
    const int one = std::min (n2, 1);
    const int two = std::min (n2, 2);

    switch (pattern)
    {
        case ArpPattern::InsideOut:
            return insideOutOrder (ctx, toneCount, position);

        case ArpPattern::TopPivot:
            return topPivotOrder (ctx, toneCount);

        case ArpPattern::DyadRoll:
            if (ctx.drawUniform() < 0.4f)
                return { 0, n2, one, two };
            return { 0, one, n2, two };

        // Cascade plans its own steps in planCascadeSteps and needs no order.
        case ArpPattern::Cascade:
            return {};

        case ArpPattern::Poly34:
            return poly34Order (ctx, toneCount);

        // AutoEvolve is resolved to a concrete pattern before this; any other value drifts.
        case ArpPattern::AutoEvolve:
        case ArpPattern::OrganicDrift:
        default:
            return driftOrder (ctx, toneCount);
    }
}

// Swaps two neighbouring entries now and then, so that repeated patterns differ between slots. A
// pattern set by the user, the first slot and orders under three entries stay as built and take no
// draw.
void evolveArpOrder (RenderContext& ctx, std::vector<int>& order, int position)
{
    if (ctx.arpPattern != ArpPattern::AutoEvolve || position == 0 || order.size() < 3)
        return;

    if (ctx.drawUniform() < 0.65f)
    {
        const auto i = (size_t) ctx.drawBelow (static_cast<int> (order.size()));
        // The last entry's neighbour is the first one.
        std::swap (order[i], order[(i + 1) % order.size()]);
    }
}

std::vector<RollStep> planRollSteps (RenderContext& ctx, ArpPattern pattern, const std::vector<int>& order,
                                     int toneCount, double length, int position, bool detached)
{
    // The grid is chosen before the early return, so its draw is spent even when the slot yields
    // no steps.
    const auto grid = chooseGrid (ctx, pattern, position, detached);
    if (! (length - 0.12 > 0.0) || order.empty() || toneCount < 1)
        return {};

    const bool drift = pattern == ArpPattern::OrganicDrift;
    const bool poly = pattern == ArpPattern::Poly34;
    const float motion = ctx.motion;
    const float feel = ctx.feel;

    // At motion 0.5 the chance of a rest is 0.21 for drift, 0.06 for poly and 0.145 for the
    // others.
    const float skipChance = drift ? std::max (0.0f, 0.3f - 0.18f * motion)
                           : poly  ? std::max (0.0f, (1.0f - motion) * 0.12f)
                                   : std::max (0.0f, 0.22f - 0.15f * motion);
    const float neighbourChance = drift ? 0.22f : 0.12f * feel;
    const float dyadChance = pattern == ArpPattern::DyadRoll ? 0.52f
                           : feel > 0.3f ? (detached ? 0.0f : 0.14f + 0.16f * feel)
                                         : 0.0f;
    const float octaveChance = drift ? 0.28f : 0.18f;

    std::vector<RollStep> steps;
    double t = 0.0;
    int m = 0;
    do
    {
        // Grid and order are cycled separately by the same counter, so unequal lengths shift
        // against each other: 3 step lengths and 5 indices line up again after 15 steps.
        const double d = grid[(size_t) m % grid.size()];

        // A skipped grid slot is a rest: time moves on without a note.
        if (m == 0 || ! (ctx.drawUniform() < skipChance))
        {
            RollStep s;
            s.time = t;
            s.step = d;
            s.index = order[(size_t) m % order.size()];
            // The first step is exempt from rests and extras. The tests before each draw decide
            // whether the draw happens at all, so reordering them would change the sound.
            if (m > 0 && toneCount >= 3 && ctx.drawUniform() < dyadChance)
                s.secondIndex = (s.index + 1) % toneCount;
            s.octaveUp = motion > 0.45f && m >= toneCount && ctx.drawUniform() < octaveChance;
            s.neighbour = feel > 0.35f && m > 0 && s.secondIndex < 0 && d <= 0.5 && ctx.drawUniform() < neighbourChance;
            // Poly accents each return to the start of its order, even across the grid; the others
            // accent only the first step.
            s.accent = poly ? (size_t) m % order.size() == 0 : m == 0;
            steps.push_back (s);
        }

        t += d;
        ++m;
    }
    while (t < length - 0.12);

    return steps;
}

// Runs quickly through the tones, up or, with a chance of 0.3, down, and then lets a slower tail
// fall from the top tone.
std::vector<RollStep> planCascadeSteps (RenderContext& ctx, int toneCount, double length)
{
    if (toneCount < 1)
        return {};

    const int n = toneCount;
    const float direction = ctx.drawUniform();
    const double runStep = ctx.motion > 0.55f ? 0.16 : 0.22;

    std::vector<RollStep> steps;
    double t = 0.0;

    if (length - 0.12 > 0.0)
    {
        for (int k = 0;; ++k)
        {
            RollStep s;
            s.time = t;
            s.step = runStep;
            s.index = direction < 0.3f ? n - 1 - k : k;
            s.accent = k == 0;
            steps.push_back (s);

            t += runStep;
            if (k + 1 == n || t >= length - 0.12)
                break;
        }
    }

    // The tail starts on the next half beat after the run, and at least 0.35 beat later.
    const double end = length - 0.2;
    // Four tones at 0.16 end the run at 0.64 and the tail starts at 1.0. At 0.22 the run ends at
    // 0.88, and the 0.35 gap wins over the half beat: 1.23.
    double t2 = std::max (std::ceil (2.0 * t) / 2.0, t + 0.35);
    if (end > t2)
    {
        const bool busy = ctx.motion > 0.6f;
        const bool secondOn = n > 2 && ctx.feel > 0.4f;
        int g = n - 1;
        do
        {
            RollStep s;
            s.time = t2;
            s.step = ctx.drawUniform() < (busy ? 0.5f : 0.55f) ? (busy ? 0.5 : 1.0) : 0.75;
            s.index = g;
            s.octaveUp = ctx.motion > 0.45f && ctx.drawUniform() < 0.28f;
            if (secondOn && ctx.drawUniform() < 0.25f)
                s.secondIndex = (g + 1) % n;
            steps.push_back (s);

            t2 += s.step;
            // Adding n before the remainder steps down by one and wraps from the lowest tone to
            // the top.
            g = (g + n - 1) % n;
        }
        while (t2 < end);
    }

    return steps;
}

void playRollSteps (RenderContext& ctx, const SlotView& slot, const std::vector<int>& tones,
                    const std::vector<RollStep>& steps, bool detached)
{
    const int n = static_cast<int> (tones.size());
    if (n == 0)
        return;

    const double limit = slot.chordEnd - 0.04;
    const double dyadDelay = ctx.msToBeats (3.5 + 6.5 * static_cast<double> (ctx.feel));
    const double detachedFactor = 1.15 + 0.4 * static_cast<double> (ctx.feel);

    for (const auto& s : steps)
    {
        const double t = ctx.applySwing (slot.start + s.time);
        // The plan used the slot's full length, but chordEnd may be cut at the phrase end and
        // swing may delay a step, so late steps are dropped here.
        if (t >= limit)
            continue;

        int pitch = tones[(size_t) wrapIndex (s.index, n)];
        if (s.octaveUp && pitch < 77)
            pitch += 12;
        if (s.neighbour)
            pitch = stepInScale (pitch, ctx.drawUniform() < 0.5f ? 1 : -1, ctx.scale);

        // A broken roll's notes normally ring to the end of the chord.
        const double room = slot.chordEnd - t - 0.02;
        const double noteLength = detached ? std::min (s.step * detachedFactor, room)
                                           : std::min (room, std::max (s.step * 2.8, slot.length - s.time));

        const int base = s.accent ? 86 : s.neighbour ? 64 : 74;
        const float energy = ctx.energyAt (t);
        ctx.addNote (pitch, ctx.drawVelocity (static_cast<float> (base) * energy), t, noteLength,
                     StemType::Chords, slot.slotIndex);

        if (s.secondIndex >= 0)
        {
            const int second = tones[(size_t) wrapIndex (s.secondIndex, n)];
            // An octave or neighbour shift can land on the second tone: in 60 72 76, index 0
            // raised an octave is already 72. The second note and its velocity draw are then left
            // out.
            if (second != pitch)
                ctx.addNote (second, ctx.drawVelocity (static_cast<float> (base - 6) * energy), t + dyadDelay,
                             std::max (noteLength - dyadDelay, 0.12), StemType::Chords, slot.slotIndex);
        }
    }
}

void renderRoll (RenderContext& ctx, const SlotView& slot, bool detached)
{
    if (slot.length < 0.25)
        return;

    const auto tones = rollChordTones (ctx, slot, detached);
    if (tones.empty())
        return;

    const int n = static_cast<int> (tones.size());
    const auto pattern = chooseArpPattern (ctx, slot.position);

    std::vector<RollStep> steps;
    if (pattern == ArpPattern::Cascade)
    {
        steps = planCascadeSteps (ctx, n, slot.length);
    }
    else
    {
        auto order = buildArpOrder (ctx, pattern, n, slot.position);
        evolveArpOrder (ctx, order, slot.position);
        steps = planRollSteps (ctx, pattern, order, n, slot.length, slot.position, detached);
    }

    playRollSteps (ctx, slot, tones, steps, detached);
}

} // namespace Korvu::PerformanceDetail
