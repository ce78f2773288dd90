#include "performance/PerformanceTechniques.h"

#include <algorithm>

namespace Korvu::PerformanceDetail
{
namespace
{
    constexpr double kGraceMs = 35.0;

    /** A short scale step below the top voice, just before it sounds: only with a
        loose feel and on a chord long enough to carry the ornament. */
    void renderGraceNote (RenderContext& ctx, const SlotView& slot, double strumStepMs)
    {
        if (! (ctx.feel > 0.6f) || slot.passing || slot.length < 1.5)
            return;

        if (! (ctx.drawUniform() < ctx.feel - 0.45f))
            return;

        const int n = static_cast<int> (slot.upper.size());
        const int pitch = stepInScale (slot.top(), -1, ctx.scale);
        const int velocity = ctx.drawVelocity (56.0f * slot.energy);
        const double start = std::max (slot.start + n * strumStepMs * ctx.beatsPerMs - kGraceMs * ctx.beatsPerMs,
                                       slot.start);
        ctx.addNote (pitch, velocity, start, ctx.msToBeats (kGraceMs), StemType::Chords, slot.slotIndex);
    }
} // namespace

void renderSustainedChord (RenderContext& ctx, const SlotView& slot)
{
    const double strumStepMs = 12.0 * static_cast<double> (ctx.feel);
    renderGraceNote (ctx, slot, strumStepMs);

    // With a loose feel, odd slots roll from the top down, like a hand changing direction.
    const bool downward = ctx.feel > 0.55f && slot.position % 2 == 1;
    const int n = static_cast<int> (slot.upper.size());

    for (int m = 0; m < n; ++m)
    {
        const int k = downward ? n - 1 - m : m;
        const double offset = ctx.feel > 0.02f ? ctx.msToBeats (std::clamp ((k + 1) * strumStepMs, 3.0, 28.0))
                                               : 0.0;
        const int velocity = ctx.drawVelocity ((m == n - 1 ? 88.0f : 74.0f) * slot.energy);
        ctx.addNote (slot.upper[(size_t) m], velocity, slot.start + offset, slot.length - offset - 0.02,
                     StemType::Chords, slot.slotIndex);
    }
}

} // namespace Korvu::PerformanceDetail
