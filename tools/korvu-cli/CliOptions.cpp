#include "CliOptions.h"

#include "harmony/HarmonyEngine.h"
#include "performance/PerformanceEngine.h"
#include "sound/PreviewSynth.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace KorvuCli
{
namespace
{
    /** "Jazz / Late-Night Lounge" -> "jazz-late-night-lounge". */
    std::string slugOf (const std::string& label)
    {
        std::string slug;
        for (const char c : label)
        {
            if (std::isalnum ((unsigned char) c))
                slug += (char) std::tolower ((unsigned char) c);
            else if (! slug.empty() && slug.back() != '-')
                slug += '-';
        }
        while (! slug.empty() && slug.back() == '-')
            slug.pop_back();
        return slug;
    }

    std::string lowercase (std::string text)
    {
        for (auto& c : text)
            c = (char) std::tolower ((unsigned char) c);
        return text;
    }

    std::optional<long long> parseInteger (const std::string& text)
    {
        long long value = 0;
        const auto* end = text.data() + text.size();
        const auto result = std::from_chars (text.data(), end, value);
        if (text.empty() || result.ec != std::errc() || result.ptr != end)
            return std::nullopt;
        return value;
    }

    std::optional<double> parseNumber (const std::string& text)
    {
        if (text.empty() || std::isspace ((unsigned char) text.front()))
            return std::nullopt;
        char* end = nullptr;
        const double value = std::strtod (text.c_str(), &end);
        if (end != text.c_str() + text.size() || ! std::isfinite (value))
            return std::nullopt;
        return value;
    }

    /** An enum option: a number in range, or a unique prefix of one of its names. */
    struct Choice
    {
        std::vector<std::string> names;  // slugs, by value

        std::optional<int> match (const std::string& text) const
        {
            if (const auto number = parseInteger (text))
                return (*number >= 0 && *number < (long long) names.size()) ? std::optional<int> ((int) *number) : std::nullopt;

            const auto wanted = slugOf (text);
            std::optional<int> found;
            for (size_t i = 0; i < names.size(); ++i)
            {
                if (names[i] == wanted)
                    return (int) i;
                if (! wanted.empty() && names[i].rfind (wanted, 0) == 0)
                {
                    if (found.has_value())
                        return std::nullopt;  // ambiguous
                    found = (int) i;
                }
            }
            return found;
        }

        std::string describe() const
        {
            std::string text = "0.." + std::to_string (names.size() - 1) + " or one of:";
            for (const auto& name : names)
                text += " " + name;
            return text;
        }
    };

    template <typename Enum, typename NameOf>
    Choice choiceOf (int count, NameOf nameOf)
    {
        Choice choice;
        for (int i = 0; i < count; ++i)
            choice.names.push_back (slugOf (nameOf (static_cast<Enum> (i))));
        return choice;
    }

    std::optional<int> parseKey (const std::string& text)
    {
        if (const auto number = parseInteger (text))
            return (*number >= 0 && *number < 12) ? std::optional<int> ((int) *number) : std::nullopt;

        static const std::map<std::string, int> names {
            { "c", 0 }, { "c#", 1 }, { "db", 1 }, { "d", 2 }, { "d#", 3 }, { "eb", 3 }, { "e", 4 }, { "f", 5 },
            { "f#", 6 }, { "gb", 6 }, { "g", 7 }, { "g#", 8 }, { "ab", 8 }, { "a", 9 }, { "a#", 10 }, { "bb", 10 }, { "b", 11 }
        };
        const auto it = names.find (lowercase (text));
        return it != names.end() ? std::optional<int> (it->second) : std::nullopt;
    }

    std::optional<Korvu::StemType> parseStem (const std::string& text)
    {
        static const std::map<std::string, Korvu::StemType> names {
            { "all", Korvu::StemType::All }, { "chords", Korvu::StemType::Chords },
            { "bass", Korvu::StemType::Bass }, { "topline", Korvu::StemType::Topline }
        };
        const auto it = names.find (lowercase (text));
        return it != names.end() ? std::optional<Korvu::StemType> (it->second) : std::nullopt;
    }

    struct Spec
    {
        const char* name;
        const char* help;
        std::function<std::string (GenerateOptions&, const std::string&)> apply;  // an error, or empty
    };

    std::string rangeError (const char* option, const std::string& expected, const std::string& got)
    {
        return std::string (option) + " must be " + expected + " (got " + got + ")";
    }

    Spec choiceOption (const char* name, const char* help, Choice choice, int GenerateOptions::* field)
    {
        return { name, help, [name, choice, field] (GenerateOptions& o, const std::string& v)
                 {
                     const auto value = choice.match (v);
                     if (! value)
                         return rangeError (name, choice.describe(), v);
                     o.*field = *value;
                     return std::string();
                 } };
    }

    template <typename Field>
    Spec numberOption (const char* name, const char* help, double low, double high, Field GenerateOptions::* field)
    {
        return { name, help, [=] (GenerateOptions& o, const std::string& v)
                 {
                     const auto number = parseNumber (v);
                     if (! number)
                         return std::string (name) + " expects a number (got " + v + ")";
                     if (*number < low || *number > high)
                     {
                         char range[64];
                         std::snprintf (range, sizeof (range), "between %g and %g", low, high);
                         return rangeError (name, range, v);
                     }
                     o.*field = (Field) *number;
                     return std::string();
                 } };
    }

    Spec integerOption (const char* name, const char* help, long long low, long long high,
                        const std::function<void (GenerateOptions&, long long)>& store)
    {
        return { name, help, [=] (GenerateOptions& o, const std::string& v)
                 {
                     const auto number = parseInteger (v);
                     if (! number)
                         return std::string (name) + " expects a whole number (got " + v + ")";
                     if (*number < low || *number > high)
                         return rangeError (name, "between " + std::to_string (low) + " and " + std::to_string (high), v);
                     store (o, *number);
                     return std::string();
                 } };
    }

    Spec pathOption (const char* name, const char* help, std::optional<std::string> GenerateOptions::* field)
    {
        return { name, help, [name, field] (GenerateOptions& o, const std::string& v)
                 {
                     if (v.empty())
                         return std::string (name) + " needs a file path";
                     o.*field = v;
                     return std::string();
                 } };
    }

    const std::vector<Spec>& optionSpecs()
    {
        using namespace Korvu;
        static const std::vector<Spec> specs {
            { "--key", "key: 0..11 or a name (C, C#, Db, ... B)", [] (GenerateOptions& o, const std::string& v)
              {
                  const auto key = parseKey (v);
                  if (! key)
                      return rangeError ("--key", "0..11 or a note name such as C, F# or Eb", v);
                  o.key = *key;
                  return std::string();
              } },
            choiceOption ("--scale", "scale", choiceOf<ScaleType> (kNumScaleTypes, getScaleTypeLabel), &GenerateOptions::scale),
            choiceOption ("--mood", "mood", choiceOf<MoodType> (kNumMoods, HarmonyEngine::getMoodDisplayName), &GenerateOptions::mood),
            choiceOption ("--phrasing", "rhythm", choiceOf<PhrasingMode> (kNumPhrasingModes, getPhrasingModeLabel), &GenerateOptions::phrasing),
            integerOption ("--bars", "phrase length in bars, 1..16", 1, 16, [] (GenerateOptions& o, long long v) { o.bars = (int) v; }),
            numberOption ("--spice", "harmonic adventurousness, 0..1", 0.0, 1.0, &GenerateOptions::spice),
            numberOption ("--spread", "voicing width, 0..1", 0.0, 1.0, &GenerateOptions::spread),
            numberOption ("--bpm", "tempo, 20..999", 20.0, 999.0, &GenerateOptions::bpm),
            integerOption ("--seed", "seed, 1..4294967295; 0 or none draws one", 0, 4294967295LL,
                           [] (GenerateOptions& o, long long v) { o.seed = (std::uint32_t) v; }),
            choiceOption ("--play-style", "how the chords are played", choiceOf<PlayStyle> (kNumPlayStyles, PerformanceEngine::getPlayStyleName), &GenerateOptions::playStyle),
            choiceOption ("--arp", "roll and arpeggio pattern", choiceOf<ArpPattern> (kNumArpPatterns, PerformanceEngine::getArpPatternName), &GenerateOptions::arpPattern),
            choiceOption ("--bass-style", "bass stem", choiceOf<BassStyle> (kNumBassStyles, PerformanceEngine::getBassStyleName), &GenerateOptions::bassStyle),
            choiceOption ("--topline", "topline melody", choiceOf<ToplineMode> (kNumToplineModes, PerformanceEngine::getToplineModeName), &GenerateOptions::topline),
            choiceOption ("--arc", "energy arc", choiceOf<EnergyArc> (kNumEnergyArcs, PerformanceEngine::getEnergyArcName), &GenerateOptions::energyArc),
            numberOption ("--motion", "activity, 0..1", 0.0, 1.0, &GenerateOptions::motion),
            numberOption ("--feel", "human feel, 0..1", 0.0, 1.0, &GenerateOptions::feel),
            integerOption ("--octave", "octave shift, -2..2", -2, 2, [] (GenerateOptions& o, long long v) { o.octave = (int) v; }),
            choiceOption ("--preset", "preview instrument", choiceOf<InstrumentPreset> (kNumInstrumentPresets, PreviewSynth::getPresetDisplayName), &GenerateOptions::preset),
            numberOption ("--space", "echo and reverb amount, 0..1", 0.0, 1.0, &GenerateOptions::space),
            integerOption ("--chords-channel", "MIDI channel of the chords stem, 1..16", 1, 16,
                           [] (GenerateOptions& o, long long v) { o.channels[(size_t) StemType::Chords] = (int) v; }),
            integerOption ("--bass-channel", "MIDI channel of the bass stem, 1..16", 1, 16,
                           [] (GenerateOptions& o, long long v) { o.channels[(size_t) StemType::Bass] = (int) v; }),
            integerOption ("--topline-channel", "MIDI channel of the topline stem, 1..16", 1, 16,
                           [] (GenerateOptions& o, long long v) { o.channels[(size_t) StemType::Topline] = (int) v; }),
            pathOption ("--json", "write the phrase as JSON to a file, or - for standard output", &GenerateOptions::jsonPath),
            pathOption ("--midi", "write the performance as a Standard MIDI File", &GenerateOptions::midiPath),
            { "--stem", "stem of the MIDI file: all, chords, bass or topline", [] (GenerateOptions& o, const std::string& v)
              {
                  const auto stem = parseStem (v);
                  if (! stem)
                      return rangeError ("--stem", "all, chords, bass or topline", v);
                  o.stem = *stem;
                  return std::string();
              } },
            pathOption ("--wav", "render one pass plus 2.5 s of tail as a 24-bit stereo WAV", &GenerateOptions::wavPath),
            integerOption ("--sample-rate", "sample rate of the WAV, 8000..192000", 8000, 192000,
                           [] (GenerateOptions& o, long long v) { o.sampleRate = (int) v; }),
        };
        return specs;
    }
} // namespace

ParsedCommand parseCommandLine (const std::vector<std::string>& arguments)
{
    ParsedCommand result;

    if (arguments.empty())
    {
        result.error = "no command given; try korvu-cli --help";
        return result;
    }
    if (arguments[0] == "--help" || arguments[0] == "-h" || arguments[0] == "help")
    {
        result.kind = ParsedCommand::Kind::help;
        return result;
    }

    if (arguments[0] != "generate")
    {
        result.error = "unknown command " + arguments[0] + "; try korvu-cli --help";
        return result;
    }

    for (size_t i = 1; i < arguments.size(); ++i)
    {
        const auto& name = arguments[i];
        if (name == "--help" || name == "-h")
        {
            result.kind = ParsedCommand::Kind::help;
            return result;
        }

        const auto& specs = optionSpecs();
        const auto spec = std::find_if (specs.begin(), specs.end(), [&] (const Spec& s) { return name == s.name; });
        if (spec == specs.end())
        {
            result.error = "unknown option " + name + "; try korvu-cli --help";
            return result;
        }
        if (i + 1 >= arguments.size())
        {
            result.error = "missing value for " + name;
            return result;
        }

        if (auto error = spec->apply (result.options, arguments[++i]); ! error.empty())
        {
            result.error = error;
            return result;
        }
    }

    if (! result.options.jsonPath && ! result.options.midiPath && ! result.options.wavPath)
        result.options.jsonPath = "-";  // nothing asked for: show the phrase

    result.kind = ParsedCommand::Kind::generate;
    return result;
}

std::string helpText()
{
    std::string text =
        "korvu-cli: generate Korvu progressions without the plug-in window\n"
        "\n"
        "usage: korvu-cli generate [options]\n"
        "\n"
        "Applies the settings to Korvu's processor and generates a phrase from the seed,\n"
        "exactly as the plug-in would. The seed printed in the JSON reproduces the phrase.\n"
        "Without an output option the JSON goes to standard output.\n"
        "\n"
        "options:\n";

    for (const auto& spec : optionSpecs())
    {
        std::string line = "  " + std::string (spec.name) + " VALUE";
        line.resize (std::max<size_t> (line.size() + 1, 24), ' ');
        text += line + spec.help + "\n";
    }
    text += "  --help                help\n"
            "\n"
            "Names may be shortened while they stay unique, e.g. --mood jazz, --play-style broken.\n";
    return text;
}

} // namespace KorvuCli
