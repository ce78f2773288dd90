#pragma once

#include "export/MidiExporter.h"
#include "performance/PerformanceTypes.h"
#include "document/Settings.h"

#include <array>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace KorvuCli
{

/** Everything `korvu-cli generate` can be told; the defaults are the plug-in's start-up settings. */
struct GenerateOptions
{
    /** Every setting, by SettingId; the plug-in's start-up values unless an option says otherwise. */
    std::array<double, Korvu::kNumSettings> settings = defaultSettings();
    double setting (Korvu::SettingId id) const { return settings[(std::size_t) id]; }

    std::uint32_t seed = 0;  // 0: draw a fresh seed and report it
    /** A progression code: its seed, settings and slots replace the options that shape the phrase. */
    std::optional<std::string> code;

    static std::array<double, Korvu::kNumSettings> defaultSettings();

    std::optional<std::string> jsonPath;  // "-" for standard output
    std::optional<std::string> midiPath;
    Korvu::StemType stem = Korvu::StemType::All;
    Korvu::MidiFileLayout midiLayout = Korvu::MidiFileLayout::singleTrack;
    std::optional<std::string> wavPath;
    int sampleRate = 48000;
    std::optional<std::string> statePath;  // the saved state, as a host stores it
};

struct ParsedCommand
{
    enum class Kind
    {
        generate,
        analyze,
        help,
        error
    };

    Kind kind = Kind::error;
    GenerateOptions options;
    std::string analyzePath;  // the MIDI file of analyze
    std::string error;  // one line naming the problem
};

/** Parses the arguments after the program name. */
ParsedCommand parseCommandLine (const std::vector<std::string>& arguments);

std::string helpText();

} // namespace KorvuCli
