/*
 * Checks the settings that a host sees as automatable parameters. A value set by the host is
 * stored at once, while rendering the new performance waits for followHostChanges or, in an
 * offline render, for the block that needs it. The tests follow that path from another thread,
 * during playback and bounce, and after a state restore, using snapshots of the timeline, the
 * notes, the history count and the content revision to tell what was rendered again.
 */
#include "ProcessorHarness.h"

#include "document/Settings.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace Korvu;
using KorvuTest::ProcessorHarness;

namespace
{
juce::RangedAudioParameter& parameterOf (KorvuAudioProcessor& processor, SettingId id)
{
    auto* parameter = processor.getHostParameter (id);
    EXPECT_NE (parameter, nullptr) << Settings::info (id).stateId;
    return *parameter;
}

/** Sets a parameter as a host's automation does, from the calling thread. */
void automate (KorvuAudioProcessor& processor, SettingId id, double settingValue)
{
    auto& parameter = parameterOf (processor, id);
    // JUCE parameters take normalised values from 0 to 1, so the setting's own value is converted
    // first.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) settingValue));
}

// Comparing the two sets catches both a missing parameter and one that should not be exposed.
// Settings that would regenerate the progression must have no parameter, so automation cannot
// replace the user's chords.
TEST (HostParameters, EverySettingThatOnlyShapesThePerformanceIsAnAutomatableParameter)
{
    KorvuAudioProcessor processor;
    std::set<juce::String> expected, found;
    for (const auto& setting : Settings::table())
        if (setting.isHostParameter)
            expected.insert (setting.stateId);

    for (auto* parameter : processor.getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
        ASSERT_NE (withId, nullptr);
        found.insert (withId->getParameterID());
        EXPECT_EQ (withId->getVersionHint(), SettingParameters::kVersionHint);
        EXPECT_TRUE (parameter->isAutomatable());
    }
    EXPECT_EQ (found, expected);
    for (const auto id : { SettingId::key, SettingId::scale, SettingId::mood, SettingId::phrasing, SettingId::lengthBars, SettingId::spice })
        EXPECT_EQ (processor.getHostParameter (id), nullptr) << Settings::info (id).stateId << " would regenerate the progression";

    // Shown as text and read back, as generic editors do.
    for (const auto& setting : Settings::table())
    {
        auto* parameter = processor.getHostParameter (setting.id);
        if (parameter == nullptr)
            continue;
        for (const float normalised : { 0.0f, 0.3f, 0.55f, 1.0f })
        {
            // Converting from normalised and back snaps the value to one the setting can hold, for
            // example a whole choice in a list. The text is then read back with a small tolerance,
            // since a display such as "50 %" may round away up to half a percent.
            const auto text = parameter->getText (parameter->convertTo0to1 (parameter->convertFrom0to1 (normalised)), 64);
            EXPECT_NEAR (parameter->getValueForText (text), parameter->convertTo0to1 (parameter->convertFrom0to1 (normalised)), 0.006f)
                << setting.stateId << " shows " << text;
        }
    }
    EXPECT_EQ (parameterOf (processor, SettingId::playStyle).getCurrentValueAsText(), "Broken Roll");
    EXPECT_EQ (parameterOf (processor, SettingId::motion).getCurrentValueAsText(), "50 %");
    EXPECT_EQ (parameterOf (processor, SettingId::octaveShift).getText (1.0f, 64), "+2 oct");
}

// Captures what a change could disturb, so that two moments can be compared. The revision shows
// whether anything was rendered again, even if the result came out equal.
struct Snapshot
{
    Timeline events;
    std::vector<PerformedNote> notes;
    int historyCount;
    std::uint32_t revision;

