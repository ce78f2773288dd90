/*
 * Turns the arguments after the program name into a ParsedCommand and composes the matching help
 * text. Each option of generate is a Spec that pairs a name and help line with a closure, which
 * checks a value and stores it in GenerateOptions. optionSpecs builds that list once, largely from
 * the settings table, and both parseCommandLine and helpText read it, so a table row with an
 * option name appears in both. A closure reports a problem as text, and the first non-empty text
 * ends parsing. Checks that span several options run after the loop, once the order of the options
 * no longer matters.
 */
#include "CliOptions.h"

#include "document/ProgressionCode.h"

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
    std::string lowercase (std::string text)
    {
        // std::tolower is undefined for negative values other than EOF, so a char above 127 has to
        // pass through unsigned char first.
        for (auto& c : text)
            c = (char) std::tolower ((unsigned char) c);
        return text;
    }

    // Accepts the text only if from_chars consumes it to the end: "12" gives 12, while "12x",
    // "1.5", " 12" and "+12" give nothing. A number too large for long long sets an error code and
    // is refused as well.
    std::optional<long long> parseInteger (const std::string& text)
    {
        long long value = 0;
        const auto* end = text.data() + text.size();
        const auto result = std::from_chars (text.data(), end, value);
        if (text.empty() || result.ec != std::errc() || result.ptr != end)
            return std::nullopt;
        return value;
    }

    // strtod skips leading white space, so that is refused up front. The end pointer then catches
    // trailing text such as "1.5x", and isfinite rejects "nan", "inf" and values that overflow,
    // such as "1e999".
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

    // Ignores case but needs the whole name: "Bass" matches and "ba" does not.
    std::optional<Korvu::StemType> parseStem (const std::string& text)
    {
        static const std::map<std::string, Korvu::StemType> names {
            { "all", Korvu::StemType::All }, { "chords", Korvu::StemType::Chords },
            { "bass", Korvu::StemType::Bass }, { "topline", Korvu::StemType::Topline }
        };
        const auto it = names.find (lowercase (text));
        return it != names.end() ? std::optional<Korvu::StemType> (it->second) : std::nullopt;
    }

    // One command line option. apply writes to the options only after the value has passed its
    // checks, so a refused value leaves them as they were.
    struct Spec
    {
        std::string name;
        std::string help;
        std::function<std::string (GenerateOptions&, const std::string&)> apply;  // an error, or empty
    };

    std::string rangeError (const std::string& option, const std::string& expected, const std::string& got)
    {
        return option + " must be " + expected + " (got " + got + ")";
    }

    /** An option for a row of the settings table: its values, ranges and names come from the row. */
    Spec settingOption (const Korvu::SettingInfo& setting)
    {
        // The closure outlives this call, so it holds its own copy of the name. The row is
        // captured by reference and has to live as long as the static list in optionSpecs.
        const std::string name = setting.cliOption;
        return { name, std::string (setting.cliHelp) + ": " + Korvu::Settings::describeValues (setting),
                 [name, &setting] (GenerateOptions& o, const std::string& v)
                 {
                     if (const auto value = Korvu::Settings::fromValueText (setting, v))
                     {
                         o.settings[(std::size_t) setting.id] = *value;
                         return std::string();
                     }
                     // The value has already been refused, so this only picks the message. For a
                     // whole-number setting, "abc" is told that a number is expected, while a
                     // number that was refused gets the list of valid values. Settings with named
                     // values or a toggle go straight to that list, since a word is a proper
                     // answer there.
                     const bool named = setting.hasItems() || setting.kind == Korvu::SettingKind::toggle;
                     const bool isNumber = setting.isWholeNumber() ? parseInteger (v).has_value() : parseNumber (v).has_value();
                     if (! named && ! isNumber)
                         return name + (setting.isWholeNumber() ? " expects a whole number" : " expects a number") + " (got " + v + ")";
                     return rangeError (name, Korvu::Settings::describeValues (setting), v);
                 } };
    }

    Spec seedOption()
    {
        return { "--seed", "seed, 1..4294967295; 0 or none draws one", [] (GenerateOptions& o, const std::string& v)
                 {
                     // Parsing as long long keeps -1 and 4294967296 intact for the range check
                     // below; converted to 32 bits first, they would wrap to 4294967295 and 0 and
                     // pass.
                     const auto number = parseInteger (v);
                     if (! number)
                         return std::string ("--seed expects a whole number (got " + v + ")");
                     if (*number < 0 || *number > 4294967295LL)
                         return rangeError ("--seed", "between 0 and 4294967295", v);
                     o.seed = (std::uint32_t) *number;
                     return std::string();
                 } };
    }

    Spec codeOption()
    {
        return { "--code", "a progression code copied in Korvu: generates its phrase exactly", [] (GenerateOptions& o, const std::string& v)
                 {
                     // Decoding here serves to report a bad code during parsing. The decoded
                     // contents are dropped and the text itself is stored, so whoever uses the
                     // options has to decode it again.
                     const auto decoded = Korvu::ProgressionCode::decode (juce::String::fromUTF8 (v.c_str()));
                     if (! decoded.contents)
                         return "--code: " + decoded.error.toStdString();
                     o.code = v;
                     return std::string();
                 } };
    }

    /** The options a code's own values would silently override. */
    bool shapesThePhrase (const std::string& option)
    {
        // The seed is not a row of the settings table, so it needs its own test beside the
        // settings a code carries.
        if (option == "--seed")
            return true;
        for (const auto id : Korvu::ProgressionCode::carriedSettings())
            if (option == Korvu::Settings::info (id).cliOption)
                return true;
        return false;
    }

    // The pointer to member lets one closure serve every output path. The name is captured as a
    // bare pointer, so callers must pass text that lives as long as the list, such as a string
    // literal.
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

    std::vector<Spec> outputSpecs()
    {
        return {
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
            { "--midi-format", "0: one track; 1: a tempo track and a named track per stem", [] (GenerateOptions& o, const std::string& v)
              {
                  // Compared as text, so "01" is refused although it reads as 1.
                  if (v != "0" && v != "1")
                      return rangeError ("--midi-format", "0 or 1", v);
                  o.midiLayout = v == "1" ? Korvu::MidiFileLayout::trackPerStem : Korvu::MidiFileLayout::singleTrack;
                  return std::string();
              } },
            pathOption ("--wav", "render one pass plus 2.5 s of tail as a 24-bit stereo WAV", &GenerateOptions::wavPath),
            { "--sample-rate", "sample rate of the WAV, 8000..192000", [] (GenerateOptions& o, const std::string& v)
              {
                  const auto number = parseInteger (v);
                  if (! number)
                      return std::string ("--sample-rate expects a whole number (got " + v + ")");
                  if (*number < 8000 || *number > 192000)
                      return rangeError ("--sample-rate", "between 8000 and 192000", v);
                  o.sampleRate = (int) *number;
                  return std::string();
              } },
            pathOption ("--state", "write the plug-in state a host would save for this phrase", &GenerateOptions::statePath),
        };
    }

    /** The settings' options in the table's order, the seed after the phrase length, then the outputs. */
    const std::vector<Spec>& optionSpecs()
    {
        // Built on the first call and kept for the rest of the run, so references and iterators
        // into it stay valid.
        static const std::vector<Spec> specs = []
        {
            std::vector<Spec> all;
            for (const auto& setting : Korvu::Settings::table())
            {
                // A row with an empty option name is a setting the command line does not offer.
                if (*setting.cliOption != '\0')
                    all.push_back (settingOption (setting));
                // The seed and code options hang on this row: without a lengthBars row in the
                // table, neither would exist.
                if (setting.id == Korvu::SettingId::lengthBars)
                {
                    all.push_back (seedOption());
                    all.push_back (codeOption());
                }
            }
            for (auto& output : outputSpecs())
                all.push_back (std::move (output));
            return all;
        }();
        return specs;
    }

    /** analyze takes one MIDI file and nothing else. */
    ParsedCommand parseAnalyze (const std::vector<std::string>& arguments)
    {
        ParsedCommand result;
        // Looks for a help request before counting arguments, so "analyze a.mid b.mid --help"
        // shows the help instead of an error. Index 0 is the command itself.
        for (size_t i = 1; i < arguments.size(); ++i)
        {
            if (arguments[i] == "--help" || arguments[i] == "-h")
            {
                result.kind = ParsedCommand::Kind::help;
                return result;
            }
        }
        if (arguments.size() != 2 || arguments[1].empty())
        {
            result.error = "analyze takes one MIDI file: korvu-cli analyze FILE.mid";
            return result;
        }
        result.analyzePath = arguments[1];
        result.kind = ParsedCommand::Kind::analyze;
        return result;
    }
} // namespace

