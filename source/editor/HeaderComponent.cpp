/*
 * Builds the header bar and keeps it in step with the processor. Controls write to the document or
 * drive the player, and the follow methods bring changes back without notification, so showing a
 * value doesn't set it again. resized decides the bounds that both painting methods use: the
 * backdrop is drawn into the window's cached image, while paint draws the bar count and CPU text
 * that change on their own. Handlers hand the keys back to the window when done.
 */
#include "editor/HeaderComponent.h"

#include "app/AudioOutputCheck.h"
#include "editor/PanelPainting.h"

namespace Korvu
{
using namespace PanelPainting;

namespace
{
    const char* const kRecordTooltip = "Record Live MIDI Performance (starts on first key/chord played; drag out when done)";

    juce::Rectangle<int> centred (juce::Rectangle<int> slice, int w, int h) { return slice.withSizeKeepingCentre (w, h); }
} // namespace

// The lambda captures w, itself a reference, so it refers to the caller's object and not to the
// parameter. That object has to outlive this component.
HeaderComponent::HeaderComponent (KorvuAudioProcessor& p, WindowActions& w)
    : processor (p), window (w), wiring (*this, p, [&w] { w.handBackKeys(); })
{
    setUpTransport();
    setUpPhraseControls();
    setUpTempo();

    settingsButton.onClick = [this]
    {
        window.showSettingsMenu();
        window.handBackKeys();
    };
    wiring.addTextButton (settingsButton, "settings_btn", "Settings, MIDI Export & Dev Tools");

    audioOutputNotice.onClick = [this] { window.openAudioSettings(); };
    // Added without being shown; followAudioOutput below makes it visible if there is a problem to
    // report.
    addChildComponent (audioOutputNotice);
    followAudioOutput();
    // Comes last, so the children added above are included.
    ControlWiring::bufferEveryChild (*this);
}

void HeaderComponent::setUpTransport()
{
    // The button flips before onClick runs, so its toggle state is what the user asked for.
    // startOrStopPlaying may turn it off again.
    playButton.setClickingTogglesState (true);
    playButton.setToggleState (processor.getPlayer().isPlaying(), juce::dontSendNotification);
    playButton.onClick = [this]
    {
        startOrStopPlaying (playButton.getToggleState());
        window.handBackKeys();
        window.redrawWindow();
    };
    wiring.addTextButton (playButton, "play_dish_btn", "Play / Stop Phrase (Space)");

    // Unlike Play, this button isn't set to toggle on a click; its lit state is taken from the
    // recorder.
    recordButton.setToggleState (processor.getPlayer().getRecorder().getState() != LiveRecorder::kIdle, juce::dontSendNotification);
    recordButton.onClick = [this]
    {
        // The order matters: the recorder changes state first, showRecorderState then reads it and
        // sets recordLayoutActive, and resized uses that flag for the button's width.
        processor.getPlayer().toggleRecording();
        showRecorderState();
        resized();
        window.recordingChanged();
        window.handBackKeys();
        window.redrawWindow();
    };
    wiring.addTextButton (recordButton, "rec_dish_btn", kRecordTooltip);

    // A switch that sets a flag of the playback or a setting.
    const auto wireSwitch = [this] (juce::Button& button, bool on, std::function<void (bool)> set)
    {
        button.setClickingTogglesState (true);
        button.setToggleState (on, juce::dontSendNotification);
        // The setter is moved into the handler because the parameter ends with this call. The
        // button is held by reference, which works because the buttons passed in are members of
        // this component.
        button.onClick = [this, &button, set = std::move (set)]
        {
            set (button.getToggleState());
            window.handBackKeys();
        };
    };
    wireSwitch (loopButton, processor.getPlayer().isLooping(), [this] (bool on) { processor.getPlayer().setLooping (on); });
    wiring.addTextButton (loopButton, {}, "Toggle Loop Playback");

    wireSwitch (syncButton, processor.getDocument().settings().isHostSyncEnabled(),
                [this] (bool on) { processor.getDocument().setSetting (SettingId::hostSync, on); });
    // Starts hidden and is shown below outside the standalone app; resized leaves room for it only
    // while it is visible.
    wiring.addHiddenTextButton (syncButton, {}, "Host Sync: follow DAW playhead & tempo (turn OFF to jam freely while DAW plays/records)");
    // The standalone app has no host to follow.
    syncButton.setVisible (processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone);
}

void HeaderComponent::setUpPhraseControls()
{
    // A new key, scale, mood or phrasing is a new phrase.
    const auto regenerateAfter = [this] (std::function<void (int)> change) { return thenDo (std::move (change), [this] { window.regenerate(); }); };
    wiring.addComboBox (keyBox, SettingId::key, regenerateAfter ([this] (int v) { processor.getDocument().setSetting (SettingId::key, static_cast<KeyRoot> (v)); }));
    wiring.addComboBox (scaleBox, SettingId::scale, regenerateAfter ([this] (int v) { processor.getDocument().setSetting (SettingId::scale, static_cast<ScaleType> (v)); }));
    wiring.addComboBox (moodBox, SettingId::mood, regenerateAfter ([this] (int v) { processor.getDocument().setSetting (SettingId::mood, static_cast<MoodType> (v)); }));
    wiring.addComboBox (phrasingBox, SettingId::phrasing,
                        regenerateAfter ([this] (int v) { processor.getDocument().setSetting (SettingId::phrasing, static_cast<PhrasingMode> (v)); }));

    barsDownButton.onClick = [this] { stepBars (-1); };
    wiring.addTextButton (barsDownButton, {}, {});
    barsUpButton.onClick = [this] { stepBars (1); };
    wiring.addTextButton (barsUpButton, {}, {});
}

// Moves the phrase length by one bar. A step past the setting's range changes nothing, but the
// keys still go back to the window.
void HeaderComponent::stepBars (int step)
{
    const auto& range = Settings::info (SettingId::lengthBars);
    const int bars = processor.getDocument().settings().getLengthBars() + step;
    if (bars >= (int) range.minimum && bars <= (int) range.maximum)
    {
        processor.getDocument().setSetting (SettingId::lengthBars, bars);
        // Follows the setting, so whoever reacts to it reads the new length.
        window.progressionChanged();
    }
    window.handBackKeys();
}

void HeaderComponent::setUpTempo()
{
    // One control as tall as the boxes beside it: a number to drag sideways
    // (or click to type), its fill showing where the tempo sits in the range.
    // Its number box comes from the window's look once the window sets it.
    addAndMakeVisible (bpmSlider);
    bpmSlider.setSliderStyle (juce::Slider::LinearBar);
    bpmSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 0, 0);
    bpmSlider.setTextValueSuffix (" BPM");
    bpmSlider.setTextBoxIsEditable (true);
    // A click leaves the value where it is, which lets a click open the number for typing without
    // changing the tempo.
    bpmSlider.setSliderSnapsToMousePosition (false);
    // The full range takes a drag of about 400 pixels, however narrow the control is.
    bpmSlider.setMouseDragSensitivity (400);
    bpmSlider.setTooltip ("Tempo: drag sideways, or click to type a value");
    bpmSlider.setRange (Settings::info (SettingId::bpm).minimum, Settings::info (SettingId::bpm).maximum, 1.0);
    // Puts 120 BPM at the middle of the bar, so the fill isn't linear in tempo. The range has to
    // be set first.
    bpmSlider.setSkewFactorFromMidPoint (120.0);
    bpmSlider.setValue (processor.getDocument().settings().getBpm(), juce::dontSendNotification);
    bpmSlider.setWantsKeyboardFocus (false);
    bpmSlider.setMouseClickGrabsKeyboardFocus (false);
    // Attached after the range and the first value, so setting up the slider writes nothing to the
    // document.
    bpmSlider.onValueChange = [this] { processor.getDocument().setSetting (SettingId::bpm, bpmSlider.getValue()); };
}

