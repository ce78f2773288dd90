/*
 * Checks that a processor's state survives from one session to the next through a settings file,
 * and that a bad state cannot keep the app from opening with its default phrase. A session takes
 * the saved state out of the settings, passes it to restore, edits the document and calls
 * saveIfChanged. A marker key in the same file tells the next session that a restore began and did
 * not finish. The tests open the file anew to see what is on disk, apart from what a live settings
 * object holds in memory.
 */
#include "app/PluginStateKeeper.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

using namespace Korvu;

namespace
{
juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** The state a settings file holds, as the app would find it at its next launch. */
juce::MemoryBlock savedStateIn (const juce::File& file)
{
    // A second PropertiesFile reads from disk, so values that another object has changed but not
    // saved do not show up here.
    const juce::PropertiesFile settings (file, {});
    juce::MemoryBlock saved;
    saved.fromBase64Encoding (settings.getValue (PluginStateKeeper::kStateKey));
    return saved;
}

/** A settings file that holds a state, and the restore marker if asked. */
void writeSettings (const juce::File& file, const juce::MemoryBlock& state, bool restoreMarker)
{
    juce::PropertiesFile settings (file, {});
    settings.setValue ("audioSetup", "<DEVICESETUP/>");
    settings.setValue (PluginStateKeeper::kStateKey, state.toBase64Encoding());
    // Passing false only leaves the marker unset; it does not remove one that the file already
    // holds.
    if (restoreMarker)
        settings.setValue (PluginStateKeeper::kRestoringKey, true);
    settings.saveIfNeeded();
}

class PluginStateKeeperTest : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse: JUCE is running before the first
    // processor exists and until the temporary file is gone, and file can take its path from
    // temporary.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::TemporaryFile temporary { ".settings" };
    juce::File file = temporary.getFile();
};

TEST_F (PluginStateKeeperTest, ASessionsWorkComesBackInTheNextSession)
{
    juce::MemoryBlock edited;
    {
        // The scope ends the first session, so its keeper, settings and processor are gone before
        // the file is read and the next session starts.
        KorvuAudioProcessor processor;
        juce::PropertiesFile settings (file, {});
        PluginStateKeeper keeper (processor, settings);
        EXPECT_TRUE (keeper.restore (PluginStateKeeper::takeSavedState (settings)));  // a first launch: nothing saved yet

        processor.getDocument().setSetting (SettingId::key, KeyRoot::G);
        processor.getDocument().setSetting (SettingId::lengthBars, 4);
        processor.getDocument().generateNewPhrase (777u);
        processor.getDocument().toggleSlotLock (1);
        keeper.saveIfChanged();
        edited = stateOf (processor);
    }
    EXPECT_EQ (savedStateIn (file), edited) << "the last edit is on disk, not only in memory";

    KorvuAudioProcessor next;
    juce::PropertiesFile settings (file, {});
    PluginStateKeeper keeper (next, settings);
    EXPECT_TRUE (keeper.restore (PluginStateKeeper::takeSavedState (settings)));
    EXPECT_EQ (stateOf (next), edited);
    EXPECT_EQ (next.getDocument().settings().getKeyRoot(), KeyRoot::G);
    EXPECT_TRUE (next.getDocument().getEventsSnapshot().at (1).locked);
    EXPECT_FALSE (settings.containsKey (PluginStateKeeper::kRestoringKey));
}

TEST_F (PluginStateKeeperTest, WritesOnlyWhenTheStateChanged)
{
    KorvuAudioProcessor processor;
    juce::PropertiesFile settings (file, {});
    PluginStateKeeper keeper (processor, settings);
    // Restoring an empty block still writes the file, which gives the test a modification time to
    // compare with.
    keeper.restore ({});
    ASSERT_TRUE (file.existsAsFile());

    // An unchanged state leaves the file alone (its modification time has a one-second grain).
    const auto written = file.getLastModificationTime();
    // Without this wait a needless rewrite could fall in the same second and go unnoticed, and the
    // real write below could carry the same time as the first.
    juce::Thread::sleep (1100);
    keeper.saveIfChanged();
    EXPECT_EQ (file.getLastModificationTime(), written);

    processor.getDocument().setSetting (SettingId::mood, static_cast<MoodType> (2));
    keeper.saveIfChanged();
    EXPECT_NE (file.getLastModificationTime(), written);
    EXPECT_EQ (savedStateIn (file), stateOf (processor));
}

