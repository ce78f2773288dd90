/*
 * Turns a phrase's seed, settings and optional slots into a short checksummed text, and back.
 * Encoding packs a version, flags, the seed, the settings in a fixed order and then the slots into
 * bytes, which frame extends with a checksum and spells as prefixed text. Decoding goes the other
 * way: the checksum is verified before a value is parsed, each setting must lie in its range, and
 * slots must also pass the rules for a saved state. A failure yields an error text and no
 * contents. The writing and reading functions mirror each other field by field, so a change to one
 * needs the same change in the other.
 */
#include "document/ProgressionCode.h"

#include "document/ProgressionState.h"

#include <cmath>
#include <cstring>

namespace Korvu
{
namespace
{
    // A character's position is its value: A is 0, a is 26, 0 is 52 and _ is 63. Reordering them
    // would change what existing codes mean.
    constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    // Bit 0 of the flags byte. decode refuses a code with another bit set.
    constexpr std::uint8_t kHasSlots = 1;

    // Damaged is for text that cannot be read through or fails its checksum; unusable is for
    // intact bytes whose values break a rule.
    const juce::String kDamaged ("The progression code is damaged: some of it is missing or changed. Copy it again in full.");
    const juce::String kUnusable ("The progression code holds values this version of Korvu cannot use.");

