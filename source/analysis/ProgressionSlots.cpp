/*
 * Lays chords end to end as locked slots and marks how each one sits in the key. A slot gets its
 * length when the next one starts, and the last is stretched to the end of the phrase, so spans
 * must come in time order.
 */
#include "analysis/ProgressionSlots.h"

#include "analysis/NoteGrid.h"
#include "harmony/HarmonyEngine.h"
#include "harmony/HarmonyRules.h"

#include <algorithm>

namespace Korvu
{
namespace
{
    void placeInKey (ChordSpec& chord, const ScalePitchClasses& scale)
    {
        const auto degree = std::find (scale.begin(), scale.end(), chord.root);
        chord.degree = degree != scale.end() ? (int) (degree - scale.begin()) : -1;

        // A root outside the scale is enough to be borrowed, and so is any other chord tone: D
        // major in C major has its root in the scale but is borrowed for its F sharp.
        chord.borrowed = chord.degree < 0;
        for (int interval : chord.getIntervalStructure())
            chord.borrowed = chord.borrowed || ! HarmonyRules::scaleContains (scale, chord.root + interval);
    }
} // namespace

Timeline buildLockedSlots (const std::vector<ChordSpan>& spans, int lengthBars, const KeyEstimate& key)
{
    const auto scale = HarmonyEngine::getScalePitchClasses (key.key, key.scale, MoodType::NostalgicLoFi);
    const double phraseEnd = 4.0 * clampLengthBars (lengthBars);

    Timeline slots;
    for (const auto& span : spans)
    {
        const double start = slots.empty() ? 0.0 : span.beginCell * NoteGrid::kCellBeats;
        // Later spans start later still, so the loop can stop here.
        if (start >= phraseEnd)
            break;

        ChordEvent slot;
        slot.index = (int) slots.size();
        slot.spec = span.chord.spec;
        placeInKey (slot.spec, scale);
        slot.startBeat = start;
        slot.locked = true;
        if (! slots.empty())
            slots.back().lengthBeats = start - slots.back().startBeat;
        slots.push_back (slot);
    }
    if (! slots.empty())
        slots.back().lengthBeats = phraseEnd - slots.back().startBeat;
    return slots;
}

} // namespace Korvu