//==============================================================================
void HeaderComponent::resized()
{
    // Slices are cut from the row in screen order, first from the left and then from the right, so
    // moving a line moves its control. What remains between the two sides is the free space.
    auto row = getLocalBounds().reduced (18, 0);
    // The same 18 pixel margin is used in paintBackdrop to draw the wordmark into this gap.
    row.removeFromLeft (112);  // the wordmark
    playButton.setBounds (centred (row.removeFromLeft (30), 30, 30));
    row.removeFromLeft (6);
    // While the recorder is busy the button widens from 30 to 64 pixels to hold its text, and the
    // controls after it on the left side shift by 34.
    if (recordLayoutActive)
        recordButton.setBounds (centred (row.removeFromLeft (64), 64, 26));
    else
        recordButton.setBounds (centred (row.removeFromLeft (30), 30, 30));
    row.removeFromLeft (7);
    loopButton.setBounds (centred (row.removeFromLeft (48), 48, 26));
    // A hidden Sync button takes no room, so the boxes close up by its 48 pixels and the 5 pixel
    // gap.
    if (syncButton.isVisible())
    {
        row.removeFromLeft (5);
        syncButton.setBounds (centred (row.removeFromLeft (48), 48, 26));
    }
    row.removeFromLeft (10);
    keyBox.setBounds (centred (row.removeFromLeft (58), 58, 26));
    row.removeFromLeft (5);
    scaleBox.setBounds (centred (row.removeFromLeft (92), 92, 26));
    row.removeFromLeft (5);
    moodBox.setBounds (centred (row.removeFromLeft (156), 156, 26));
    row.removeFromLeft (5);
    phrasingBox.setBounds (centred (row.removeFromLeft (102), 102, 26));
    row.removeFromLeft (6);
    barsGroupBounds = centred (row.removeFromLeft (110), 110, 26);
    {
        auto group = barsGroupBounds;
        barsDownButton.setBounds (group.removeFromLeft (24));
        barsUpButton.setBounds (group.removeFromRight (24));
        // The group's 110 pixels less 24 for each button leave exactly these 62 for the value.
        barsValueBounds = group.removeFromLeft (62);
    }

    settingsButton.setBounds (centred (row.removeFromRight (30), 30, 30));
    row.removeFromRight (8);
    cpuMeterBounds = centred (row.removeFromRight (58), 58, 22);
    // The notice and the CPU text share one place; paint leaves the text out while the notice
    // shows.
    audioOutputNotice.setBounds (cpuMeterBounds);
    row.removeFromRight (8);
    bpmSlider.setBounds (centred (row.removeFromRight (128), 128, 26));
    // Called last, when the bounds are final.
    window.layoutChanged();
}

