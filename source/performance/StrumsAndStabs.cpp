/*
 * Plays a chord slot as strummed or stabbed chords from fixed one-bar hit tables. Each renderer
 * picks a table, thins it by motion, swings the hits that fit the slot and adds one note per
 * voice, spreading the voices slightly in time. Feel sets how wide that spread is, and the energy
 * arc scales the velocities.
 */
#include "performance/PerformanceTechniques.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Korvu::PerformanceDetail
{
namespace
{
    struct StrumHit
    {
        double offset;      // beats after the slot's start
        bool downStroke;    // sweeps from the lowest voice up
        float gain;
    };

    struct StabHit
    {
        double offset;
        // An upper limit in beats; the end of the chord can cut it shorter.
        double length;
        float gain;
    };

    // One bar each; they do not repeat inside a longer slot.
    const std::array<std::vector<StrumHit>, 3> kStrumPatterns {
        std::vector<StrumHit> { { 0.0, true, 1.0f }, { 1.0, false, 0.70f }, { 1.5, true, 0.85f },
                                { 2.5, false, 0.76f }, { 3.0, true, 0.88f }, { 3.5, false, 0.68f } },
        std::vector<StrumHit> { { 0.0, true, 1.0f }, { 0.75, false, 0.64f }, { 1.5, true, 0.84f },
                                { 2.25, false, 0.72f }, { 3.5, true, 0.80f } },
        std::vector<StrumHit> { { 0.0, true, 1.0f }, { 1.5, false, 0.78f }, { 2.0, true, 0.88f },
                                { 3.25, false, 0.66f }, { 3.75, true, 0.72f } }
    };

    const std::array<std::vector<StabHit>, 3> kStabPatterns {
        std::vector<StabHit> { { 0.0, 0.75, 1.0f }, { 1.5, 0.5, 0.85f }, { 2.5, 0.4, 0.68f },
                               { 3.0, 0.55, 0.90f }, { 3.75, 0.22, 0.62f } },
        std::vector<StabHit> { { 0.0, 0.9, 1.0f }, { 1.25, 0.35, 0.66f }, { 1.75, 0.65, 0.88f }, { 3.0, 0.7, 0.84f } },
        std::vector<StabHit> { { 0.0, 0.55, 1.0f }, { 0.75, 0.45, 0.76f }, { 1.5, 0.6, 0.90f },
                               { 2.75, 0.45, 0.74f }, { 3.5, 0.4, 0.80f } }
    };
} // namespace

// Odd slots sometimes answer with the next table, wrapping round: base 2 plus 1 gives table 0.
// Even slots take no draw.
int chooseStrumPattern (RenderContext& ctx, int position)
{
    int answer = 0;
    if (position % 2 == 1 && ctx.drawUniform() < 0.35f)
        answer = 1;
    return (ctx.strumBase + answer) % 3;
}

void renderGuitarStrum (RenderContext& ctx, const SlotView& slot)
{
    const auto& hits = kStrumPatterns[(size_t) chooseStrumPattern (ctx, slot.position)];
    const int n = static_cast<int> (slot.upper.size());
    const double strumStep = ctx.msToBeats (6.0 + 12.0 * static_cast<double> (ctx.feel));

    for (size_t i = 0; i < hits.size(); ++i)
    {
        const auto& hit = hits[i];
        // Offsets rise within a table, so the first hit too close to the slot's end finishes the
        // loop.
        if (hit.offset >= slot.length - 0.2)
            break;

        // Calm performances keep only the main strokes.
        if ((i % 2 == 1 && ctx.motion < 0.25f) || (i >= 4 && ctx.motion < 0.5f))
            continue;

        // A stroke lasts until the next hit in the table, even if that hit is left out for low
        // motion, so thinning leaves gaps instead of longer chords.
        double end = slot.length;
        if (i + 1 < hits.size() && hits[i + 1].offset < end)
            end = hits[i + 1].offset;

        const double t = ctx.applySwing (slot.start + hit.offset);
        const float base = std::round (84.0f * hit.gain) * ctx.energyAt (t);

        for (int j = 0; j < n; ++j)
        {
            const int velocity = ctx.drawVelocity (base);
            // Voices are visited from low to high whatever the stroke, and only the delay is
            // mirrored: in a four-voice up stroke the top voice has k = 0 and sounds first.
            const int k = hit.downStroke ? j : n - 1 - j;
            const double d = k * strumStep;
            // Later voices start later but end together, unless the floor of 0.25 beat takes over.
            ctx.addNote (slot.upper[(size_t) j], velocity, t + d, std::max (end - hit.offset - d - 0.03, 0.25),
                         StemType::Chords, slot.slotIndex);
        }
    }
}

void renderRhythmicStabs (RenderContext& ctx, const SlotView& slot)
{
    const auto& hits = kStabPatterns[(size_t) ctx.stabPattern];
    const int n = static_cast<int> (slot.upper.size());
    // At feel 0 the voices start together; at feel 1 they are 6 ms apart.
    const double rollStep = ctx.msToBeats (6.0 * static_cast<double> (ctx.feel));

    // Motion below 0.3 keeps two hits and below 0.65 at most four, so the four-hit table is
    // already complete at medium motion.
    size_t count = hits.size();
    if (ctx.motion < 0.3f)
        count = 2;
    else if (ctx.motion < 0.65f)
        count = std::min (count, (size_t) 4);

    for (size_t i = 0; i < std::min (count, hits.size()); ++i)
    {
        const auto& hit = hits[i];
        if (hit.offset >= slot.length - 0.2)
            break;

        const double t = ctx.applySwing (slot.start + hit.offset);
        // The length is measured from the swung start, so a delayed stab still ends before the
        // chord does.
        const double noteLength = std::min (slot.chordEnd - t - 0.02, hit.length);
        const float energy = ctx.energyAt (t);
        const float topBase = std::round (90.0f * hit.gain) * energy;
        const float innerBase = std::round (76.0f * hit.gain) * energy;

        // Every voice draws its velocity, also one that addNote then drops.
        for (int m = 0; m < n; ++m)
        {
            const int velocity = ctx.drawVelocity (m == n - 1 ? topBase : innerBase);
            ctx.addNote (slot.upper[(size_t) m], velocity, t + m * rollStep, noteLength, StemType::Chords,
                         slot.slotIndex);
        }
    }
}

} // namespace Korvu::PerformanceDetail
