/*
 * Holds the table that describes every setting and converts setting values to and from text.
 * Lookups go by id or by state name, and the other functions work from the table row they are
 * given. There are two ways to read text: fromText takes values as toText displays them, with
 * units and percentages, while fromValueText takes the stored scale, item names or note names.
 * fromText hands the kinds without a unit on to fromValueText. Both readers refuse bad input by
 * returning nothing, whereas clamp pulls a value into range.
 */
#include "document/Settings.h"
#include "playback/SlotTriggerKeys.h"

#include "harmony/HarmonyEngine.h"
#include "model/MusicTypes.h"
#include "performance/PerformanceEngine.h"
#include "sound/PreviewSynth.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <map>

namespace Korvu
{
namespace
{
    // Wraps a naming function that takes an enum into one that takes an int, so rows for different
    // enums can share one function pointer type. The index is cast unchecked, so callers must keep
    // it within the setting's range.
    template <typename Enum, const char* (*NameOf) (Enum)>
    const char* labelOf (int index) { return NameOf (static_cast<Enum> (index)); }

    constexpr auto kChoice = SettingKind::choice;
    constexpr auto kUnit = SettingKind::unit;
    constexpr auto kInteger = SettingKind::integer;

    // The defaults are the plug-in's start-up settings; older saved states
    // that lack an attribute take them too.
    const std::array<SettingInfo, kNumSettings> kTable { {
        { SettingId::key, "key", "Key", "--key", "key", SettingKind::pitchClass, 0, 11, 0, 0,
          SettingEffect::nextGeneration, false, labelOf<KeyRoot, getKeyRootLabel> },
        { SettingId::scale, "scale", "Scale", "--scale", "scale", kChoice, 0, kNumScaleTypes - 1, 0, 0,
          SettingEffect::nextGeneration, false, labelOf<ScaleType, getScaleTypeLabel> },
        { SettingId::mood, "mood", "Mood", "--mood", "mood", kChoice, 0, kNumMoods - 1, 5, 0,
          SettingEffect::nextGeneration, false, labelOf<MoodType, HarmonyEngine::getMoodDisplayName> },
        { SettingId::phrasing, "phrasing", "Rhythm", "--phrasing", "rhythm", kChoice, 0, kNumPhrasingModes - 1, 2, 0,
          SettingEffect::nextGeneration, false, labelOf<PhrasingMode, getPhrasingModeLabel> },
        { SettingId::lengthBars, "lengthBars", "Length", "--bars", "phrase length in bars", kInteger, 1, 16, 8, 0,
          SettingEffect::timeline, false, nullptr },
        { SettingId::spice, "spice", "Spice", "--spice", "harmonic adventurousness", kUnit, 0, 1, 0.45, 0,
          SettingEffect::nextGeneration, false, nullptr },
        { SettingId::spread, "spread", "Spread", "--spread", "voicing width", kUnit, 0, 1, 0.4, 0.005,
          SettingEffect::revoice, true, nullptr },
        { SettingId::space, "space", "Space", "--space", "echo and reverb amount", kUnit, 0, 1, 0.5, 0,
          SettingEffect::sound, true, nullptr },
        { SettingId::playStyle, "playStyle", "Play Style", "--play-style", "how the chords are played", kChoice, 0, kNumPlayStyles - 1, 1, 0,
          SettingEffect::rerender, true, labelOf<PlayStyle, PerformanceEngine::getPlayStyleName> },
        { SettingId::arpPattern, "arpPattern", "Pattern", "--arp", "roll and arpeggio pattern", kChoice, 0, kNumArpPatterns - 1, 0, 0,
          SettingEffect::rerender, true, labelOf<ArpPattern, PerformanceEngine::getArpPatternName> },
        { SettingId::bassStyle, "bassStyle", "Bass", "--bass-style", "bass stem", kChoice, 0, kNumBassStyles - 1, 0, 0,
          SettingEffect::rerender, true, labelOf<BassStyle, PerformanceEngine::getBassStyleName> },
        { SettingId::toplineMode, "toplineMode", "Topline", "--topline", "topline melody", kChoice, 0, kNumToplineModes - 1, 1, 0,
          SettingEffect::rerender, true, labelOf<ToplineMode, PerformanceEngine::getToplineModeName> },
        { SettingId::energyArc, "energyArc", "Energy Arc", "--arc", "energy arc", kChoice, 0, kNumEnergyArcs - 1, 4, 0,
          SettingEffect::rerender, true, labelOf<EnergyArc, PerformanceEngine::getEnergyArcName> },
        { SettingId::motion, "motion", "Motion", "--motion", "activity", kUnit, 0, 1, 0.5, 0.005,
          SettingEffect::rerender, true, nullptr },
        { SettingId::feel, "feel", "Feel", "--feel", "human feel", kUnit, 0, 1, 0.45, 0.005,
          SettingEffect::rerender, true, nullptr },
        { SettingId::octaveShift, "octaveShift", "Octave", "--octave", "octave shift", SettingKind::octaves, -2, 2, 0, 0,
          SettingEffect::rerender, true, nullptr },
        { SettingId::preset, "preset", "Instrument", "--preset", "preview instrument", kChoice, 0, kNumInstrumentPresets - 1, 6, 0,
          SettingEffect::sound, true, labelOf<InstrumentPreset, PreviewSynth::getPresetDisplayName> },
        { SettingId::bpm, "bpm", "Tempo", "--bpm", "tempo", SettingKind::tempo, 20, 999, 92, 0.01,
          SettingEffect::rerender, false, nullptr },
        { SettingId::hostSync, "hostSync", "Sync to Host", "", "", SettingKind::toggle, 0, 1, 1, 0,
          SettingEffect::transport, false, nullptr },
        { SettingId::chordsChannel, "chordsChannel", "Chords Channel", "--chords-channel", "MIDI channel of the chords stem", kInteger, 1, 16, 1, 0,
          SettingEffect::routing, true, nullptr },
        { SettingId::bassChannel, "bassChannel", "Bass Channel", "--bass-channel", "MIDI channel of the bass stem", kInteger, 1, 16, 1, 0,
          SettingEffect::routing, true, nullptr },
        { SettingId::toplineChannel, "toplineChannel", "Topline Channel", "--topline-channel", "MIDI channel of the topline stem", kInteger, 1, 16, 1, 0,
          SettingEffect::routing, true, nullptr },
        { SettingId::slotTriggers, "slotTriggers", "Slot Triggers", "", "", kChoice, 0, SlotTriggerRange::kNumChoices - 1,
          SlotTriggerRange::kDefaultChoice, 0, SettingEffect::routing, false, SlotTriggerRange::choiceLabel,
          0.0 /* sessions saved before triggers existed keep every incoming note */ },
        { SettingId::romanNumerals, "romanNumerals", "Show Roman Numerals", "", "", SettingKind::toggle, 0, 1, 0, 0,
          SettingEffect::view, false, nullptr },
        { SettingId::stemTracks, "stemTracks", "All stems as separate tracks", "", "", SettingKind::toggle, 0, 1, 0, 0,
          SettingEffect::view, false, nullptr },
    } };