// KorvuPanel calls this with the origin moved to the header and keeps the result in an image. What
// is drawn here may depend on the layout, but not on values that change between layouts.
void HeaderComponent::paintBackdrop (juce::Graphics& g) const
{
    const auto header = getLocalBounds().toFloat();
    if (! header.isEmpty())
    {
        g.setGradientFill (juce::ColourGradient (theme::bgHeaderTop, 0.0f, header.getY(), theme::bgHeaderBot, 0.0f, header.getBottom(), false));
        g.fillRect (header);
        {
            juce::Graphics::ScopedSaveState state (g);
            g.setTiledImageFill (theme::getAnodizedNoiseTile(), 0, 0, 0.225f);
            g.fillRect (getLocalBounds());
        }
        g.setColour (juce::Colour (0x16FFFFFF));
        g.fillRect (header.getX(), 0.0f, header.getWidth(), 1.0f);
        g.setColour (juce::Colour (0xFF282930));
        g.fillRect (header.getX(), header.getBottom() - 1.0f, header.getWidth(), 1.0f);
    }

    theme::drawKorvuWordmark (g, 18.0f, (float) getLocalBounds().getCentreY());

    // A faint hairline between the bar group and the tempo slider.
    const float lineLeft = (float) barsGroupBounds.getRight() + 12.0f;
    const float lineRight = (float) bpmSlider.getX() - 12.0f;
    // With the bar group ending at 700 and the slider starting at 760, the line runs from 712 to
    // 748. A line of 16 pixels or less is left out.
    if (lineRight - lineLeft > 16.0f)
    {
        const float y = (float) getLocalBounds().getCentreY() - 0.5f;
        const float middle = (lineLeft + lineRight) * 0.5f;
        // Two mirrored gradients meet at the middle, so the line fades out towards both ends.
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentWhite, lineLeft, y, juce::Colour (0x28FFFFFF), middle, y, false));
        g.fillRect (lineLeft, y, middle - lineLeft, 1.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x28FFFFFF), middle, y, juce::Colours::transparentWhite, lineRight, y, false));
        g.fillRect (middle, y, lineRight - middle, 1.0f);
    }
}