TEST_F (PluginStateKeeperTest, TakingTheSavedStateLeavesTheFileAsItWas)
{
    KorvuAudioProcessor edited;
    edited.getDocument().setSetting (SettingId::key, KeyRoot::D);
    writeSettings (file, stateOf (edited), false);

    juce::PropertiesFile settings (file, {});
    // Taking removes the key from the settings in memory only; the file keeps its copy until the
    // settings are next saved.
    EXPECT_EQ (PluginStateKeeper::takeSavedState (settings), stateOf (edited));
    EXPECT_FALSE (settings.containsKey (PluginStateKeeper::kStateKey)) << "the window's holder finds nothing to restore";
    EXPECT_EQ (savedStateIn (file), stateOf (edited)) << "a crash before the restore loses nothing";

    KorvuAudioProcessor processor;
    PluginStateKeeper keeper (processor, settings);
    keeper.restore (stateOf (edited));
    const juce::PropertiesFile reread (file, {});
    EXPECT_EQ (reread.getValue ("audioSetup"), "<DEVICESETUP/>") << "the keeper touches only its own keys";
    EXPECT_EQ (savedStateIn (file), stateOf (edited));
}

TEST_F (PluginStateKeeperTest, AStateWhoseRestoreNeverFinishedIsDroppedOnce)
{
    KorvuAudioProcessor edited;
    edited.getDocument().setSetting (SettingId::key, KeyRoot::E);
    edited.getDocument().generateNewPhrase (4242u);
    // The marker stands for an earlier launch that stopped in the middle of its restore.
    writeSettings (file, stateOf (edited), true);

    KorvuAudioProcessor processor;
    const auto fresh = stateOf (processor);
    {
        juce::PropertiesFile settings (file, {});
        PluginStateKeeper keeper (processor, settings);
        // False means the state was dropped unread because of the marker. The keeper then saves
        // the processor's untouched state, so the bad one is not met again.
        EXPECT_FALSE (keeper.restore (PluginStateKeeper::takeSavedState (settings)));
    }
    EXPECT_EQ (stateOf (processor), fresh) << "the app opened with the default phrase";
    EXPECT_EQ (savedStateIn (file), fresh) << "the dropped state is gone from the file";

    juce::PropertiesFile settings (file, {});
    EXPECT_FALSE (settings.containsKey (PluginStateKeeper::kRestoringKey)) << "the next launch restores again";
}

TEST_F (PluginStateKeeperTest, DamagedSavedStatesLeaveTheDefaultPhrase)
{
    KorvuAudioProcessor edited;
    edited.getDocument().generateNewPhrase (99u);
    const auto valid = stateOf (edited);

    // Three kinds of damage: 18 bytes of plain text, a valid state cut in half, and a valid one
    // with a single byte changed.
    juce::MemoryBlock truncated (valid.getData(), valid.getSize() / 2), flipped (valid);
    static_cast<char*> (flipped.getData())[12] = '\xff';  // not UTF-8 inside the XML
    const std::vector<juce::MemoryBlock> damaged { juce::MemoryBlock ("not a state at all", 18), truncated, flipped };

    for (const auto& block : damaged)
    {
        writeSettings (file, block, false);
        KorvuAudioProcessor processor;
        const auto fresh = stateOf (processor);
        juce::PropertiesFile settings (file, {});
        PluginStateKeeper keeper (processor, settings);
        // True here does not mean the state was accepted, only that no marker caused it to be
        // dropped. The comparison below shows that the processor ignored the damaged data.
        EXPECT_TRUE (keeper.restore (PluginStateKeeper::takeSavedState (settings)));
        EXPECT_EQ (stateOf (processor), fresh) << "block of " << block.getSize() << " bytes";
    }
}
} // namespace
