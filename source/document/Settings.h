#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Korvu
{

/** Every setting of Korvu, in the order of the table below. */
enum class SettingId : int
{
    key,
    scale,
    mood,
    phrasing,
    lengthBars,
    spice,
    spread,
    space,
    playStyle,
    arpPattern,
    bassStyle,
    toplineMode,
    energyArc,
    motion,
    feel,
    octaveShift,
    preset,
    bpm,
    hostSync,
    chordsChannel,
    bassChannel,
    toplineChannel,
    slotTriggers,
    romanNumerals,
    stemTracks,
    count  // keep last
};

constexpr int kNumSettings = (int) SettingId::count;
static_assert (kNumSettings <= 32, "pending changes are kept as bits of one 32-bit word");

/** How a setting's value reads and writes. */
enum class SettingKind
{
    choice,    // an index into item labels
    pitchClass, // a key: C = 0 .. B = 11, read as a note name with sharps or flats
    integer,   // a whole number in its range
    unit,      // 0..1, shown as a percentage
    octaves,   // a signed whole number of octaves
    tempo,     // beats per minute
    toggle     // off or on
};

/** What must happen once a setting has changed. */
enum class SettingEffect
{
    nextGeneration,  // shapes the next generated phrase only
    timeline,        // changes the phrase length
    revoice,         // voices the progression again
    rerender,        // renders the performance again
    sound,           // the preview sound only
    routing,         // where the notes go out and which incoming notes play slots
    transport,       // how playback follows the host
    view             // how the window shows the progression and how files are laid out
};

/**
    One row of the settings table: everything about one setting that the
    processor, its saved state, the host parameters, the command-line tool and
    the window need to know. Adding a setting is adding a row.
*/
struct SettingInfo
{
    SettingId id;
    const char* stateId;      // the saved state's attribute name and the parameter ID: never change it
    const char* name;         // the display name
    const char* cliOption;    // the command-line option ("" when it has none)
    const char* cliHelp;
    SettingKind kind;
    double minimum;
    double maximum;
    double defaultValue;
    double renderThreshold;  // changes this small are neither rendered nor stored
    SettingEffect effect;
    bool isHostParameter;    // automatable: changing it never regenerates the user's progression
    const char* (*itemLabel) (int index);  // choice settings only
    // What a state saved before the setting existed gets, where the default
    // would change how that session behaves.
    std::optional<double> valueInOlderStates {};

    int numItems() const noexcept { return (int) (maximum - minimum) + 1; }
    bool isWholeNumber() const noexcept { return kind != SettingKind::unit && kind != SettingKind::tempo; }
    bool hasItems() const noexcept { return itemLabel != nullptr; }
};

namespace Settings
{
    const std::array<SettingInfo, kNumSettings>& table();
    const SettingInfo& info (SettingId id);
    const SettingInfo* findByStateId (const std::string& stateId);

    /** The value inside the setting's range (whole where it must be); not-a-number takes the low end. */
    double clamp (const SettingInfo& setting, double value);

    /** "Broken Roll", "45 %", "+1 oct", "92 BPM", "On", "3". */
    std::string toText (const SettingInfo& setting, double value);

    /** Reads what toText writes (a bare number means what the text shows: "45" is 45 %); nothing when it makes no sense. */
    std::optional<double> fromText (const SettingInfo& setting, const std::string& text);

    /** Reads a raw value as the command line and saved files give it: a number in the
        setting's own range ("0.45"), or an item's name or a unique prefix of it. */
    std::optional<double> fromValueText (const SettingInfo& setting, const std::string& text);

    /** The item labels of a choice setting. */
    std::vector<std::string> itemLabels (const SettingInfo& setting);

    /** "Jazz / Late-Night Lounge" -> "jazz-late-night-lounge": how names are typed on a command line. */
    std::string slugOf (const std::string& label);

    /** Every value a setting takes, for help texts: "0..11 or one of: c c-sharp ...", "0..1". */
    std::string describeValues (const SettingInfo& setting);
} // namespace Settings

} // namespace Korvu
