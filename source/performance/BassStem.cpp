/*
 * Plays the bass of one slot in the style the context asks for and adds the notes to that shared
 * context. The main velocity is drawn before the style is chosen, so each style begins with the
 * same draw; the walking approach note and the later pulses then draw their own.
 */
#include "performance/PerformanceTechniques.h"

#include <algorithm>
#include <array>

namespace Korvu::PerformanceDetail
{
namespace
{
    constexpr std::array<double, 4> kPulseOffsets { 0.0, 1.5, 2.5, 3.5 };

    void renderHeld (RenderContext& ctx, const SlotView& slot, int pitch, int velocity)
    {
        // Stopping 0.02 beat early leaves a gap before the next slot, so a repeated pitch is
        // struck again instead of overlapping.
        ctx.addNote (pitch, velocity, slot.start, slot.length - 0.02, StemType::Bass, slot.slotIndex);
    }

    void renderWalking (RenderContext& ctx, const SlotView& slot, const ChordEvent& next, int velocity)
    {
        const int bass = slot.bassPitch;
        // With no different bass to lead to, or under two beats to do it in, the note is simply
        // held.
        if (next.notes.empty() || slot.length < 2.0 || next.notes.front().pitch == bass)
        {
            renderHeld (ctx, slot, bass, velocity);
            return;
        }

        const int nextBass = next.notes.front().pitch;
        double approach = ctx.motion < 0.6f ? 1.0 : 0.5;
        if (slot.length < 3.5)
            approach = 0.5;

        // With length 4 and motion 0.5 the approach is 1: the bass sounds for 2.98 beats and the
        // approach note enters 3 beats into the slot for 0.98.
        ctx.addNote (bass, velocity, slot.start, slot.length - approach - 0.02, StemType::Bass, slot.slotIndex);

        // One scale step from the next bass towards this one: from above when the line falls.
        const int pitch = stepInScale (nextBass, nextBass < bass ? 1 : -1, ctx.scale);
        const double t = ctx.applySwing (slot.start + slot.length - approach);
        ctx.addNote (pitch, ctx.drawVelocity (78.0f * slot.energy), t, approach - 0.02, StemType::Bass, slot.slotIndex);
    }

    void renderPulse (RenderContext& ctx, const SlotView& slot, int velocity)
    {
        if (slot.length - 0.25 <= 0.0)
            return;

        const int bass = slot.bassPitch;
        const int pulses = ctx.motion < 0.35f ? 2 : ctx.motion < 0.72f ? 3 : 4;

        ctx.addNote (bass, velocity, ctx.applySwing (slot.start), std::max (std::min (slot.length, 1.5) * 0.85, 0.25),
                     StemType::Bass, slot.slotIndex);

        for (int m = 1; m < pulses; ++m)
        {
            const double off = kPulseOffsets[(size_t) m];
            if (off >= slot.length - 0.25)
                break;

            // A pulse fills 85 percent of the time to the next one, or to the slot's end if that
            // comes first. In a 2-beat slot the pulse at 1.5 lasts 0.5 * 0.85 = 0.425 beats, and
            // the one at 2.5 is dropped.
            double end = slot.length;
            if (m + 1 < pulses && kPulseOffsets[(size_t) m + 1] < end)
                end = kPulseOffsets[(size_t) m + 1];

            // Low basses jump an octave on the off-beat pulses when the groove is busy.
            const bool jump = ctx.motion > 0.45f && bass < 44 && (m == 1 || m == 3);
            const int pitch = jump ? bass + 12 : bass;
            ctx.addNote (pitch, ctx.drawVelocity (74.0f * slot.energy), ctx.applySwing (slot.start + off),
                         std::max ((end - off) * 0.85, 0.25), StemType::Bass, slot.slotIndex);
        }
    }
} // namespace

void renderBassStem (RenderContext& ctx, const SlotView& slot, const ChordEvent& next)
{
    const int velocity = ctx.drawVelocity (92.0f * slot.energy);

    switch (ctx.bassStyle)
    {
        case BassStyle::PedalPoint: renderHeld (ctx, slot, ctx.pedalPitch, velocity); break;
        case BassStyle::Walking: renderWalking (ctx, slot, next, velocity); break;
        case BassStyle::Pulse: renderPulse (ctx, slot, velocity); break;
        case BassStyle::Anchor:
        default: renderHeld (ctx, slot, slot.bassPitch, velocity); break;
    }
}

} // namespace Korvu::PerformanceDetail
