// The built plug-in, hosted as VST3 and as LV2, plays its phrase, rendered at
// the host's tempo, in time with host clocks as real hosts give them: ticks,
// jitter, changing block sizes, skipped cycles, loops, locates, tempo changes
// (across which what sounds carries on into the new rendering), stops and
// starts.

#include "HostSession.h"
#include "HostStateWrapping.h"
#include "HostedPlugin.h"
#include "PlaybackCheck.h"
#include "Reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

namespace KorvuHostTest
{
namespace
{
using Kind = HostEvent::Kind;
constexpr double kWhereItStopped = std::numeric_limits<double>::quiet_NaN();

// Exact: the PPQ of the block's first sample. Ticks: rounded to the host's
// tick grid (Ardour's VST3 play head uses 1/1920 beat). Jitter: a few samples
// either way on top, drawn from a seeded generator.
constexpr ClockKind kExact { "exact", 0, 0 };
constexpr ClockKind kTicks960 { "1/960 beat", 960, 0 };
constexpr ClockKind kTicks1920Jitter { "1/1920 beat, jitter 3 samples", 1920, 3 };
constexpr ClockKind kTicks960Jitter { "1/960 beat, jitter 4 samples", 960, 4 };
constexpr ClockKind kJitter { "exact, jitter 5 samples", 0, 5 };

using Covers = HostEvent::Covers;

// Skipped cycles are one or two blocks of 256 to 2048 samples, so more than
// the plug-in's jitter tolerance (3 ms) and within its skip limit (4096
// samples, or four of the blocks). Each is placed over a note's start, a
// note's end, or a whole note; only at a fast tempo is a whole note of this
// phrase short enough to fit.
const Scenario kScenarios[] = {
    { "ExactClockSteadyBlocks", kExact, 512, 512, 92.0, {}, 34.0, 1 },
    { "ExactClockChangingBlocks", kExact, 16, 2048, 92.0, {}, 34.0, 2 },
    { "ExactClockLoopLocateStop", kExact, 256, 256, 92.0,
      { { Kind::loop, 14.0, 6.0, 1 }, { Kind::locate, 20.0, 26.0, 1 }, { Kind::stopStart, 29.0, kWhereItStopped, 12 } },
      36.0, 3 },
    { "Ticks960", kTicks960, 32, 1024, 92.0, {}, 34.0, 4 },
    { "Ticks1920Jitter", kTicks1920Jitter, 64, 2048, 92.0, {}, 34.0, 5 },
    { "Ticks960JitterSlowTempo", kTicks960Jitter, 64, 1024, 80.0, {}, 34.0, 6 },
    { "JitterOnly", kJitter, 128, 1024, 120.0, {}, 34.0, 7 },
    { "SkippedCycles", kTicks1920Jitter, 256, 2048, 92.0,
      { { Kind::skip, 2.0, 0.0, 1, Covers::noteStart }, { Kind::skip, 6.0, 0.0, 2, Covers::noteEnd },
        { Kind::skip, 11.0, 0.0, 2, Covers::noteStart }, { Kind::skip, 17.0, 0.0, 1, Covers::noteEnd },
        { Kind::skip, 23.0, 0.0, 1, Covers::noteStart }, { Kind::skip, 28.0, 0.0, 2, Covers::noteEnd } },
      34.0, 8 },
    { "SkippedCyclesFastTempo", kTicks1920Jitter, 1024, 2048, 200.0,
      { { Kind::skip, 2.0, 0.0, 2, Covers::noteStart }, { Kind::skip, 10.0, 0.0, 2, Covers::noteEnd },
        { Kind::skip, 20.0, 0.0, 2, Covers::wholeNote } },
      34.0, 9 },
    { "HostLoop", kTicks1920Jitter, 64, 1024, 92.0, { { Kind::loop, 14.0, 6.0, 3 } }, 34.0, 10 },
    { "Locates", kTicks1920Jitter, 64, 2048, 92.0,
      { { Kind::locate, 5.0, 20.0, 1 }, { Kind::locate, 24.0, 2.0, 1 }, { Kind::locate, 10.0, 30.0, 1 } }, 36.0, 11 },
    { "TempoChanges", kTicks1920Jitter, 64, 2048, 92.0,
      { { Kind::tempo, 6.0, 120.0, 1 }, { Kind::tempo, 12.0, 80.0, 1 }, { Kind::tempo, 20.0, 137.5, 1 } }, 34.0, 12 },
    { "StopAndStart", kTicks1920Jitter, 64, 2048, 92.0,
      { { Kind::stopStart, 5.0, kWhereItStopped, 20 }, { Kind::stopStart, 13.0, 22.0, 6 } }, 34.0, 13 },
    // Stems on channels of their own: a pitch two stems share sounds twice, and each ends on its own.
    { "StemsOnTheirOwnChannels", kTicks1920Jitter, 64, 2048, 92.0,
      { { Kind::loop, 14.0, 6.0, 1 }, { Kind::skip, 20.0, 0.0, 2, Covers::noteEnd } }, 34.0, 14, { 1, 3, 2, 16 } },
};

struct Case
{
    Format format;
    const Scenario* scenario;
};

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const auto format : { Format::vst3, Format::lv2 })
        for (const auto& scenario : kScenarios)
            cases.push_back ({ format, &scenario });
    return cases;
}

