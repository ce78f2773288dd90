#pragma once

// Internal to the performance renderer (and its tests): the techniques that
// play one chord slot, and the planning steps inside them that tests pin.

#include "performance/RenderContext.h"

#include <vector>

namespace Korvu::PerformanceDetail
{

//==============================================================================
// The frame (PerformanceEngine.cpp)

/** What the chord stem of one slot does. */
enum class ChordTechnique
{
    Sustained,
    Roll,           // ringing notes
    DetachedRoll,   // arpeggio notes
    Strum,
    Stabs
};

/** The technique of the play style; Breathing picks one per slot. */
ChordTechnique chooseChordTechnique (const RenderContext& ctx, const SlotView& slot);

/** The whole rendering after the context is built: first draws, motif, slots, final order.
    An empty timeline makes no draw. */
std::vector<PerformedNote> renderTimeline (RenderContext& ctx, const Timeline& timeline);

/** Orders by start; notes starting less than 1e-6 beat apart by pitch. */
void sortPerformedNotes (std::vector<PerformedNote>& notes);

//==============================================================================
// Sustained chords (SustainedChord.cpp)

void renderSustainedChord (RenderContext& ctx, const SlotView& slot);

//==============================================================================
// Rolls and arpeggios (RollsAndArpeggios.cpp)

/** One planned note of a roll; times are beats after the slot's start. */
struct RollStep
{
    double time = 0.0;
    double step = 0.0;          // the grid step it sits on
    int index = 0;              // into the chord tones
    int secondIndex = -1;       // an added second note, -1 for none
    bool octaveUp = false;
    bool neighbour = false;     // a softer scale neighbour instead of the chord tone
    bool accent = false;
};

void renderRoll (RenderContext& ctx, const SlotView& slot, bool detached);

/** The upper voices, with the lowest doubled an octave up for busy bright arpeggios; ascending. */
std::vector<int> rollChordTones (const RenderContext& ctx, const SlotView& slot, bool detached);

/** The pattern a slot plays: the parameter, or AutoEvolve's variant with an occasional change. */
ArpPattern chooseArpPattern (RenderContext& ctx, int position);

/** Indices into the chord tones in playing order; empty for Cascade. */
std::vector<int> buildArpOrder (RenderContext& ctx, ArpPattern pattern, int toneCount, int position);

/** AutoEvolve's small change from slot to slot: now and then two neighbouring entries swap. */
void evolveArpOrder (RenderContext& ctx, std::vector<int>& order, int position);

std::vector<RollStep> planRollSteps (RenderContext& ctx, ArpPattern pattern, const std::vector<int>& order,
                                     int toneCount, double length, int position, bool detached);

/** A quick run through the chord, then slower notes walking down from the top. */
std::vector<RollStep> planCascadeSteps (RenderContext& ctx, int toneCount, double length);

void playRollSteps (RenderContext& ctx, const SlotView& slot, const std::vector<int>& tones,
                    const std::vector<RollStep>& steps, bool detached);

//==============================================================================
// Guitar strums and rhythmic stabs (StrumsAndStabs.cpp)

/** The strum pattern of a slot: the performance's, or on odd slots sometimes the next one. */
int chooseStrumPattern (RenderContext& ctx, int position);

void renderGuitarStrum (RenderContext& ctx, const SlotView& slot);
void renderRhythmicStabs (RenderContext& ctx, const SlotView& slot);

//==============================================================================
// Bass (BassStem.cpp)

/** The bass of one slot; next is the slot after it, wrapping to the first. */
void renderBassStem (RenderContext& ctx, const SlotView& slot, const ChordEvent& next);

//==============================================================================
// Topline (ToplineStem.cpp)

/** One hit of the four-bar topline motif. */
struct MotifHit
{
    double pos = 0.0;           // beats from the motif's start, 0..16
    double dur = 0.0;
    int step = 0;               // scale steps from the anchor, -3..+4
    bool strong = false;        // on beat 1 or 3 of its bar
};

using Motif = std::vector<MotifHit>;

/** The motif of this rendering; empty (and no draw) when the topline is off. */
Motif makeMotif (RenderContext& ctx);

/** The chord tone (moved by octaves into 69..86) nearest to pitch, or pitch when there is none. */
int snapToChordTone (int pitch, const std::vector<int>& upper);

void renderTopline (RenderContext& ctx, const SlotView& slot, const Motif& motif);

} // namespace Korvu::PerformanceDetail