    std::string lowercase (std::string text)
    {
        for (auto& c : text)
            c = (char) std::tolower ((unsigned char) c);
        return text;
    }

    // Strips spaces and tabs at both ends. For " 45 % " the first kept position is 1 and the last
    // is 4, giving four characters, "45 %". Text of blanks alone gives an empty string.
    std::string trimmed (const std::string& text)
    {
        const auto first = text.find_first_not_of (" \t");
        if (first == std::string::npos)
            return {};
        return text.substr (first, text.find_last_not_of (" \t") - first + 1);
    }

    /** A number and whatever follows it ("45 %" -> 45, " %"). */
    std::optional<std::pair<double, std::string>> leadingNumber (const std::string& text)
    {
        const auto* begin = text.data();
        const auto* end = begin + text.size();
        // from_chars does not accept a leading plus, but toText writes one for octaves, as in "+1
        // oct".
        if (begin != end && *begin == '+')
            ++begin;
        double value = 0.0;
        const auto result = std::from_chars (begin, end, value);
        // from_chars skips no leading blanks, so callers trim first where blanks may occur. It
        // does accept "inf" and "nan", which the finite test refuses.
        if (result.ec != std::errc() || ! std::isfinite (value))
            return std::nullopt;
        // The rest starts where parsing stopped and is trimmed and lowercased, so "92 BPM" gives
        // 92 and "bpm", ready to compare with a unit.
        return std::make_pair (value, lowercase (trimmed (std::string (result.ptr, end))));
    }

    std::optional<double> readPitchClass (const std::string& text)
    {
        static const std::map<std::string, int> names {
            { "c", 0 }, { "c#", 1 }, { "db", 1 }, { "d", 2 }, { "d#", 3 }, { "eb", 3 }, { "e", 4 }, { "f", 5 },
            { "f#", 6 }, { "gb", 6 }, { "g", 7 }, { "g#", 8 }, { "ab", 8 }, { "a", 9 }, { "a#", 10 }, { "bb", 10 }, { "b", 11 }
        };
        // The label "C# / Db" is lowercased to "c# / db" and cut before " /", leaving "c#", which
        // is 1. Spellings outside the map, such as "Cb", give nothing.
        auto name = lowercase (trimmed (text));
        if (const auto slash = name.find (" /"); slash != std::string::npos)
            name = name.substr (0, slash);  // "C# / Db", as the key's own label reads
        const auto it = names.find (name);
        return it != names.end() ? std::optional<double> (it->second) : std::nullopt;
    }