void HeaderComponent::paint (juce::Graphics& g)
{
    const int bars = processor.getDocument().settings().getLengthBars();
    const auto barsText = juce::String (bars) + (bars == 1 ? " BAR" : " BARS");
    paintValueBox (g, barsValueBounds, barsText, theme::textPrimary, false, 9.8f);

    // Draws the stored text rather than a new reading, so the screen matches what
    // repaintCpuLoadIfChanged compares against.
    if (! cpuMeterBounds.isEmpty() && ! audioOutputNotice.isVisible())
        drawTextIn (g, paintedCpuText, cpuMeterBounds.toFloat(),
                    theme::textMuted, theme::makeFont (9.4f, false).withExtraKerningFactor (0.04f), juce::Justification::centredRight);
}

//==============================================================================
bool HeaderComponent::followAudioOutput()
{
    // Without a check installed the text is empty, which counts as a working output.
    const auto problem = gStandaloneAudioOutputProblem != nullptr ? gStandaloneAudioOutputProblem() : juce::String();
    const bool silent = problem.isNotEmpty();
    if (silent)
        audioOutputNotice.setTooltip (problem + " Click to choose a device in the Audio / MIDI settings.");
    // The notice and the CPU text swap places only when the state changes, so repeated calls don't
    // repaint.
    if (silent != audioOutputNotice.isVisible())
    {
        audioOutputNotice.setVisible (silent);
        repaint (cpuMeterBounds);
    }

    // The device went while playing: the playhead would stand still under a lit Play.
    if (silent && processor.getPlayer().isPlaying())
        processor.getPlayer().setPlaying (false);
    return ! silent;
}

// The output is checked only when starting; a stop goes straight through. If the start is refused,
// the last line puts out the button that the click had already lit.
void HeaderComponent::startOrStopPlaying (bool play)
{
    const bool starts = play && followAudioOutput();
    processor.getPlayer().setPlaying (starts);
    playButton.setToggleState (starts, juce::dontSendNotification);
}

// Shows the new state right after a click. An active take starts from 00:00, and followProcessor
// fills in the running time.
void HeaderComponent::showRecorderState()
{
    const int state = processor.getPlayer().getRecorder().getState();
    recordButton.setToggleState (state != LiveRecorder::kIdle, juce::dontSendNotification);
    recordButton.setButtonText (state == LiveRecorder::kArmed ? "ARM" : "00:00");
    recordLayoutActive = state != LiveRecorder::kIdle;
}