std::array<double, Korvu::kNumSettings> GenerateOptions::defaultSettings()
{
    std::array<double, Korvu::kNumSettings> values {};
    // Values are placed by id, not by table position, because GenerateOptions::setting looks them
    // up by id.
    for (const auto& setting : Korvu::Settings::table())
        values[(std::size_t) setting.id] = setting.defaultValue;
    return values;
}

ParsedCommand parseCommandLine (const std::vector<std::string>& arguments)
{
    // The kind starts as error, so an early return for a problem only has to fill in the message.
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

    if (arguments[0] == "analyze")
        return parseAnalyze (arguments);

    if (arguments[0] != "generate")
    {
        result.error = "unknown command " + arguments[0] + "; try korvu-cli --help";
        return result;
    }

    std::vector<std::string> givenOptions;
    for (size_t i = 1; i < arguments.size(); ++i)
    {
        const auto& name = arguments[i];
        // Arguments are read left to right, so a faulty option before --help is reported instead
        // of the help.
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

        // The names are kept because the options cannot show what was typed: "--seed 0" leaves the
        // seed at its default, yet it must still clash with --code.
        givenOptions.push_back (name);
        // The increment steps over the value, so the loop next sees an option name. Repeating an
        // option overwrites the earlier value.
        if (auto error = spec->apply (result.options, arguments[++i]); ! error.empty())
        {
            result.error = error;
            return result;
        }
    }

    // Runs after the loop so that the clash is found whether --code comes before or after the
    // other option.
    if (result.options.code)
        for (const auto& given : givenOptions)
            if (shapesThePhrase (given))
            {
                result.error = "--code holds the seed and every setting that shapes the phrase; leave out " + given;
                return result;
            }

    // Options that only shape an output do not count as one: "generate --stem bass" still prints
    // the JSON.
    if (! result.options.jsonPath && ! result.options.midiPath && ! result.options.wavPath && ! result.options.statePath)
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
        "       korvu-cli analyze FILE.mid\n"
        "\n"
        "Applies the settings to a Korvu progression and generates a phrase from the seed,\n"
        "exactly as the plug-in would. The seed printed in the JSON reproduces the phrase,\n"
        "and so does its progression code, which --code takes in place of the seed and settings.\n"
        "Without an output option the JSON goes to standard output.\n"
        "\n"
        "options:\n";

    for (const auto& spec : optionSpecs())
    {
        std::string line = "  " + spec.name + " VALUE";
        // Pads to column 24 so the help texts line up: "  --seed VALUE" has 14 characters and gets
        // 10 spaces. A longer name still gets one space, because the width is at least the line's
        // size plus one.
        line.resize (std::max<size_t> (line.size() + 1, 24), ' ');
        text += line + spec.help + "\n";
    }
    text += "  --help                help\n"
            "\n"
            "Names may be shortened while they stay unique, e.g. --mood jazz, --play-style broken.\n"
            "\n"
            "analyze reads a MIDI file (type 0 or 1; channel 10 is drums and left out) and prints\n"
            "as JSON what importing it would give: key, scale, length in bars, the file's tempo\n"
            "and the locked chord slots of up to 16 bars, in the form of generate's events.\n"
            "A file that is no MIDI file, has no notes, only drums or no chords is reported on\n"
            "standard error with exit status 1.\n";
    return text;
}

} // namespace KorvuCli