    explicit Snapshot (const KorvuAudioProcessor& p)
        : events (p.getDocument().getEventsSnapshot()), notes (p.getDocument().getPerformedNotesSnapshot()), historyCount (p.getDocument().getHistoryPosition().count),
          revision (p.getDocument().getContentRevision()) {}
};

// Automation off the message thread is stored at once and rendered by the
// message thread; it never touches the progression or its history.
TEST (HostParameters, AChangeFromAnotherThreadIsRenderedByTheMessageThreadAndKeepsTheProgression)
{
    KorvuAudioProcessor processor;
    processor.getDocument().toggleSlotLock (1);
    const Snapshot before (processor);

    std::thread host ([&]
    {
        automate (processor, SettingId::playStyle, (double) PlayStyle::MorphingArp);
        automate (processor, SettingId::octaveShift, 1);
        automate (processor, SettingId::spread, 0.9);
    });
    // Joining first makes sure all three writes are finished and visible before the checks read
    // them.
    host.join();

    EXPECT_EQ (processor.getDocument().settings().getPlayStyle(), PlayStyle::MorphingArp) << "stored at once";
    EXPECT_EQ (processor.getDocument().getContentRevision(), before.revision) << "not rendered on the host's thread";

    processor.followHostChanges();  // the message thread's timer
    const Snapshot after (processor);
    EXPECT_NE (after.revision, before.revision);
    EXPECT_NE (after.notes, before.notes) << "the performance follows";
    EXPECT_EQ (after.historyCount, before.historyCount);
    ASSERT_EQ (after.events.size(), before.events.size());
    // Compares single fields instead of whole events, because an event also holds its voiced notes
    // and a new spread or octave may change those. Chord, timing and lock must stay as they were.
    for (size_t i = 0; i < after.events.size(); ++i)
    {
        EXPECT_EQ (after.events[i].spec, before.events[i].spec) << "slot " << i;
        EXPECT_EQ (after.events[i].startBeat, before.events[i].startBeat) << "slot " << i;
        EXPECT_EQ (after.events[i].lengthBeats, before.events[i].lengthBeats) << "slot " << i;
        EXPECT_EQ (after.events[i].locked, before.events[i].locked) << "slot " << i;
    }
}

// Plays 400 blocks of 512 samples, about 4.3 seconds, with three parameter changes at fixed
// blocks; block 90, for instance, starts at 90 * 512 = 46080 samples, or 0.96 seconds. The flags
// choose who renders a change: the processor itself when offline, or the simulated timer when the
// message thread keeps up.
std::vector<KorvuTest::EmittedNote> playWithAutomation (bool offline, bool messageThreadInTime)
{
    ProcessorHarness harness (48000.0, 512);
    harness.processor.setNonRealtime (offline);
    harness.processor.getPlayer().setPlaying (true);

    std::vector<KorvuTest::EmittedNote> all;
    for (int block = 0; block < 400; ++block)
    {
        // The host sends the block's parameter changes before the block.
        if (block == 90)
            automate (harness.processor, SettingId::playStyle, (double) PlayStyle::RhythmicStabs);
        if (block == 180)
            automate (harness.processor, SettingId::motion, 0.9);
        if (block == 260)
            automate (harness.processor, SettingId::octaveShift, -1);
        // This must come after the changes and before the block, or each change would be heard one
        // block late.
        if (messageThreadInTime)
            harness.processor.followHostChanges();

        auto notes = harness.run (512);
        all.insert (all.end(), notes.begin(), notes.end());
    }
    return all;
}

// A bounce renders each change before the block that needs it, as playback
// does when the message thread keeps up.
TEST (HostParameters, AnOfflineRenderWithAutomationSoundsLikePlayback)
{
    const auto playback = playWithAutomation (false, true);
    const auto bounce = playWithAutomation (true, false);
    EXPECT_EQ (bounce, playback);
    // With neither way of rendering, the result must differ; otherwise the equality above could
    // hold simply because automation made no audible difference.
    EXPECT_NE (playWithAutomation (false, false), playback) << "without rendering, the automation would not be heard";
}

// A host restores the state, then the parameter values it saved with it.
TEST (HostParameters, RestoringAStateAndThenItsParameterValuesChangesNothing)
{
    juce::MemoryBlock saved;
    std::vector<float> values;
    {
        // The original gets values away from their defaults, a chosen phrase and a lock, so a
        // restore that lost something would show up. The parameter values are saved in the order
        // of getParameters, which the second processor must share.
        KorvuAudioProcessor original;
        original.getDocument().setSetting (SettingId::playStyle, PlayStyle::GuitarStrum);
        original.getDocument().setSetting (SettingId::spread, 0.8f);
        original.getDocument().setSetting (SettingId::octaveShift, -1);
        original.getDocument().setSetting (SettingId::space, 0.2f);
        original.getDocument().setSetting (SettingId::preset, InstrumentPreset::NylonHarp);
        original.getDocument().generateNewPhrase (777u);
        original.getDocument().toggleSlotLock (0);
        original.getStateInformation (saved);
        for (auto* parameter : original.getParameters())
            values.push_back (parameter->getValue());
    }

    KorvuAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    // Taken after the restore but before the host sends its values, so a difference later can only
    // come from those values.
    const Snapshot before (restored);
    std::vector<double> settings;
    for (const auto& setting : Settings::table())
        settings.push_back (restored.getDocument().settings().get (setting.id));

    auto parameters = restored.getParameters();
    ASSERT_EQ ((size_t) parameters.size(), values.size());
    for (int i = 0; i < parameters.size(); ++i)
    {
        EXPECT_EQ (parameters[i]->getValue(), values[(size_t) i]) << "the restore shows the host its values";
        // Sending back a value the parameter already has must not count as a change, or loading a
        // project would render the performance again.
        parameters[i]->setValueNotifyingHost (values[(size_t) i]);
    }
    restored.followHostChanges();

    const Snapshot after (restored);
    EXPECT_EQ (after.revision, before.revision) << "nothing was rendered again";
    EXPECT_EQ (after.notes, before.notes);
    // The restored processor starts with a single history entry, although the original had
    // generated a second phrase.
    EXPECT_EQ (after.historyCount, 1);
    // The values were stored in table order but are looked up by id, so this relies on the table
    // listing the settings in the order of their ids, starting at 0.
    for (const auto& setting : Settings::table())
        EXPECT_EQ (restored.getDocument().settings().get (setting.id), settings[(size_t) setting.id]) << setting.stateId;
}
} // namespace