// Compares each control with the processor and touches it only on a difference, so it can be
// called often at little cost.
void HeaderComponent::followProcessor()
{
    if (playButton.getToggleState() != processor.getPlayer().isPlaying())
        playButton.setToggleState (processor.getPlayer().isPlaying(), juce::dontSendNotification);
    if (syncButton.getToggleState() != processor.getDocument().settings().isHostSyncEnabled())
        syncButton.setToggleState (processor.getDocument().settings().isHostSyncEnabled(), juce::dontSendNotification);

    // Read once, so the text, the tooltip and the layout below agree even if the recorder moves on
    // meanwhile.
    const int state = processor.getPlayer().getRecorder().getState();
    const bool recorderBusy = state != LiveRecorder::kIdle;
    if (recordButton.getToggleState() != recorderBusy)
        recordButton.setToggleState (recorderBusy, juce::dontSendNotification);
    if (recorderBusy)
    {
        juce::String text = "ARM";
        if (state == LiveRecorder::kActive)
        {
            // Whole seconds, rounded down: 75.9 seconds show as 01:15.
            const int seconds = (int) processor.getPlayer().getRecorder().getRecordedSeconds();
            text = juce::String::formatted ("%02d:%02d", seconds / 60, seconds % 60);
        }
        else if (state == LiveRecorder::kFull)
        {
            text = "FULL";
        }
        // The tooltip changes together with the text, so leaving FULL for another text also brings
        // the usual tooltip back.
        if (recordButton.getButtonText() != text)
        {
            recordButton.setButtonText (text);
            recordButton.setTooltip (state == LiveRecorder::kFull
                                         ? "The take is full (" + juce::String ((int) LiveRecorder::kMaxNotes)
                                               + " notes) and stopped recording. Click to keep it."
                                         : juce::String (kRecordTooltip));
        }
    }

    // Lays the row out again only when recording begins or ends, not as the time counts up.
    if (recorderBusy != recordLayoutActive)
    {
        recordLayoutActive = recorderBusy;
        resized();
    }

    // A slider held by the mouse is left alone, so it doesn't jump under the user. The slider
    // moves in whole BPM, so a tempo of 120.4 shown as 120 is within the tolerance and isn't set
    // again on each call.
    if (! bpmSlider.isMouseButtonDown() && std::abs (bpmSlider.getValue() - processor.getDocument().settings().getBpm()) > 0.5)
        bpmSlider.setValue (processor.getDocument().settings().getBpm(), juce::dontSendNotification);
}

// Disables the button that would leave the range of 1 to 16 bars, the same limits the timeline
// clamps to.
void HeaderComponent::followProgression()
{
    const int bars = processor.getDocument().settings().getLengthBars();
    barsDownButton.setEnabled (bars > 1);
    barsUpButton.setEnabled (bars < 16);
}

void HeaderComponent::showSettings()
{
    for (const auto& [box, setting] : { std::pair { &keyBox, SettingId::key }, { &scaleBox, SettingId::scale },
                                        { &moodBox, SettingId::mood }, { &phrasingBox, SettingId::phrasing } })
        ControlWiring::showSetting (processor, *box, setting);
}

// Combines the bar count and the record layout, so a change in either can be noticed by comparing
// two numbers.
std::uint64_t HeaderComponent::getLookSignature() const
{
    return lookSignatureOf ({ processor.getDocument().settings().getLengthBars(), recordLayoutActive });
}

//==============================================================================
juce::String HeaderComponent::getCpuMeterText() const
{
    // The load is a fraction: 0.1234 becomes "CPU 12.3%".
    return "CPU " + juce::String (processor.getCpuLoad() * 100.0, 1) + "%";
}

// Takes a new reading without asking for a repaint, for a caller that paints anyway.
void HeaderComponent::readCpuLoad()
{
    paintedCpuText = getCpuMeterText();
}

// Returns the area that needs painting, or an empty one if the text is the same. Comparing the
// rounded text skips changes too small to be seen.
juce::Rectangle<int> HeaderComponent::repaintCpuLoadIfChanged()
{
    auto cpuText = getCpuMeterText();
    if (cpuText == paintedCpuText)
        return {};
    paintedCpuText = std::move (cpuText);
    repaint (cpuMeterBounds);
    return cpuMeterBounds;
}

// The names are plain strings, so renaming a member doesn't change the name it is found by.
juce::Component* HeaderComponent::findControl (const juce::String& name)
{
    return findNamed (name, { { "playButton", &playButton }, { "recordButton", &recordButton }, { "loopButton", &loopButton },
                              { "syncButton", &syncButton }, { "keyBox", &keyBox }, { "scaleBox", &scaleBox }, { "moodBox", &moodBox },
                              { "phrasingBox", &phrasingBox }, { "barsDownButton", &barsDownButton }, { "barsUpButton", &barsUpButton },
                              { "bpmSlider", &bpmSlider }, { "settingsButton", &settingsButton },
                              { "audioOutputNotice", &audioOutputNotice } });
}

} // namespace Korvu
