/*
 * Drives a whole rendering: a context is built from the params, a few performance-wide choices and
 * the topline motif are drawn, and then each voiced slot adds its bass, chord and topline notes to
 * the context's note list, which is sorted at the end. The slot's energy, taken from the energy
 * arc, scales velocities and also steers which chord technique the Breathing style picks. All
 * stems share one random generator, so an added, removed or reordered draw in one of them changes
 * what the later ones play.
 */
#include "performance/PerformanceEngine.h"

#include "performance/PerformanceTechniques.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace Korvu
{
namespace
{
    const std::array<const char*, kNumPlayStyles> kPlayStyleNames {
        "Sustained", "Broken Roll", "Guitar Strum", "Rhythmic Stabs", "Morphing Arp", "Breathing"
    };

    const std::array<const char*, kNumArpPatterns> kArpPatternNames {
        "Auto-Evolve", "Inside-Out", "Top Pivot", "Dyad Roll", "Cascade", "Poly 3:4", "Organic Drift"
    };

    const std::array<const char*, kNumBassStyles> kBassStyleNames { "Anchor", "Pedal Point", "Walking", "Pulse" };

    const std::array<const char*, kNumToplineModes> kToplineModeNames { "Off", "Sparse", "Melodic", "Spark" };

    const std::array<const char*, kNumEnergyArcs> kEnergyArcNames { "Flat", "Swell", "Crescendo", "Breathing", "Pulse" };

    template <typename Enum, size_t size>
    const char* nameOf (const std::array<const char*, size>& names, Enum value)
    {
        // Settings may hold a number with no matching enum value; it is shown under the table's
        // first name.
        const int v = static_cast<int> (value);
        return v >= 0 && v < static_cast<int> (size) ? names[(size_t) v] : names[0];
    }

    constexpr double kPi = 3.14159265358979323846;
} // namespace

const char* PerformanceEngine::getPlayStyleName (PlayStyle style) { return nameOf (kPlayStyleNames, style); }
const char* PerformanceEngine::getArpPatternName (ArpPattern pattern) { return nameOf (kArpPatternNames, pattern); }
const char* PerformanceEngine::getBassStyleName (BassStyle style) { return nameOf (kBassStyleNames, style); }
const char* PerformanceEngine::getToplineModeName (ToplineMode mode) { return nameOf (kToplineModeNames, mode); }
const char* PerformanceEngine::getEnergyArcName (EnergyArc arc) { return nameOf (kEnergyArcNames, arc); }

float PerformanceEngine::evaluateEnergyArc (EnergyArc arc, double t, double beat)
{
    // Only t is limited here. The Breathing and Pulse arcs read beat instead, so their shape does
    // not stretch with the phrase.
    t = std::clamp (t, 0.0, 1.0);

    switch (arc)
    {
        case EnergyArc::Swell:
            // Rises from 0.64 to 1.16 and falls back to 0.64; the exponent 0.9 moves the peak
            // slightly before the middle, to t of about 0.46.
            return static_cast<float> (0.64 + 0.52 * std::sin (kPi * std::pow (t, 0.9)));

        case EnergyArc::Crescendo:
            return static_cast<float> (0.62 + 0.54 * std::pow (t, 1.1));

        case EnergyArc::Breathing:
            // One swell and ebb every four bars, whatever the phrase length.
            return static_cast<float> (0.7 + 0.44 * 0.5 * (1.0 - std::cos (2.0 * kPi * beat / 16.0)));

        case EnergyArc::Pulse:
        {
            const double b = std::max (beat, 0.0);
            // Position inside a 4-beat bar: beat 6.1 gives 2.1, which is within 0.25 of the bar's
            // middle and returns 0.98. A negative beat counts as 0 and gets the downbeat's 1.1.
            const double inBar = b - 4.0 * std::trunc (b / 4.0);
            if (inBar < 0.25)
                return 1.1f;
            if (std::abs (inBar - 2.0) < 0.25)
                return 0.98f;
            return 0.78f;
        }

        case EnergyArc::Flat:
        default:
            return 0.96f;
    }
}

std::vector<PerformedNote> PerformanceEngine::renderPerformance (const std::vector<ChordEvent>& timeline,
                                                                 const PerformanceParams& params) const
{
    if (timeline.empty())
        return {};

    // The context owns the generator and the collected notes, so a new one for each call keeps one
    // rendering from influencing the next.
    PerformanceDetail::RenderContext ctx (params);
    return PerformanceDetail::renderTimeline (ctx, timeline);
}

//==============================================================================
namespace PerformanceDetail
{

ChordTechnique chooseChordTechnique (const RenderContext& ctx, const SlotView& slot)
{
    switch (ctx.playStyle)
    {
        case PlayStyle::BrokenRoll: return ChordTechnique::Roll;
        case PlayStyle::MorphingArp: return ChordTechnique::DetachedRoll;
        case PlayStyle::GuitarStrum: return ChordTechnique::Strum;
        case PlayStyle::RhythmicStabs: return ChordTechnique::Stabs;
        case PlayStyle::Breathing: break;
        case PlayStyle::Sustained:
        default: return ChordTechnique::Sustained;
    }

    // Breathing opens up inside each four-bar group at high energy: rolls in
    // the middle bars and a strummed last bar.
    if (slot.passing)
        return ChordTechnique::Sustained;

    const int bar = static_cast<int> (std::floor (slot.start / 4.0));
    // Adding 4 before the second modulo keeps the phase in 0..3 for a negative start too: bar -1
    // gives 3, the last bar of its group.
    const int phase = ((bar % 4) + 4) % 4;

    // A slot below the energy threshold plays like the first bar of the group, whichever bar it
    // falls in.
    if (slot.energy < 0.78f || phase == 0)
        return ctx.motion > 0.5f ? ChordTechnique::Roll : ChordTechnique::Sustained;
    if (phase == 1 || phase == 2)
        return ctx.motion > 0.55f ? ChordTechnique::DetachedRoll : ChordTechnique::Roll;
    return ctx.motion > 0.45f ? ChordTechnique::Strum : ChordTechnique::Roll;
}

namespace
{
    void renderChordStem (RenderContext& ctx, const SlotView& slot)
    {
        switch (chooseChordTechnique (ctx, slot))
        {
            case ChordTechnique::Roll: renderRoll (ctx, slot, false); break;
            case ChordTechnique::DetachedRoll: renderRoll (ctx, slot, true); break;
            case ChordTechnique::Strum: renderGuitarStrum (ctx, slot); break;
            case ChordTechnique::Stabs: renderRhythmicStabs (ctx, slot); break;
            case ChordTechnique::Sustained:
            default: renderSustainedChord (ctx, slot); break;
        }
    }
} // namespace

std::vector<PerformedNote> renderTimeline (RenderContext& ctx, const Timeline& timeline)
{
    if (timeline.empty())
        return {};

    // The draw order is part of the sound: the same seed must give the same performance.
    ctx.variant = 1 + ctx.drawBelow (5);
    ctx.strumBase = ctx.drawBelow (3);
    ctx.stabPattern = ctx.drawBelow (3);

    // The motif is made once, before the first slot, so all slots play parts of the same melody
    // and its draws come ahead of theirs.
    const auto motif = makeMotif (ctx);

    for (size_t i = 0; i < timeline.size(); ++i)
    {
        const auto& event = timeline[i];
        // makeSlotView reads the first note, so an unvoiced slot has to be skipped before that
        // call. It makes no draws, but it can still be passed as the next slot below, where the
        // walking bass checks for empty notes.
        if (event.notes.empty())
            continue;

        const auto slot = makeSlotView (ctx, event, static_cast<int> (i));
        // The modulo makes the last slot lead back to the first, as in a loop. A timeline with one
        // slot gets itself as next, and a walking bass then holds its note because the pitches
        // match.
        renderBassStem (ctx, slot, timeline[(i + 1) % timeline.size()]);
        renderChordStem (ctx, slot);
        if (! motif.empty())
            renderTopline (ctx, slot, motif);
    }

    sortPerformedNotes (ctx.notes);
    // A member is not moved implicitly on return, so this avoids copying the list; the context's
    // notes must not be relied on afterwards.
    return std::move (ctx.notes);
}

void sortPerformedNotes (std::vector<PerformedNote>& notes)
{
    // "Starts closer than 1e-6 count as equal" is not transitive, so it cannot
    // be a std::sort comparator. Sort by start, then order each run of notes
    // that start within 1e-6 of the run's first note by pitch. The remaining
    // keys only make ties come out the same with every standard library.
    std::sort (notes.begin(), notes.end(),
               [] (const PerformedNote& a, const PerformedNote& b) { return a.startBeat < b.startBeat; });

    const auto byPitch = [] (const PerformedNote& a, const PerformedNote& b)
    {
        return std::tie (a.pitch, a.startBeat, a.stem, a.slotIndex, a.lengthBeats, a.velocity)
             < std::tie (b.pitch, b.startBeat, b.stem, b.slotIndex, b.lengthBeats, b.velocity);
    };

    for (auto runStart = notes.begin(); runStart != notes.end();)
    {
        const double first = runStart->startBeat;
        // Distance is measured from the run's first note, not from the previous one. Starts of 0,
        // 0.6e-6 and 1.2e-6 give a run of two and a new run for the third.
        const auto runEnd = std::find_if (runStart, notes.end(),
                                          [first] (const PerformedNote& n) { return n.startBeat - first >= 1.0e-6; });
        // Ordering by pitch can leave starts inside a run slightly out of order, by less than 1e-6
        // beat.
        std::sort (runStart, runEnd, byPitch);
        // The first note is at distance 0 from itself, so a run holds at least one note and the
        // loop moves forward.
        runStart = runEnd;
    }
}

} // namespace PerformanceDetail
} // namespace Korvu
