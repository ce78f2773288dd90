#pragma once

#include "model/ChordEvent.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace Korvu::ProgressionState
{

/** The most a saved progression may hold. */
constexpr int kMaxSlots = 512;
constexpr int kMaxNotesPerSlot = 16;

/** The progression and its seed as saved with the host's state. */
struct SavedProgression
{
    Timeline events;
    std::uint32_t seed = 0;
};

/** The "Progression" child of the saved state: every slot's time, flags, chord and voiced notes. */
juce::ValueTree toTree (const Timeline& events, std::uint32_t seed);

/** The saved progression, or nothing when the tree is missing or anything in it is out of
    place: a count, time, pitch, velocity or enum out of range, or slots that overlap or leave
    the phrase. A state written elsewhere must never push the engines outside their tables. */
std::optional<SavedProgression> fromTree (const juce::ValueTree& state, int lengthBars);

/** A number as text with 17 significant digits, so it reads back exactly. */
juce::String exactText (double number);

/** A number saved as an attribute, read with a bounded parser rather than juce::var's
    conversions (JUCE's own number parser overflows on hostile text such as a huge
    exponent): nothing when the attribute is missing, longer than any number Korvu
    writes, not plain decimal text, or not finite. */
std::optional<double> readFinite (const juce::ValueTree& tree, const juce::Identifier& name);

/** readFinite, and nothing unless the number is whole. */
std::optional<double> readWhole (const juce::ValueTree& tree, const juce::Identifier& name);

extern const juce::Identifier kProgressionType;

} // namespace Korvu::ProgressionState
