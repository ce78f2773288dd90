// A host saves Korvu's state from one format and restores it into the other:
// the progression and what it plays come through unchanged.

#include "HostSession.h"
#include "HostStateWrapping.h"
#include "HostedPlugin.h"
#include "PlaybackCheck.h"
#include "Reference.h"

#include <gtest/gtest.h>

namespace KorvuHostTest
{
namespace
{
struct Direction
{
    Format from;
    Format to;
};

/** Korvu's own state as the XML element it is stored as. */
std::unique_ptr<juce::XmlElement> korvuStateOf (Format format, juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    const auto state = extractPluginState (format, hostState);
    if (! state)
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (state->getData(), (int) state->getSize());
}

bool restore (Format format, juce::AudioPluginInstance& instance, const juce::MemoryBlock& korvuState)
{
    juce::MemoryBlock hostTemplate;
    instance.getStateInformation (hostTemplate);
    const auto wrapped = wrapPluginState (format, hostTemplate, korvuState);
    if (! wrapped)
        return false;
    instance.setStateInformation (wrapped->getData(), (int) wrapped->getSize());
    return true;
}

/** One full phrase and a little more on an exact clock. */
std::vector<OutputEvent> playPhrase (Format format, juce::AudioPluginInstance& instance, const Reference& reference,
                                     const Schedule& expected, PlaybackReport& report)
{
    const Scenario phrase { "FullPhrase", { "exact", 0, 0 }, 512, 512, reference.bpm, {}, reference.phraseBeats + 1.0, 21 };
    const SchedulesByTempo schedules { { reference.bpm, expected } };
    HostSession session (phrase, schedules, reference.phraseBeats);
    instance.setPlayHead (&session);
    BlockRunner runner (instance, HostSession::kMaximumBlock);
    session.run (runner, RenderedTempoWatch (format, instance));
    instance.setPlayHead (nullptr);

    report = comparePlayback (expectPlayback (schedules, reference.phraseBeats, session.getSegments(), kDefaultStemChannels),
                              runner.getOutput(), session.getPlacementBound());
    return runner.getOutput();
}

class HostedState : public ::testing::TestWithParam<Direction>
{
};

TEST_P (HostedState, ProgressionSavedFromOneFormatPlaysTheSameInTheOther)
{
    const auto [from, to] = GetParam();

    juce::String error;
    // The saved progression was generated at Korvu's own tempo, which its state holds and the host plays.
    const auto* reference = getReference (kDefaultBpm, error);
    ASSERT_NE (reference, nullptr) << error;
    const auto& expected = reference->schedules.at ("seed4242");

    PluginHost host;
    auto source = host.create (from, HostSession::kSampleRate, HostSession::kMaximumBlock, error);
    ASSERT_NE (source, nullptr) << error;
    auto target = host.create (to, HostSession::kSampleRate, HostSession::kMaximumBlock, error);
    ASSERT_NE (target, nullptr) << error;

    // The source gets a progression other than the default one, as a host restoring a project would give it.
    ASSERT_TRUE (restore (from, *source, reference->states.at ("seed4242")));

    // What the host saves from the source, into a fresh instance of the other format.
    juce::MemoryBlock saved;
    source->getStateInformation (saved);
    const auto korvuState = extractPluginState (from, saved);
    ASSERT_TRUE (korvuState.has_value()) << "no Korvu state in the " << getFormatName (from) << " host's state";
    ASSERT_TRUE (restore (to, *target, *korvuState));

    const auto sourceXml = korvuStateOf (from, *source);
    const auto targetXml = korvuStateOf (to, *target);
    ASSERT_NE (sourceXml, nullptr);
    ASSERT_NE (targetXml, nullptr);
    EXPECT_TRUE (sourceXml->hasTagName ("KorvuState"));
    EXPECT_TRUE (targetXml->isEquivalentTo (sourceXml.get(), false))
        << getFormatName (from) << ": " << sourceXml->toString().toStdString() << "\n"
        << getFormatName (to) << ": " << targetXml->toString().toStdString();

    PlaybackReport sourceReport, targetReport;
    const auto sourceNotes = playPhrase (from, *source, *reference, expected, sourceReport);
    const auto targetNotes = playPhrase (to, *target, *reference, expected, targetReport);
    // The notes start where seed 4242's schedule has them (how long they sound is the playback tests' concern).
    EXPECT_TRUE (sourceReport.noteOnsMatch()) << getFormatName (from) << " against seed 4242's schedule: " << sourceReport.describe();
    EXPECT_TRUE (targetReport.noteOnsMatch()) << getFormatName (to) << " against seed 4242's schedule: " << targetReport.describe();
    EXPECT_EQ (sourceNotes.size(), targetNotes.size());
    EXPECT_TRUE (sourceNotes == targetNotes) << "the two formats play different MIDI";
}

INSTANTIATE_TEST_SUITE_P (AcrossFormats, HostedState,
                          ::testing::Values (Direction { Format::vst3, Format::lv2 }, Direction { Format::lv2, Format::vst3 }),
                          [] (const ::testing::TestParamInfo<Direction>& param)
                          { return std::string (getFormatName (param.param.from)) + "_to_" + getFormatName (param.param.to); });

} // namespace
} // namespace KorvuHostTest
