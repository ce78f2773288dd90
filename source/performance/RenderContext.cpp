#include "performance/RenderContext.h"

#include "performance/PerformanceEngine.h"

#include <algorithm>
#include <cmath>

namespace Korvu::PerformanceDetail
{
namespace
{
    bool inScale (const ScalePitchClasses& scale, int pitch)
    {
        return std::find (scale.begin(), scale.end(), wrapPitchClass (pitch)) != scale.end();
    }

    // std::clamp passes NaN through, and a NaN tempo or feel would reach the note
    // times and the sort; a NaN setting plays as the record's default instead.
    template <typename Value>
    Value orDefault (Value value, Value fallback)
    {
        return std::isnan (value) ? fallback : value;
    }

    int tonicPedal (const ScalePitchClasses& scale)
    {
        // Keeps the pedal between 34 and 45, low enough to sit under any voicing.
        const int tonic = scale[0];
        return tonic < 10 ? tonic + 36 : tonic + 24;
    }
} // namespace

RenderContext::RenderContext (const PerformanceParams& params)
    : playStyle (params.playStyle),
      arpPattern (params.arpPattern),
      bassStyle (params.bassStyle),
      toplineMode (params.toplineMode),
      energyArc (params.energyArc),
      phraseLength (4.0 * clampLengthBars (params.lengthBars)),
      beatsPerMs (std::clamp (orDefault (params.bpm, PerformanceParams().bpm), 40.0, 240.0) / 60000.0),
      motion (std::clamp (orDefault (params.motion, PerformanceParams().motion), 0.0f, 1.0f)),
      feel (std::clamp (orDefault (params.feel, PerformanceParams().feel), 0.0f, 1.0f)),
      scale (HarmonyEngine::getScalePitchClasses (params.key, params.scale, params.mood)),
      transpose (12 * std::clamp (params.octaveShift, -2, 2)),
      jitterHalfRange (7.5f * feel + 1.0f),
      pedalPitch (tonicPedal (scale)),
      rng (params.patternSeed ^ kPatternSeedSalt)
{
}

int RenderContext::drawVelocity (float base)
{
    const float x = drawUniform();
    const float jitter = x * 2.0f * jitterHalfRange - jitterHalfRange;
    const float rounded = std::round (base + jitter);  // float round: halves away from zero
    return std::clamp (static_cast<int> (rounded), 28, 122);
}

double RenderContext::applySwing (double t) const noexcept
{
    if (! (feel > 0.05f))
        return t;

    const double fraction = t - std::trunc (t);
    return std::abs (fraction - 0.5) < 0.04 ? t + static_cast<double> (feel) * 0.055 : t;
}

float RenderContext::energyAt (double t) const noexcept
{
    return PerformanceEngine::evaluateEnergyArc (energyArc, t / phraseLength, t);
}

void RenderContext::addNote (int pitch, int velocity, double start, double length, StemType stem, int slotIndex)
{
    const double L = phraseLength;
    if (length <= 0.02 || start >= L - 0.01)
        return;

    start = std::clamp (start, 0.0, L - 0.03);

    // A note always lasts long enough to sound, even if that runs a hair past the phrase end.
    double end = start + length;
    if (end < start + 0.04)
        end = start + 0.04;
    else if (end > L - 0.005)
        end = L - 0.005;

    pitch += transpose;
    if (pitch < 24)
        pitch += 12 * ((24 - pitch + 11) / 12);
    if (pitch > 108)
        pitch -= 12 * ((pitch - 108 + 11) / 12);

    notes.push_back ({ pitch, std::clamp (velocity, 24, 125), start, end - start, stem, slotIndex });
}

SlotView makeSlotView (const RenderContext& ctx, const ChordEvent& event, int position)
{
    SlotView slot;
    slot.start = event.startBeat;
    slot.length = event.lengthBeats;
    slot.chordEnd = std::min (event.startBeat + event.lengthBeats, ctx.phraseLength);
    slot.energy = PerformanceEngine::evaluateEnergyArc (ctx.energyArc, event.startBeat / std::max (ctx.phraseLength, 1.0),
                                                        event.startBeat);
    slot.bassPitch = event.notes.front().pitch;

    // A first note not marked as bass is a chord tone the voicing happened to put first.
    if (! event.notes.front().isBass)
        slot.upper.push_back (event.notes.front().pitch);
    for (size_t i = 1; i < event.notes.size(); ++i)
        slot.upper.push_back (event.notes[i].pitch);
    if (slot.upper.empty())
        slot.upper.push_back (slot.bassPitch + 12);

    slot.slotIndex = event.index;
    slot.position = position;
    slot.passing = event.passing;
    return slot;
}

int stepInScale (int pitch, int steps, const ScalePitchClasses& scale)
{
    if (! inScale (scale, pitch))
    {
        for (int candidate : { pitch - 1, pitch + 1, pitch - 2, pitch + 2 })
        {
            if (inScale (scale, candidate))
            {
                pitch = candidate;
                break;
            }
        }
    }

    pitch = std::clamp (pitch, 36, 96);
    if (steps == 0)
        return pitch;

    // The bounds are checked after each move, so a pitch resting on 36 can still climb.
    const int direction = steps > 0 ? 1 : -1;
    const int wanted = steps > 0 ? steps : -steps;
    for (int counted = 0; counted < wanted;)
    {
        pitch += direction;
        if (inScale (scale, pitch))
            ++counted;
        if (pitch <= 36 || pitch >= 96)
            break;
    }
    return std::clamp (pitch, 36, 96);
}

} // namespace Korvu::PerformanceDetail