std::string joinLines (const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += "\n    " + line;
    return text;
}

/** Sets the stems' channels as a host restoring a project would: through the state. */
bool setStemChannels (Format format, juce::AudioPluginInstance& instance, const StemChannels& channels)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    const auto korvuState = extractPluginState (format, hostState);
    if (! korvuState)
        return false;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (korvuState->getData(), (int) korvuState->getSize());
    if (xml == nullptr)
        return false;

    xml->setAttribute ("chordsChannel", channels[1]);
    xml->setAttribute ("bassChannel", channels[2]);
    xml->setAttribute ("toplineChannel", channels[3]);
    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary (*xml, changed);

    const auto wrapped = wrapPluginState (format, hostState, changed);
    if (! wrapped)
        return false;
    instance.setStateInformation (wrapped->getData(), (int) wrapped->getSize());
    return true;
}

/** What a fresh instance plays at each of a scenario's tempos: its own
    phrase, rendered at the tempo. */
std::optional<SchedulesByTempo> defaultSchedules (const Scenario& scenario, double& phraseBeats, juce::String& error)
{
    SchedulesByTempo schedules;
    for (const double bpm : scenario.getTempos())
    {
        const auto* reference = getReference (bpm, error);
        if (reference == nullptr)
            return std::nullopt;
        schedules[bpm] = reference->schedules.at ("default");
        phraseBeats = reference->phraseBeats;
    }
    return schedules;
}

class HostedPlayback : public ::testing::TestWithParam<Case>
{
};

