/*
 * Checks how the editor behaves when the standalone app reports that no sound can be heard. The
 * fixture stands in for the app through two global hooks, and a test changes the reported problem
 * and then refreshes a frame so the editor takes it in. Playback must be refused or stopped while
 * the problem lasts.
 */
#include "EditorFixture.h"

#include "app/AudioOutputCheck.h"
#include "app/WindowStyle.h"

namespace
{
/** The standalone app's hooks, as the app sets them, with a device problem the test chooses. */
class NoAudioOutputTest : public KorvuTest::EditorFixture
{
protected:
    void SetUp() override
    {
        // The hooks are in place before the base class builds the editor, so it can find them from
        // its first moment.
        Korvu::gStandaloneAudioOutputProblem = [this] { return problem; };
        Korvu::gOpenStandaloneAudioSettings = [this] { ++settingsOpened; };
        EditorFixture::SetUp();
    }

    void TearDown() override
    {
        // The editor goes first, while the hooks still work. They are global and hold this
        // fixture's address, so they must be cleared before the fixture is gone.
        EditorFixture::TearDown();
        Korvu::gStandaloneAudioOutputProblem = nullptr;
        Korvu::gOpenStandaloneAudioSettings = nullptr;
    }

    juce::String problem;
    int settingsOpened = 0;
};

TEST_F (NoAudioOutputTest, PlayStaysOffAndTheReadOutSaysWhyUntilADeviceOpens)
{
    problem = "No audio output device is open.";
    editor->refreshFrame();
    auto& notice = button ("audioOutputNotice");
    auto& play = button ("playButton");
    EXPECT_TRUE (notice.isVisible());
    EXPECT_EQ (notice.getButtonText(), "No audio output");
    EXPECT_TRUE (notice.getTooltip().startsWith (problem)) << notice.getTooltip();

    click (play);
    EXPECT_FALSE (processor.getPlayer().isPlaying());
    EXPECT_FALSE (play.getToggleState()) << "Play lit with nothing to hear";
    // The key reaches the player without passing through the button, so it needs its own check.
    editor->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey));
    EXPECT_FALSE (processor.getPlayer().isPlaying()) << "Space started it";

    click (notice);
    EXPECT_EQ (settingsOpened, 1) << "clicking the notice opens the audio settings";

    // Clearing the text means a device is open again; the next frame has to notice.
    problem = {};
    editor->refreshFrame();
    EXPECT_FALSE (notice.isVisible());
    click (play);
    EXPECT_TRUE (processor.getPlayer().isPlaying());
    EXPECT_TRUE (play.getToggleState());
}

TEST_F (NoAudioOutputTest, ADeviceLostWhilePlayingStopsPlayback)
{
    click (button ("playButton"));
    ASSERT_TRUE (processor.getPlayer().isPlaying());

    problem = "The audio device \"hw:0\" is not running.";
    editor->refreshFrame();
    EXPECT_FALSE (processor.getPlayer().isPlaying());
    EXPECT_FALSE (button ("playButton").getToggleState());
    EXPECT_TRUE (button ("audioOutputNotice").isVisible());
}

TEST_F (NoAudioOutputTest, InAHostThereIsNoNoticeAndPlayPlays)
{
    Korvu::gStandaloneAudioOutputProblem = nullptr;  // only the standalone app sets it
    editor->refreshFrame();
    EXPECT_FALSE (button ("audioOutputNotice").isVisible());
    click (button ("playButton"));
    EXPECT_TRUE (processor.getPlayer().isPlaying());
}
} // namespace
