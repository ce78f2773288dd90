#pragma once

#include "model/ChordEvent.h"
#include "document/Settings.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Korvu
{

/** What a progression code carries. */
struct ProgressionCodeContents
{
    /** The phrase's seed, which is also its performance pattern's: 1..2^32-1. */
    std::uint32_t seed = 1;
    /** Every setting by SettingId; a code carries only ProgressionCode::carriedSettings(), decoding leaves the rest at their defaults. */
    std::array<double, kNumSettings> settings {};
    /** The slots as the user arranged them, with their voiced notes, when the seed
        and settings alone would not give them; nothing for a phrase as generated. */
    std::optional<Timeline> slots;
};

/** The outcome of pasting a code: applied, or refused with a message for the user. */
struct ProgressionCodeResult
{
    bool applied = false;
    juce::String message;  // why the code was refused; empty when it was applied
};

/**
    Progression codes: a short text that reproduces a phrase on any machine.

    The text is "KORVU-" and base64url (no padding) of a payload followed by its
    CRC-32. The payload starts with the format version and a flag byte, then the
    seed and the carried settings as variable-length numbers: whole numbers as
    their offset from the setting's minimum, percentages in thousandths and
    tempos in hundredths where that is exact, else the raw float or double. A
    phrase the user edited adds its slots and voiced notes, since edits draw
    fresh randomness that no seed can replay; such codes are longer.

    Every decoded value is checked against its range, and slots against the
    rules a saved state's progression must meet, so a code can never push the
    engines outside their tables.
*/
class ProgressionCode
{
public:
    static constexpr int kFormatVersion = 1;
    static constexpr const char* kPrefix = "KORVU-";

    /** The settings a code carries, in its order: every one that shapes the notes,
        none that only shapes the sound, the routing or the transport. */
    static const std::vector<SettingId>& carriedSettings();

    static juce::String encode (const ProgressionCodeContents& contents);

    struct Decoded
    {
        std::optional<ProgressionCodeContents> contents;
        juce::String error;  // set when contents is empty
    };

    /** Reads a code; surrounding and embedded white space is ignored (mail and chat wrap long lines). */
    static Decoded decode (const juce::String& text);

    /** The text form of any payload: the prefix, then the payload and its checksum in base64url. */
    static juce::String frame (const std::vector<std::uint8_t>& payload);

    struct Unframed
    {
        std::optional<std::vector<std::uint8_t>> payload;
        juce::String error;
    };

    /** The payload of a text whose checksum matches; an error for foreign or damaged text. */
    static Unframed unframe (const juce::String& text);
};

} // namespace Korvu