    // Finds an item by its label or by the start of one, comparing slugs so that case and
    // punctuation do not matter. The result is the item's value, counted from the setting's
    // minimum, not its label.
    std::optional<double> readItem (const SettingInfo& setting, const std::string& text)
    {
        const auto wanted = Settings::slugOf (text);
        std::optional<double> found;
        for (int i = 0; i < setting.numItems(); ++i)
        {
            const auto slug = Settings::slugOf (setting.itemLabel (i));
            if (slug == wanted)
                return setting.minimum + i;
            // An empty slug would be a prefix of every item, so it is ruled out first. Searching
            // backwards from position 0 tests the start of the slug alone.
            if (! wanted.empty() && slug.rfind (wanted, 0) == 0)
            {
                if (found.has_value())
                    return std::nullopt;  // ambiguous
                found = setting.minimum + i;
            }
        }
        return found;
    }

    /** A value as given: in range, and whole where it must be. */
    std::optional<double> valueInRange (const SettingInfo& setting, double value)
    {
        // Out-of-range input is refused, not pulled in: a tempo of 1000 gives nothing instead of
        // 999. Not-a-number would pass both comparisons, but leadingNumber has already refused it.
        if (value < setting.minimum || value > setting.maximum)
            return std::nullopt;
        if (setting.isWholeNumber() && value != std::floor (value))
            return std::nullopt;
        return value;
    }