TEST_P (HostedPlayback, EveryScheduledNoteSoundsInTimeAndForItsLength)
{
    const auto& [format, scenario] = GetParam();

    juce::String error;
    double phraseBeats = 0.0;
    const auto schedules = defaultSchedules (*scenario, phraseBeats, error);
    ASSERT_TRUE (schedules.has_value()) << error;

    PluginHost host;
    auto instance = host.create (format, HostSession::kSampleRate, HostSession::kMaximumBlock, error);
    ASSERT_NE (instance, nullptr) << error;

    if (scenario->stemChannels != kDefaultStemChannels)
    {
        ASSERT_TRUE (setStemChannels (format, *instance, scenario->stemChannels));
    }

    HostSession session (*scenario, *schedules, phraseBeats);
    instance->setPlayHead (&session);
    BlockRunner runner (*instance, HostSession::kMaximumBlock);
    session.run (runner, RenderedTempoWatch (format, *instance));
    instance->releaseResources();
    ASSERT_TRUE (session.hasFinished()) << joinLines (session.getLog());

    const auto expected = expectPlayback (*schedules, phraseBeats, session.getSegments(), scenario->stemChannels);
    const auto report = comparePlayback (expected, runner.getOutput(), session.getPlacementBound());
    std::cout << getFormatName (format) << " " << scenario->name << ": " << report.summarise() << "; rendered at";
    for (const auto& wait : session.getRenderWaits())
        std::cout << " " << wait.bpm << " BPM from sample " << wait.wall << " ("
                  << (wait.waitedMs ? juce::String (*wait.waitedMs, 1) + " ms" : juce::String ("never said so")) << ")";
    std::cout << std::endl;
    EXPECT_EQ (session.getMissedRenderings(), 0) << "the plug-in did not render its performance at the host's tempo:"
                                                 << joinLines (session.getLog());
    EXPECT_TRUE (report.passed()) << getFormatName (format) << ", " << scenario->name << " (clock " << scenario->clock.name
                                  << "): " << report.describe() << "\n  host:" << joinLines (session.getLog());
}

INSTANTIATE_TEST_SUITE_P (HostClocks, HostedPlayback, ::testing::ValuesIn (allCases()),
                          [] (const ::testing::TestParamInfo<Case>& param)
                          { return std::string (getFormatName (param.param.format)) + "_" + param.param.scenario->name; });

/** Every tempo some scenario plays at, the default one first. */
std::vector<double> allScenarioTempos()
{
    std::vector<double> tempos { kDefaultBpm };
    for (const auto& scenario : kScenarios)
        for (const double bpm : scenario.getTempos())
            if (std::find (tempos.begin(), tempos.end(), bpm) == tempos.end())
                tempos.push_back (bpm);
    return tempos;
}

TEST (HostReference, AtEveryTempoTheDefaultInstancePlaysKorvuCliSeed1337AndTemposRenderDifferently)
{
    juce::String error;
    const auto* atDefault = getReference (kDefaultBpm, error);
    ASSERT_NE (atDefault, nullptr) << error;
    EXPECT_EQ (atDefault->defaultSeed, 1337u);
    EXPECT_EQ (atDefault->phraseBeats, 32.0);
    EXPECT_NE (atDefault->schedules.at ("seed4242"), atDefault->schedules.at ("seed1337"));

    for (const double bpm : allScenarioTempos())
    {
        SCOPED_TRACE (juce::String (bpm).toStdString() + " BPM");
        const auto* reference = getReference (bpm, error);
        ASSERT_NE (reference, nullptr) << error;
        const auto& own = reference->schedules.at ("default");
        ASSERT_FALSE (own.empty());

        // A fresh instance's phrase rendered at the tempo is seed 1337's generated at it.
        EXPECT_EQ (own, reference->schedules.at ("seed1337"));

        // The references differ by tempo, or the test could not tell a plug-in that ignores the host's tempo.
        if (bpm != kDefaultBpm)
        {
            EXPECT_NE (own, atDefault->schedules.at ("default"));
        }

        // What korvu-cli reports for seed 1337 is what a fresh instance plays (its JSON numbers may round the last digit).
        const auto cli = runCliSchedule (1337, bpm, error);
        ASSERT_TRUE (cli.has_value()) << error;
        ASSERT_EQ (cli->size(), own.size());
        for (size_t i = 0; i < own.size(); ++i)
        {
            EXPECT_NEAR ((*cli)[i].beat, own[i].beat, 1.0e-9) << "event " << i;
            EXPECT_EQ ((*cli)[i].pitch, own[i].pitch) << "event " << i;
            EXPECT_EQ ((*cli)[i].velocity, own[i].velocity) << "event " << i;
            EXPECT_EQ ((*cli)[i].isOn, own[i].isOn) << "event " << i;
            EXPECT_EQ ((*cli)[i].stem, own[i].stem) << "event " << i;
        }
    }
}

} // namespace
} // namespace KorvuHostTest
