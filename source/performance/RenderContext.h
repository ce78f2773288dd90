#pragma once

// Internal to the performance renderer (and its tests): the values one
// rendering shares, the generator, and the helpers every stem uses.

#include "harmony/HarmonyEngine.h"
#include "model/ChordEvent.h"
#include "model/RandomDraws.h"
#include "performance/PerformanceTypes.h"

#include <cstdint>
#include <vector>

namespace Korvu::PerformanceDetail
{

/** The generator of a rendering is seeded with the pattern seed XOR this. */
constexpr std::uint32_t kPatternSeedSalt = 0x051F15E5u;

/**
    One rendering's settings in the units the techniques use, its random
    generator and the notes made so far. Built once per rendering; the
    techniques take it instead of long parameter lists.
*/
struct RenderContext
{
    explicit RenderContext (const PerformanceParams& params);

    //==============================================================================
    PlayStyle playStyle;
    ArpPattern arpPattern;
    BassStyle bassStyle;
    ToplineMode toplineMode;
    EnergyArc energyArc;

    double phraseLength;        // L, in beats
    double beatsPerMs;          // converts milliseconds to beats
    float motion;               // clamped to 0..1
    float feel;                 // clamped to 0..1
    ScalePitchClasses scale;
    int transpose;              // semitones
    float jitterHalfRange;      // velocity units
    int pedalPitch;             // the key's tonic in the bass register

    // Drawn first in every rendering (renderTimeline).
    int variant = 1;            // the arpeggio pattern AutoEvolve starts from, 1..5
    int strumBase = 0;          // the guitar-strum pattern, 0..2
    int stabPattern = 0;        // the rhythmic-stab pattern, 0..2

    RandomGenerator rng;
    std::vector<PerformedNote> notes;

    //==============================================================================
    double msToBeats (double ms) const noexcept { return ms * beatsPerMs; }

    /** One output as a float in [0, 1). */
    float drawUniform() { return RandomDraws::uniformFloat (rng); }

    /** One raw output modulo k (k > 0). */
    int drawBelow (int k) { return static_cast<int> (RandomDraws::below (rng, static_cast<std::uint32_t> (k))); }

    /** base plus a jitter of +-j, rounded (halves away from zero) and limited to 28..122. */
    int drawVelocity (float base);

    /** Delays off-beat eighths by the swing amount; leaves every other time alone. */
    double applySwing (double t) const noexcept;

    /** The energy arc's gain at time t in beats. */
    float energyAt (double t) const noexcept;

    /** Appends a note after fitting it into the phrase, the pitch range and the velocity range. */
    void addNote (int pitch, int velocity, double start, double length, StemType stem, int slotIndex);
};

/** One chord slot as the techniques see it. */
struct SlotView
{
    double start = 0.0;
    double length = 0.0;
    double chordEnd = 0.0;      // the slot's end, cut at the phrase end
    float energy = 1.0f;        // the arc's gain at the slot's start
    int bassPitch = 0;
    std::vector<int> upper;     // never empty
    int slotIndex = 0;
    int position = 0;           // place in the timeline vector
    bool passing = false;

    int top() const { return upper.back(); }
};

/** The view of a slot with notes (the caller skips slots without). */
SlotView makeSlotView (const RenderContext& ctx, const ChordEvent& event, int position);

/** Moves a pitch by scale steps after snapping it into the scale; stays within 36..96. */
int stepInScale (int pitch, int steps, const ScalePitchClasses& scale);

} // namespace Korvu::PerformanceDetail
