#include "CliOptions.h"

#include <gtest/gtest.h>

using namespace KorvuCli;

namespace
{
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
    EXPECT_EQ (o.mood, 5);
    EXPECT_EQ (o.phrasing, 2);
    EXPECT_EQ (o.bars, 8);
    EXPECT_EQ (o.playStyle, 1);
    EXPECT_EQ (o.topline, 1);
    EXPECT_EQ (o.energyArc, 4);
    EXPECT_EQ (o.preset, 6);
    EXPECT_DOUBLE_EQ (o.bpm, 92.0);
    EXPECT_EQ (o.seed, 0u);
    EXPECT_EQ (o.jsonPath, std::optional<std::string> ("-")) << "with no output asked for, the JSON is printed";
}

struct NamedValue
{
    std::vector<std::string> arguments;
    int GenerateOptions::* field;
    int expected;
};

class CliNames : public ::testing::TestWithParam<NamedValue> {};

TEST_P (CliNames, NamesAndNumbersSelectTheSameValue)
{
    const auto command = parse (GetParam().arguments);
    ASSERT_EQ (command.kind, ParsedCommand::Kind::generate) << command.error;
    EXPECT_EQ (command.options.*(GetParam().field), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (Examples, CliNames, ::testing::Values (
    NamedValue { { "--key", "Eb" }, &GenerateOptions::key, 3 },
    NamedValue { { "--key", "f#" }, &GenerateOptions::key, 6 },
    NamedValue { { "--key", "Bb" }, &GenerateOptions::key, 10 },
    NamedValue { { "--key", "11" }, &GenerateOptions::key, 11 },
    NamedValue { { "--mood", "jazz" }, &GenerateOptions::mood, 6 },
    NamedValue { { "--mood", "Deep House / Club" }, &GenerateOptions::mood, 7 },
    NamedValue { { "--mood", "3" }, &GenerateOptions::mood, 3 },
    NamedValue { { "--scale", "dorian" }, &GenerateOptions::scale, 3 },
    NamedValue { { "--phrasing", "groove" }, &GenerateOptions::phrasing, 3 },
    NamedValue { { "--play-style", "broken-roll" }, &GenerateOptions::playStyle, 1 },
    NamedValue { { "--arp", "poly" }, &GenerateOptions::arpPattern, 5 },
    NamedValue { { "--bass-style", "pedal" }, &GenerateOptions::bassStyle, 1 },
    NamedValue { { "--topline", "spark" }, &GenerateOptions::topline, 3 },
    NamedValue { { "--arc", "crescendo" }, &GenerateOptions::energyArc, 2 },
    NamedValue { { "--preset", "nylon" }, &GenerateOptions::preset, 7 }));

TEST (CliOptions, NumbersAreCheckedAgainstTheirRanges)
{
    EXPECT_EQ (parse ({ "--spice", "1" }).kind, ParsedCommand::Kind::generate);
    EXPECT_EQ (parse ({ "--spice", "1.0001" }).kind, ParsedCommand::Kind::error);
    EXPECT_EQ (parse ({ "--bpm", "19.99" }).kind, ParsedCommand::Kind::error);
    EXPECT_EQ (parse ({ "--bars", "4.5" }).kind, ParsedCommand::Kind::error);
    EXPECT_EQ (parse ({ "--octave", "-2" }).options.octave, -2);
    EXPECT_EQ (parse ({ "--seed", "4294967295" }).options.seed, 4294967295u);
    EXPECT_EQ (parse ({ "--seed", "4294967296" }).kind, ParsedCommand::Kind::error);
    EXPECT_EQ (parse ({ "--motion", "nan" }).kind, ParsedCommand::Kind::error);
    EXPECT_EQ (parse ({ "--feel", " 0.5" }).kind, ParsedCommand::Kind::error);
    EXPECT_EQ (parse ({ "--stem", "bass" }).options.stem, Korvu::StemType::Bass);
    EXPECT_EQ (parse ({ "--bass-channel", "2", "--topline-channel", "16" }).options.channels,
               (Korvu::StemChannels { 1, 1, 2, 16 }));
    EXPECT_EQ (parse ({ "--chords-channel", "17" }).kind, ParsedCommand::Kind::error);
    EXPECT_EQ (parse ({ "--bass-channel", "0" }).kind, ParsedCommand::Kind::error);
}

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
}
} // namespace