    //==============================================================================
    std::uint32_t crc32 (const std::uint8_t* data, size_t size)
    {
        // The common reflected CRC-32, worked out bit by bit without a table.
        std::uint32_t crc = 0xFFFFFFFFu;
        for (size_t i = 0; i < size; ++i)
        {
            crc ^= data[i];
            // Subtracting the low bit from zero gives all ones or all zeros, so the polynomial is
            // applied only when that bit is set, without a branch.
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    }

    // Writes no padding characters; the decoder infers the byte count from the text length.
    juce::String toBase64Url (const std::vector<std::uint8_t>& bytes)
    {
        juce::String text;
        std::uint32_t buffer = 0;
        int bits = 0;
        for (const auto byte : bytes)
        {
            // Older bits fall off the top of the 32-bit buffer. That is harmless, since at most
            // the lowest 12 are still waiting to be written.
            buffer = (buffer << 8) | byte;
            bits += 8;
            while (bits >= 6)
            {
                bits -= 6;
                text += kAlphabet[(buffer >> bits) & 63u];
            }
        }
        // The last bits are filled up with zeros on the right. The single byte 0xFF gives _ for
        // its first six bits, and the remaining 11 becomes 110000, which is 48 or w.
        if (bits > 0)
            text += kAlphabet[(buffer << (6 - bits)) & 63u];
        return text;
    }

    /** Nothing for a character outside the alphabet, an impossible length, or
        leftover bits that are not zero (so each text has exactly one reading). */
    std::optional<std::vector<std::uint8_t>> fromBase64Url (const juce::String& text)
    {
        std::vector<std::uint8_t> bytes;
        std::uint32_t buffer = 0;
        int bits = 0;
        for (const auto c : text)
        {
            // strchr compares a single char, so without the limit of 128 a wide character such as
            // U+0141 could pass as A. It also finds the string's terminating zero, at position 64,
            // hence the separate test for 0.
            const auto* found = c < 128 ? std::strchr (kAlphabet, (int) c) : nullptr;
            if (found == nullptr || c == 0)
                return std::nullopt;
            buffer = (buffer << 6) | (std::uint32_t) (found - kAlphabet);
            bits += 6;
            if (bits >= 8)
            {
                bits -= 8;
                bytes.push_back ((std::uint8_t) ((buffer >> bits) & 0xFFu));
            }
        }
        // One character too many leaves 6 bits over, which no whole number of bytes produces. The
        // text _w reads as 0xFF with four zero bits left, while _x would give the same byte but
        // leaves a 1, so it is refused.
        if (bits >= 6 || (buffer & ((1u << bits) - 1u)) != 0)
            return std::nullopt;
        return bytes;
    }

    //==============================================================================
    /** How a number is written: in steps of 1/scale when that is exact, else raw. */
    enum class Raw
    {
        asFloat,
        asDouble
    };

    struct Writer
    {
        std::vector<std::uint8_t> bytes;

        void byte (std::uint8_t b) { bytes.push_back (b); }

        // Seven bits per byte, lowest first, with the top bit set while more follow. 300 becomes
        // 0xAC 0x02; the cast to a byte drops the higher bits.
        void varint (std::uint64_t value)
        {
            while (value >= 0x80)
            {
                bytes.push_back ((std::uint8_t) (value | 0x80));
                value >>= 7;
            }
            bytes.push_back ((std::uint8_t) value);
        }

        // Lowest byte first whatever the machine's own byte order, so a code reads the same
        // everywhere.
        void rawBits (std::uint64_t bits, int count)
        {
            for (int i = 0; i < count; ++i)
                bytes.push_back ((std::uint8_t) (bits >> (8 * i)));
        }

        /** Even: twice the count of steps; odd: the raw bits follow. */
        void number (double value, double scale, Raw raw)
        {
            // 1.5 beats at 960 steps is 1440, written as the varint 2880. 0.0001 beats rounds to 0
            // steps, which does not give the value back, so it goes out as the tag 1 and eight raw
            // bytes. Negative values take the raw path too, and the upper bound keeps the
            // conversion to an integer in range.
            const double steps = std::round (value * scale);
            if (steps >= 0.0 && steps < 1.0e12 && sameAs (steps / scale, raw) == value)
            {
                varint ((std::uint64_t) steps * 2u);
                return;
            }
            varint (1);
            if (raw == Raw::asFloat)
            {
                const auto f = (float) value;
                std::uint32_t bits = 0;
                std::memcpy (&bits, &f, sizeof (bits));
                rawBits (bits, 4);
            }
            else
            {
                std::uint64_t bits = 0;
                std::memcpy (&bits, &value, sizeof (bits));
                rawBits (bits, 8);
            }
        }

        // Narrowing lets float settings match their steps: 0.35f widened to double is not 0.35,
        // but 350 / 1000 narrowed to float is 0.35f again. The reader applies the same narrowing
        // and so gets the identical value.
        static double sameAs (double value, Raw raw) { return raw == Raw::asFloat ? (double) (float) value : value; }
    };

    /** Reads what Writer wrote; any read past the end marks the reader failed and returns zero. */
    struct Reader
    {
        // Held by reference, so the payload must outlive the reader.
        const std::vector<std::uint8_t>& bytes;
        size_t position = 0;
        // Stays set once set, so a caller may read several fields and test it once before using
        // them.
        bool failed = false;

        std::uint8_t byte()
        {
            if (position >= bytes.size())
            {
                failed = true;
                return 0;
            }
            return bytes[position++];
        }

        std::uint64_t varint()
        {
            std::uint64_t value = 0;
            // Shifts run from 0 to 63 in sevens, so at most ten bytes are read; a tenth that still
            // announces another marks the reader failed. 0xAC 0x02 gives 44 + 256 = 300.
            for (int shift = 0; shift < 64 && ! failed; shift += 7)
            {
                const auto b = byte();
                value |= (std::uint64_t) (b & 0x7F) << shift;
                if ((b & 0x80) == 0)
                    return value;
            }
            failed = true;
            return 0;
        }

        std::uint64_t rawBits (int count)
        {
            std::uint64_t bits = 0;
            for (int i = 0; i < count; ++i)
                bits |= (std::uint64_t) byte() << (8 * i);
            return bits;
        }

        double number (double scale, Raw raw)
        {
            const auto tag = varint();
            if ((tag & 1u) == 0)
                return Writer::sameAs ((double) (tag / 2u) / scale, raw);
            // The writer's only odd tag is 1. For another one the reading carries on, but the
            // reader is marked failed and the callers discard the result.
            if (tag != 1)
                failed = true;
            if (raw == Raw::asFloat)
            {
                const auto bits = (std::uint32_t) rawBits (4);
                float f = 0.0f;
                std::memcpy (&f, &bits, sizeof (f));
                return f;
            }
            const auto bits = rawBits (8);
            double d = 0.0;
            std::memcpy (&d, &bits, sizeof (d));
            return d;
        }

        bool atEnd() const noexcept { return position == bytes.size(); }
    };

    //==============================================================================
    // Percentages to a thousandth, tempos to a hundredth, times and offsets to a tick of 960 per beat.
    constexpr double kUnitSteps = 1000.0;
    // These step counts are part of the format: 120.5 is written as 12050 steps, and a reader with
    // a different scale would get another tempo from the same code.
    constexpr double kTempoSteps = 100.0;
    constexpr double kBeatSteps = 960.0;

    void writeSetting (Writer& out, const SettingInfo& setting, double value)
    {
        // Clamped first because the last branch writes the distance from the minimum as an
        // unsigned number. With a minimum of -2, a value of 1 goes out as 3, whereas a value below
        // the minimum would give a negative distance.
        value = Settings::clamp (setting, value);
        if (setting.kind == SettingKind::unit)
            out.number (value, kUnitSteps, Raw::asFloat);
        else if (setting.kind == SettingKind::tempo)
            out.number (value, kTempoSteps, Raw::asDouble);
        else
            out.varint ((std::uint64_t) (value - setting.minimum));
    }

    /** A setting as written, or nothing when it lies outside the setting's range. */
    std::optional<double> readSetting (Reader& in, const SettingInfo& setting)
    {
        // In the last branch the varint is capped at 1048576 before it is added to the minimum, so
        // a huge one still arrives at the range test as an ordinary whole number.
        double value = 0.0;
        if (setting.kind == SettingKind::unit)
            value = in.number (kUnitSteps, Raw::asFloat);
        else if (setting.kind == SettingKind::tempo)
            value = in.number (kTempoSteps, Raw::asDouble);
        else
            value = setting.minimum + (double) std::min<std::uint64_t> (in.varint(), 1u << 20);

        // A value that clamping would alter is refused, not pulled into range, because a changed
        // setting would give a different phrase from the one shared.
        if (in.failed || ! std::isfinite (value) || Settings::clamp (setting, value) != value)
            return std::nullopt;
        return value;
    }

    void writeSlots (Writer& out, const Timeline& slots)
    {
        out.varint (slots.size());
        for (const auto& slot : slots)
        {
            out.number (slot.startBeat, kBeatSteps, Raw::asDouble);
            out.number (slot.lengthBeats, kBeatSteps, Raw::asDouble);
            // Two pitch classes share a byte, the root in the upper half: root 7 over bass 11 is
            // 0x7B.
            out.byte ((std::uint8_t) ((wrapPitchClass (slot.spec.root) << 4) | wrapPitchClass (slot.spec.bass)));
            // The quality travels as its enum number, so renumbering ChordQuality would turn the
            // chords of existing codes into others.
            out.byte ((std::uint8_t) std::clamp ((int) slot.spec.quality, 0, 255));
            // The degree is raised by one so that -1 fits the three low bits as 0. Degree 4,
            // borrowed and locked, gives 5 + 8 + 64 = 77. The top bit stays clear, and readSlots
            // refuses it when set.
            out.byte ((std::uint8_t) (std::clamp (slot.spec.degree + 1, 0, 7) | (slot.spec.borrowed ? 8 : 0)
                                      | (slot.anticipated ? 16 : 0) | (slot.passing ? 32 : 0) | (slot.locked ? 64 : 0)));
            out.varint (slot.notes.size());
            for (const auto& note : slot.notes)
            {
                // The pitch takes seven bits and the bass mark the eighth: a bass note at 40 is
                // written as 0xA8.
                out.byte ((std::uint8_t) ((note.pitch & 0x7F) | (note.isBass ? 0x80 : 0)));
                out.byte ((std::uint8_t) std::clamp (note.velocity, 0, 255));
                // An offset before the beat is negative, so it is stored raw and takes nine bytes.
                out.number (note.offsetBeats, kBeatSteps, Raw::asDouble);
            }
        }
    }

    std::optional<Timeline> readSlots (Reader& in)
    {
        // The count is checked before the loop, so a false one cannot make it build slots without
        // limit.
        const auto count = in.varint();
        if (in.failed || count > (std::uint64_t) ProgressionState::kMaxSlots)
            return std::nullopt;

        Timeline slots;
        for (std::uint64_t i = 0; i < count && ! in.failed; ++i)
        {
            ChordEvent slot;
            // The index is not part of the code; it follows from the slot's place in the list.
            slot.index = (int) i;
            slot.startBeat = in.number (kBeatSteps, Raw::asDouble);
            slot.lengthBeats = in.number (kBeatSteps, Raw::asDouble);
            const auto pitchClasses = in.byte();
            slot.spec.root = pitchClasses >> 4;
            slot.spec.bass = pitchClasses & 15;
            // The byte is cast without a range test here; decode passes the finished slots through
            // checkedAsSavedState before it returns them.
            slot.spec.quality = static_cast<ChordQuality> (in.byte());
            const auto flags = in.byte();
            slot.spec.degree = (flags & 7) - 1;
            slot.spec.borrowed = (flags & 8) != 0;
            slot.anticipated = (flags & 16) != 0;
            slot.passing = (flags & 32) != 0;
            slot.locked = (flags & 64) != 0;
            if (flags >= 128)
                return std::nullopt;

            const auto notes = in.varint();
            if (notes > (std::uint64_t) ProgressionState::kMaxNotesPerSlot)
                return std::nullopt;
            for (std::uint64_t n = 0; n < notes && ! in.failed; ++n)
            {
                VoicedNote note;
                const auto pitch = in.byte();
                note.pitch = pitch & 0x7F;
                note.isBass = (pitch & 0x80) != 0;
                note.velocity = in.byte();
                note.offsetBeats = in.number (kBeatSteps, Raw::asDouble);
                slot.notes.push_back (note);
            }
            slots.push_back (std::move (slot));
        }
        // Both loops stop early on a failed read, so the last slot may be half filled; this test
        // drops the whole list.
        if (in.failed)
            return std::nullopt;
        return slots;
    }

    /** The slots if they meet every rule a saved state's progression must meet for this length. */
    std::optional<Timeline> checkedAsSavedState (const Timeline& slots, std::uint32_t seed, int lengthBars)
    {
        juce::ValueTree state ("ProgressionCode");
        state.appendChild (ProgressionState::toTree (slots, seed), nullptr);
        auto saved = ProgressionState::fromTree (state, lengthBars);
        // Passing the rules is not enough: if the round trip through the tree alters a slot, the
        // code is refused, so its slots come back exactly or not at all.
        if (! saved || saved->events != slots)
            return std::nullopt;
        return std::move (saved->events);
    }
} // namespace

//==============================================================================
const std::vector<SettingId>& ProgressionCode::carriedSettings()
{
    // Format 1's order. A new setting that shapes the notes needs a new format
    // version: codes already given out must keep their meaning.
    static const std::vector<SettingId> carried {
        SettingId::key, SettingId::scale, SettingId::mood, SettingId::phrasing, SettingId::lengthBars,
        SettingId::spice, SettingId::spread, SettingId::playStyle, SettingId::arpPattern, SettingId::bassStyle,
        SettingId::toplineMode, SettingId::energyArc, SettingId::motion, SettingId::feel, SettingId::octaveShift,
        SettingId::bpm
    };
    return carried;
}

juce::String ProgressionCode::frame (const std::vector<std::uint8_t>& payload)
{
    auto bytes = payload;
    const auto crc = crc32 (payload.data(), payload.size());
    // Highest byte first, unlike rawBits; unframe puts the checksum together in the same order. It
    // covers the payload but not the prefix.
    for (int i = 3; i >= 0; --i)
        bytes.push_back ((std::uint8_t) (crc >> (8 * i)));
    return kPrefix + toBase64Url (bytes);
}

ProgressionCode::Unframed ProgressionCode::unframe (const juce::String& text)
{
    // Blanks and line breaks are dropped wherever they occur, so a code that was wrapped over
    // several lines when pasted still reads.
    const auto compact = text.removeCharacters (" \t\r\n");
    if (! compact.startsWith (kPrefix))
        return { std::nullopt, "This is not a Korvu progression code. Codes start with \"" + juce::String (kPrefix) + "\"." };

    auto bytes = fromBase64Url (compact.substring ((int) std::strlen (kPrefix)));
    // Five bytes are the least that can hold one payload byte and the four of the checksum, which
    // also keeps the indexing below in bounds.
    if (! bytes || bytes->size() < 5)
        return { std::nullopt, kDamaged };

    const auto size = bytes->size() - 4;
    const auto expected = crc32 (bytes->data(), size);
    const auto stored = ((std::uint32_t) (*bytes)[size] << 24) | ((std::uint32_t) (*bytes)[size + 1] << 16)
                      | ((std::uint32_t) (*bytes)[size + 2] << 8) | (std::uint32_t) (*bytes)[size + 3];
    if (stored != expected)
        return { std::nullopt, kDamaged };

    // The checksum is cut off so that the reader's end is the end of the payload, which the final
    // test in decode relies on.
    bytes->resize (size);
    return { std::move (bytes), {} };
}

juce::String ProgressionCode::encode (const ProgressionCodeContents& contents)
{
    Writer out;
    // The version comes first so that decode can recognise another format before it interprets the
    // rest.
    out.byte ((std::uint8_t) kFormatVersion);
    out.byte (contents.slots ? kHasSlots : 0);
    out.varint (contents.seed);
    for (const auto id : carriedSettings())
        writeSetting (out, Settings::info (id), contents.settings[(size_t) id]);
    if (contents.slots)
        writeSlots (out, *contents.slots);
    return frame (out.bytes);
}

ProgressionCode::Decoded ProgressionCode::decode (const juce::String& text)
{
    const auto unframed = unframe (text);
    if (! unframed.payload)
        return { std::nullopt, unframed.error };

    Reader in { *unframed.payload };
    const int version = in.byte();
    if (version != kFormatVersion)
        return { std::nullopt, version > kFormatVersion
                                   ? "This progression code comes from a newer version of Korvu (code format " + juce::String (version)
                                         + "). Update Korvu to use it."
                                   : "This progression code has an unknown format (" + juce::String (version) + ")." };

    const auto flags = in.byte();
    const auto seed = in.varint();
    if (in.failed)
        return { std::nullopt, kDamaged };
    // A seed of 0 asks for a fresh draw and could not reproduce a phrase; one above 0xFFFFFFFF
    // would lose bits in the cast to 32 bits below.
    if ((flags & ~kHasSlots) != 0 || seed < 1 || seed > 0xFFFFFFFFu)
        return { std::nullopt, kUnusable };

    ProgressionCodeContents contents;
    contents.seed = (std::uint32_t) seed;
    // Settings the code does not carry get their defaults, so each setting in the table has a
    // usable value in the result.
    for (const auto& setting : Settings::table())
        contents.settings[(size_t) setting.id] = Settings::clamp (setting, setting.defaultValue);
    for (const auto id : carriedSettings())
    {
        const auto value = readSetting (in, Settings::info (id));
        if (! value)
            return { std::nullopt, in.failed ? kDamaged : kUnusable };
        contents.settings[(size_t) id] = *value;
    }

    if ((flags & kHasSlots) != 0)
    {
        const auto slots = readSlots (in);
        if (! slots)
            return { std::nullopt, in.failed ? kDamaged : kUnusable };
        // The length is already known here because it is one of the carried settings, which are
        // read before the slots.
        const int lengthBars = (int) contents.settings[(size_t) SettingId::lengthBars];
        contents.slots = checkedAsSavedState (*slots, contents.seed, lengthBars);
        if (! contents.slots)
            return { std::nullopt, kUnusable };
    }

    // Bytes left over after the last field mean the payload does not have this format's layout,
    // even though its checksum matched.
    if (! in.atEnd())
        return { std::nullopt, kUnusable };
    return { std::move (contents), {} };
}

} // namespace Korvu
