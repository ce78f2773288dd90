/*
 * Converts a progression to a ValueTree and back, refusing the whole progression when one value is
 * out of place. toTree writes a child per slot and, under it, a child per voiced note, with
 * fractional numbers as exact text. fromTree checks the seed and the slot count, then reads the
 * slots in order and fits each to the end of the one before. Numbers pass through readFinite,
 * which readWhole narrows to whole ones and readInt to a range, so limits are tested on a double
 * before any cast.
 */
#include "document/ProgressionState.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace Korvu::ProgressionState
{

// toTree creates this type and fromTree searches for it, so changing the text would make existing
// saved states unreadable.
const juce::Identifier kProgressionType ("Progression");

namespace
{
    const juce::Identifier kSlotType ("Slot");
    const juce::Identifier kNoteType ("Note");

    /** Korvu writes at most 17 significant digits and a three-digit exponent. */
    constexpr std::ptrdiff_t kMaxNumberLength = 40;

    /** An integer attribute inside [low, high]; nothing if it is missing or not a whole number. */
    std::optional<int> readInt (const juce::ValueTree& tree, const char* name, int low, int high)
    {
        const auto number = readWhole (tree, name);
        // The range test comes before the cast, since converting a double that does not fit an int
        // is undefined.
        if (! number || *number < low || *number > high)
            return std::nullopt;
        return (int) *number;
    }


    std::optional<bool> readBool (const juce::ValueTree& tree, const char* name)
    {
        // toTree writes flags as 0 or 1, so words such as "true" are refused.
        const auto value = readInt (tree, name, 0, 1);
        return value ? std::optional<bool> (*value == 1) : std::nullopt;
    }

    std::optional<VoicedNote> readNote (const juce::ValueTree& tree)
    {
        const auto pitch = readInt (tree, "pitch", 0, 127);
        const auto velocity = readInt (tree, "velocity", 1, 127);
        const auto offset = readFinite (tree, "offsetBeats");
        const auto isBass = readBool (tree, "isBass");
        // The null tests come first, so offset is only dereferenced when present. Velocity 0 is
        // refused because MIDI treats a note-on with velocity 0 as a note-off.
        if (! pitch || ! velocity || ! offset || ! isBass || *offset < 0.0 || *offset > 64.0)
            return std::nullopt;
        return VoicedNote { *pitch, *velocity, *offset, *isBass };
    }

    std::optional<ChordEvent> readSlot (const juce::ValueTree& tree)
    {
        const auto start = readFinite (tree, "startBeat");
        const auto length = readFinite (tree, "lengthBeats");
        const auto root = readInt (tree, "root", 0, 11);
        const auto bass = readInt (tree, "bass", 0, 11);
        // The upper bound keeps the later cast to ChordQuality within the enumerators' count.
        const auto quality = readInt (tree, "quality", 0, kNumChordQualities - 1);
        const auto degree = readInt (tree, "degree", -1, 6);
        const auto borrowed = readBool (tree, "borrowed");
        const auto anticipated = readBool (tree, "anticipated");
        const auto passing = readBool (tree, "passing");
        const auto locked = readBool (tree, "locked");
        if (! start || ! length || ! root || ! bass || ! quality || ! degree || ! borrowed || ! anticipated || ! passing || ! locked)
            return std::nullopt;
        // The child count is tested before any note is read. The start beat is not judged here, as
        // only fromTree knows where the previous slot ended.
        if (*length <= 0.0 || tree.getNumChildren() > kMaxNotesPerSlot)
            return std::nullopt;

        ChordEvent slot;
        slot.spec = { *root, *bass, static_cast<ChordQuality> (*quality), *degree, *borrowed };
        slot.startBeat = *start;
        slot.lengthBeats = *length;
        slot.anticipated = *anticipated;
        slot.passing = *passing;
        slot.locked = *locked;

        for (const auto& child : tree)
        {
            // A child of another type refuses the slot instead of being skipped; a slot without
            // notes is accepted.
            if (! child.hasType (kNoteType))
                return std::nullopt;
            const auto note = readNote (child);
            if (! note)
                return std::nullopt;
            slot.notes.push_back (*note);
        }
        return slot;
    }
} // namespace

juce::String exactText (double number)
{
    // The longest result is 24 characters, such as a negative number with 17 digits and the
    // exponent e-308, so the buffer has room for it and the terminator.
    char text[40];
    std::snprintf (text, sizeof (text), "%.17g", number);
    return text;
}

std::optional<double> readFinite (const juce::ValueTree& tree, const juce::Identifier& name)
{
    const auto value = tree.getProperty (name);
    if (value.isVoid())
        return std::nullopt;

    // from_chars reads the C locale's format whatever the host's locale, in time linear in
    // the text, and reports a number outside double's range instead of overflowing.
    const auto text = value.toString().trim();
    // These pointers look into text, which must stay alive until parsing is done.
    const auto* begin = text.toRawUTF8();
    const auto* end = begin + text.getNumBytesAsUTF8();
    if (end - begin > kMaxNumberLength)
        return std::nullopt;

    double number = 0.0;
    const auto [stop, error] = std::from_chars (begin, end, number);
    // Trailing characters refuse the number, so "4x" does not read as 4. The finite test is needed
    // because from_chars also accepts "inf" and "nan".
    if (begin == end || error != std::errc() || stop != end || ! std::isfinite (number))
        return std::nullopt;
    return number;
}

std::optional<double> readWhole (const juce::ValueTree& tree, const juce::Identifier& name)
{
    // The result stays a double, so a seed above the int range, such as 4294967295, passes
    // unchanged.
    const auto number = readFinite (tree, name);
    return number && *number == std::floor (*number) ? number : std::nullopt;
}

juce::ValueTree toTree (const Timeline& events, std::uint32_t seed)
{
    juce::ValueTree progression (kProgressionType);
    // A seed can exceed a signed 32-bit int, hence the 64-bit value.
    progression.setProperty ("seed", (juce::int64) seed, nullptr);

    for (const auto& event : events)
    {
        juce::ValueTree slot (kSlotType);
        // Beats are written as text that reads back to the same double, so 0.1 becomes
        // 0.10000000000000001. The slot's index is not saved; fromTree numbers the slots again.
        slot.setProperty ("startBeat", exactText (event.startBeat), nullptr);
        slot.setProperty ("lengthBeats", exactText (event.lengthBeats), nullptr);
        slot.setProperty ("root", event.spec.root, nullptr);
        slot.setProperty ("bass", event.spec.bass, nullptr);
        // The enum is saved as its number, so reordering ChordQuality would change the chords in
        // existing states.
        slot.setProperty ("quality", (int) event.spec.quality, nullptr);
        slot.setProperty ("degree", event.spec.degree, nullptr);
        slot.setProperty ("borrowed", event.spec.borrowed ? 1 : 0, nullptr);
        slot.setProperty ("anticipated", event.anticipated ? 1 : 0, nullptr);
        slot.setProperty ("passing", event.passing ? 1 : 0, nullptr);
        slot.setProperty ("locked", event.locked ? 1 : 0, nullptr);

        for (const auto& note : event.notes)
        {
            juce::ValueTree voiced (kNoteType);
            voiced.setProperty ("pitch", note.pitch, nullptr);
            voiced.setProperty ("velocity", note.velocity, nullptr);
            voiced.setProperty ("offsetBeats", exactText (note.offsetBeats), nullptr);
            voiced.setProperty ("isBass", note.isBass ? 1 : 0, nullptr);
            slot.appendChild (voiced, nullptr);
        }
        progression.appendChild (slot, nullptr);
    }
    return progression;
}

std::optional<SavedProgression> fromTree (const juce::ValueTree& state, int lengthBars)
{
    const auto progression = state.getChildWithName (kProgressionType);
    if (! progression.isValid())
        return std::nullopt;

    // A missing or malformed seed becomes -1 and fails the range test below, as 0 does. The upper
    // limit is 2^32-1, so the later cast fits.
    const double seed = readWhole (progression, "seed").value_or (-1.0);
    if (! (seed >= 1.0 && seed <= 4294967295.0))
        return std::nullopt;

    const int count = progression.getNumChildren();
    // At least one slot is required, which the call to back() after the loop relies on.
    if (count < 1 || count > kMaxSlots)
        return std::nullopt;

    SavedProgression saved;
    saved.seed = (std::uint32_t) seed;
    // A bar counts four beats, so 8 bars end at beat 32.
    const double phraseEnd = 4.0 * lengthBars;

    for (const auto& child : progression)
    {
        if (! child.hasType (kSlotType))
            return std::nullopt;
        auto slot = readSlot (child);
        if (! slot)
            return std::nullopt;

        // Slots follow each other without gaps or overlaps from the phrase
        // start: a gap would play as a hole.
        const double previousEnd = saved.events.empty() ? 0.0 : saved.events.back().getEndBeat();
        // If the previous slot ends at beat 4, this one must start within 0.000001 of 4. The
        // phrase end is looser: with 8 bars a slot may end as late as 32.01.
        if (std::abs (slot->startBeat - previousEnd) > 0.000001 || slot->getEndBeat() > phraseEnd + 0.01)
            return std::nullopt;

        // The size before the push is this slot's position, so indices run from 0 without gaps.
        slot->index = (int) saved.events.size();
        saved.events.push_back (std::move (*slot));
    }

    // ... and fill the phrase to its end.
    if (std::abs (saved.events.back().getEndBeat() - phraseEnd) > 0.01)
        return std::nullopt;
    return saved;
}

} // namespace Korvu::ProgressionState