    // The format must hold exactly one conversion for a double. Output beyond 63 characters would
    // be cut off by snprintf.
    std::string formatNumber (double value, const char* format)
    {
        char text[64];
        std::snprintf (text, sizeof (text), format, value);
        return text;
    }
} // namespace

namespace Settings
{
const std::array<SettingInfo, kNumSettings>& table() { return kTable; }

// Rows are found by position, so the table must list the settings in the order of SettingId,
// starting at 0; a row out of place would describe the wrong setting.
const SettingInfo& info (SettingId id) { return kTable[(std::size_t) id]; }

// Compares the name exactly, including case, and returns a pointer into the constant table, or
// null when no row matches.
const SettingInfo* findByStateId (const std::string& stateId)
{
    for (const auto& row : kTable)
        if (stateId == row.stateId)
            return &row;
    return nullptr;
}

// Brings any number into the setting's range: for tempo, 5 becomes 20 and 1200 becomes 999.
// Rounding comes after the limits, so an infinite value has already become a finite one.
double clamp (const SettingInfo& setting, double value)
{
    if (! (value >= setting.minimum))  // also catches not-a-number
        return setting.minimum;
    value = std::min (value, setting.maximum);
    if (setting.isWholeNumber())
        return std::round (value);
    if (setting.kind == SettingKind::unit)
        return (double) (float) value;  // the engines read these as float: store what they see
    return value;
}

std::string toText (const SettingInfo& setting, double value)
{
    // Clamping first keeps the item index below within the labels, even for a value out of range.
    value = clamp (setting, value);
    if (setting.hasItems())
        return setting.itemLabel ((int) (value - setting.minimum));

    switch (setting.kind)
    {
        // Units are stored from 0 to 1 and shown as whole percentages: 0.45 reads "45 %". Rounding
        // to no decimals also hides the small error left by the float conversion in clamp.
        case SettingKind::unit: return formatNumber (value * 100.0, "%.0f %%");
        // Zero has its own text because the signed format would print "+0 oct".
        case SettingKind::octaves: return value == 0.0 ? std::string ("0 oct") : formatNumber (value, "%+.0f oct");
        case SettingKind::tempo: return formatNumber (value, "%g BPM");
        case SettingKind::toggle: return value != 0.0 ? "On" : "Off";
        case SettingKind::choice:
        case SettingKind::pitchClass:
        case SettingKind::integer: break;
    }
    return formatNumber (value, "%.0f");
}

// Reads a displayed value back, with or without its unit. A unit setting is read as a percentage
// here, so "45" means 0.45, unlike in fromValueText.
std::optional<double> fromText (const SettingInfo& setting, const std::string& text)
{
    const auto number = leadingNumber (trimmed (text));
    // False when there is no number at all, so the tests that follow it can use number's value
    // without checking again.
    const auto unitIs = [&number] (std::initializer_list<const char*> accepted)
    {
        return number && std::any_of (accepted.begin(), accepted.end(), [&] (const char* unit) { return number->second == unit; });
    };

    switch (setting.kind)
    {
        case SettingKind::unit:
            // Percent, as the value reads: "45 %" or "45".
            if (! unitIs ({ "", "%" }) || number->first < 0.0 || number->first > 100.0)
                return std::nullopt;
            // The range was checked as a percentage above, so clamp is here for the conversion to
            // float, not to correct the input.
            return clamp (setting, number->first / 100.0);
        case SettingKind::octaves:
            return unitIs ({ "", "oct", "octave", "octaves" }) ? valueInRange (setting, number->first) : std::nullopt;
        case SettingKind::tempo:
            return unitIs ({ "", "bpm" }) ? valueInRange (setting, number->first) : std::nullopt;
        case SettingKind::choice:
        case SettingKind::pitchClass:
        case SettingKind::toggle:
        case SettingKind::integer: break;
    }
    // The text is trimmed again for this call because fromValueText does not skip blanks before a
    // number.
    return fromValueText (setting, trimmed (text));
}

// Reads a value on the scale it is stored in: a unit setting takes 0.45, while 45 is out of range
// and "45 %" is refused. A plain number is tried first for every kind, so a choice can be given by
// its number as well as its name.
std::optional<double> fromValueText (const SettingInfo& setting, const std::string& text)
{
    const auto number = leadingNumber (text);
    // Only a number with nothing after it counts. A number followed by other text falls through,
    // so an item label that begins with a digit can still match by name.
    if (number && number->second.empty())
        return valueInRange (setting, number->first);

    switch (setting.kind)
    {
        case SettingKind::pitchClass: return readPitchClass (text);
        case SettingKind::choice: return readItem (setting, text);
        case SettingKind::toggle:
        {
            const auto word = lowercase (trimmed (text));
            if (word == "on")
                return 1.0;
            if (word == "off")
                return 0.0;
            return std::nullopt;
        }
        case SettingKind::unit:
        case SettingKind::octaves:
        case SettingKind::tempo:
        case SettingKind::integer: break;
    }
    return std::nullopt;
}

// Lists the labels in value order, so position 0 stands for the setting's minimum. A setting
// without items gives an empty list.
std::vector<std::string> itemLabels (const SettingInfo& setting)
{
    std::vector<std::string> labels;
    if (setting.hasItems())
        for (int i = 0; i < setting.numItems(); ++i)
            labels.emplace_back (setting.itemLabel (i));
    return labels;
}

// Turns a label into lowercase words joined by single hyphens: "Energy Arc" becomes "energy-arc"
// and "C# / Db" becomes "c-db". Text without letters or digits gives an empty slug.
std::string slugOf (const std::string& label)
{
    std::string slug;
    for (const char c : label)
    {
        // The cast to unsigned char is required, since passing a negative char to isalnum or
        // tolower is undefined.
        if (std::isalnum ((unsigned char) c))
            slug += (char) std::tolower ((unsigned char) c);
        else if (! slug.empty() && slug.back() != '-')
            slug += '-';
    }
    // A label ending in punctuation leaves a hyphen behind, which would stop it from matching the
    // same words typed without it.
    while (! slug.empty() && slug.back() == '-')
        slug.pop_back();
    return slug;
}

// Describes what fromValueText accepts, so a unit setting reads "between 0 and 1" and not as a
// percentage. A change to the accepted forms there needs a matching change here.
std::string describeValues (const SettingInfo& setting)
{
    const auto range = formatNumber (setting.minimum, "%g") + ".." + formatNumber (setting.maximum, "%g");
    const auto between = "between " + formatNumber (setting.minimum, "%g") + " and " + formatNumber (setting.maximum, "%g");
    switch (setting.kind)
    {
        case SettingKind::pitchClass: return range + " or a note name: C, C#, Db, D, ... Bb, B";
        case SettingKind::choice:
        {
            // The items are listed as slugs, the form readItem compares, so a listed word can be
            // typed back as shown.
            std::string text = range + " or one of:";
            for (int i = 0; i < setting.numItems(); ++i)
                text += " " + slugOf (setting.itemLabel (i));
            return text;
        }
        case SettingKind::toggle: return "0 or 1";
        case SettingKind::unit:
        case SettingKind::octaves:
        case SettingKind::tempo:
        case SettingKind::integer: break;
    }
    return between;
}
} // namespace Settings

} // namespace Korvu
