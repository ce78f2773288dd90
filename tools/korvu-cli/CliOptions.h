#pragma once

#include "performance/PerformanceTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace KorvuCli
{

/** Everything `korvu-cli generate` can be told; the defaults are the plug-in's start-up settings. */
struct GenerateOptions
{
    int key = 0;
    int scale = 0;
    int mood = 5;
    int phrasing = 2;
    int bars = 8;
    float spice = 0.45f;
    float spread = 0.4f;
    double bpm = 92.0;
    std::uint32_t seed = 0;  // 0: draw a fresh seed and report it
    int playStyle = 1;
    int arpPattern = 0;
    int bassStyle = 0;
    int topline = 1;
    int energyArc = 4;
    float motion = 0.5f;
    float feel = 0.45f;
    int octave = 0;
    int preset = 6;
    float space = 0.5f;
    Korvu::StemChannels channels = Korvu::kAllStemsOnChannelOne;  // indexed by stem

    std::optional<std::string> jsonPath;  // "-" for standard output
    std::optional<std::string> midiPath;
    Korvu::StemType stem = Korvu::StemType::All;
    std::optional<std::string> wavPath;
    int sampleRate = 48000;
};

struct ParsedCommand
{
    enum class Kind
    {
        generate,
        help,
        error
    };

    Kind kind = Kind::error;
    GenerateOptions options;
    std::string error;  // one line naming the problem
};

/** Parses the arguments after the program name. */
ParsedCommand parseCommandLine (const std::vector<std::string>& arguments);

std::string helpText();

} // namespace KorvuCli
