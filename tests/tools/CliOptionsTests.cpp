/*
 * Feeds argument lists straight to parseCommandLine and inspects the ParsedCommand that comes
 * back, without starting the tool. The generate tests go through parse, which supplies the command
 * word, while the help and analyze tests pass the whole list themselves. A result is judged by its
 * kind first, and then by the options, the analyze path or the error text that belongs to that
 * kind.
 */
#include "CliOptions.h"

#include <gtest/gtest.h>

using namespace KorvuCli;
using Korvu::SettingId;

namespace
{
// Takes the list by value so that the command word can be put in front of it without touching the
// caller's arguments. An empty list therefore means a bare "generate", which is how the defaults
// are read.
ParsedCommand parse (std::vector<std::string> arguments)
{
    arguments.insert (arguments.begin(), "generate");
    return parseCommandLine (arguments);
}

TEST (CliOptions, DefaultsAreThePluginsStartUpSettings)
{
    const auto command = parse ({});
    ASSERT_EQ (command.kind, ParsedCommand::Kind::generate);
    const auto& o = command.options;
    EXPECT_EQ (o.setting (SettingId::mood), 5);
    EXPECT_EQ (o.setting (SettingId::phrasing), 2);
    EXPECT_EQ (o.setting (SettingId::lengthBars), 8);
    EXPECT_EQ (o.setting (SettingId::playStyle), 1);
    EXPECT_EQ (o.setting (SettingId::toplineMode), 1);
    EXPECT_EQ (o.setting (SettingId::energyArc), 4);
    EXPECT_EQ (o.setting (SettingId::preset), 6);
    EXPECT_DOUBLE_EQ (o.setting (SettingId::bpm), 92.0);
    EXPECT_EQ (o.seed, 0u);
    EXPECT_EQ (o.jsonPath, std::optional<std::string> ("-")) << "with no output asked for, the JSON is printed";
}

struct NamedValue
{
    std::vector<std::string> arguments;
    SettingId setting;
    int expected;
};

class CliNames : public ::testing::TestWithParam<NamedValue> {};

TEST_P (CliNames, NamesAndNumbersSelectTheSameValue)
{
    const auto command = parse (GetParam().arguments);
    // A refused command ends the case here with the parser's own message, so a misspelt name is
    // not reported as a wrong number.
    ASSERT_EQ (command.kind, ParsedCommand::Kind::generate) << command.error;
    EXPECT_EQ (command.options.setting (GetParam().setting), GetParam().expected);
}

// Values can be given as a number or as a name, and names ignore letter case: "Eb", "f#" and "Bb"
// count semitones up from C as 3, 6 and 10. A mood can be a short word such as "jazz" or a full
// title such as "Deep House / Club".
INSTANTIATE_TEST_SUITE_P (Examples, CliNames, ::testing::Values (
    NamedValue { { "--key", "Eb" }, SettingId::key, 3 },
    NamedValue { { "--key", "f#" }, SettingId::key, 6 },
    NamedValue { { "--key", "Bb" }, SettingId::key, 10 },
    NamedValue { { "--key", "11" }, SettingId::key, 11 },
    NamedValue { { "--mood", "jazz" }, SettingId::mood, 6 },
    NamedValue { { "--mood", "Deep House / Club" }, SettingId::mood, 7 },
    NamedValue { { "--mood", "3" }, SettingId::mood, 3 },
    NamedValue { { "--scale", "dorian" }, SettingId::scale, 3 },
    NamedValue { { "--phrasing", "groove" }, SettingId::phrasing, 3 },
    NamedValue { { "--play-style", "broken-roll" }, SettingId::playStyle, 1 },
    NamedValue { { "--arp", "poly" }, SettingId::arpPattern, 5 },
    NamedValue { { "--bass-style", "pedal" }, SettingId::bassStyle, 1 },
    NamedValue { { "--topline", "spark" }, SettingId::toplineMode, 3 },
    NamedValue { { "--arc", "crescendo" }, SettingId::energyArc, 2 },
    NamedValue { { "--preset", "nylon" }, SettingId::preset, 7 }));

// The values sit right at the limits: 1 is accepted for the spice and 1.0001 is not. 4294967295 is
// the largest 32-bit seed, and one more must be an error instead of wrapping round to 0. 4.5 bars
// and " 0.5" are refused for their form, a fraction and a leading space, not for their size.
TEST (CliOptions, NumbersAreCheckedAgainstTheirRanges)
{
    EXPECT_EQ (parse ({ "--spice", "1" }).kind, ParsedCommand::Kind::generate);
    EXPECT_EQ (parse ({ "--spice", "1.0001" }).kind, ParsedCommand::Kind::error);
    EXPECT_EQ (parse ({ "--bpm", "19.99" }).kind, ParsedCommand::Kind::error);
    EXPECT_EQ (parse ({ "--bars", "4.5" }).kind, ParsedCommand::Kind::error);
    EXPECT_EQ (parse ({ "--octave", "-2" }).options.setting (SettingId::octaveShift), -2);
    EXPECT_EQ (parse ({ "--seed", "4294967295" }).options.seed, 4294967295u);
    EXPECT_EQ (parse ({ "--seed", "4294967296" }).kind, ParsedCommand::Kind::error);
    EXPECT_EQ (parse ({ "--motion", "nan" }).kind, ParsedCommand::Kind::error);
    EXPECT_EQ (parse ({ "--feel", " 0.5" }).kind, ParsedCommand::Kind::error);
    EXPECT_EQ (parse ({ "--stem", "bass" }).options.stem, Korvu::StemType::Bass);
    EXPECT_EQ (parse ({}).options.midiLayout, Korvu::MidiFileLayout::singleTrack);
    EXPECT_EQ (parse ({ "--midi-format", "1" }).options.midiLayout, Korvu::MidiFileLayout::trackPerStem);
    EXPECT_EQ (parse ({ "--midi-format", "0" }).options.midiLayout, Korvu::MidiFileLayout::singleTrack);
    EXPECT_EQ (parse ({ "--midi-format", "2" }).kind, ParsedCommand::Kind::error);
    // Setting two of the channels must leave the third at its default of 1. The range is 1 to 16,
    // so 0 and 17 are the nearest values that fail.
    const auto channels = parse ({ "--bass-channel", "2", "--topline-channel", "16" }).options;
    EXPECT_EQ (channels.setting (SettingId::chordsChannel), 1);
    EXPECT_EQ (channels.setting (SettingId::bassChannel), 2);
    EXPECT_EQ (channels.setting (SettingId::toplineChannel), 16);
    EXPECT_EQ (parse ({ "--chords-channel", "17" }).kind, ParsedCommand::Kind::error);
    EXPECT_EQ (parse ({ "--bass-channel", "0" }).kind, ParsedCommand::Kind::error);
}

// The "-" that stands for printed JSON is only a fallback. Asking for a MIDI file leaves jsonPath
// empty, so nothing but the file is requested.
TEST (CliOptions, AnOutputOptionReplacesThePrintedJson)
{
    const auto command = parse ({ "--midi", "take.mid" });
    EXPECT_FALSE (command.options.jsonPath.has_value());
    EXPECT_EQ (command.options.midiPath, std::optional<std::string> ("take.mid"));
}

TEST (CliOptions, HelpWinsAnywhere)
{
    EXPECT_EQ (parseCommandLine ({ "--help" }).kind, ParsedCommand::Kind::help);
    EXPECT_EQ (parse ({ "--bars", "4", "--help" }).kind, ParsedCommand::Kind::help);
    EXPECT_EQ (parseCommandLine ({ "analyze", "song.mid", "--help" }).kind, ParsedCommand::Kind::help);
}

TEST (CliOptions, AnalyzeTakesExactlyOneFile)
{
    const auto command = parseCommandLine ({ "analyze", "songs/verse.mid" });
    EXPECT_EQ (command.kind, ParsedCommand::Kind::analyze);
    EXPECT_EQ (command.analyzePath, "songs/verse.mid");

    // The refused lists are no file, an empty name, two files, and a generate option after a valid
    // file. The first one spells out its vector type because the type of the whole braced list is
    // deduced from it.
    for (const auto& wrong : { std::vector<std::string> { "analyze" }, { "analyze", "" }, { "analyze", "a.mid", "b.mid" },
                               { "analyze", "a.mid", "--bars", "4" } })
    {
        const auto refused = parseCommandLine (wrong);
        EXPECT_EQ (refused.kind, ParsedCommand::Kind::error) << wrong.size();
        EXPECT_NE (refused.error.find ("korvu-cli analyze FILE.mid"), std::string::npos) << refused.error;
    }
}
} // namespace
