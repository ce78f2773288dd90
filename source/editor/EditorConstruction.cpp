#include "editor/KorvuPanel.h"

#include "app/AudioOutputCheck.h"
#include "app/WindowStyle.h"

namespace Korvu
{
namespace
{
    const juce::String recordTooltip ("Record Live MIDI Performance (starts on first key/chord played; drag out when done)");

    bool isStandalone (const juce::AudioProcessor& processor)
    {
        return processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    }
} // namespace

const char* const KorvuPanel::kRecordTooltip = "Record Live MIDI Performance (starts on first key/chord played; drag out when done)";

KorvuPanel::KorvuPanel (KorvuAudioProcessor& p, oskel::UpdateService& updates)
    : processor (p),
      updateService (updates),
      dragAllHandle (p, StemType::All, "DRAG MIDI", theme::accentAmber, false),
      dragChordsHandle (p, StemType::Chords, "CHORDS", theme::stemChords, true),
      dragBassHandle (p, StemType::Bass, "BASS", theme::stemBass, true),
      dragToplineHandle (p, StemType::Topline, "TOP", theme::stemTopline, true),
      updateOverlay (updates, isStandalone (p)),
      timeline (p)
{
    // Popup menus open inside this window, also in a host.
    lookAndFeel.setMenuParent (this);
    setLookAndFeel (&lookAndFeel);
    setWantsKeyboardFocus (true);
    setSize (kWidth, kHeight);

    setUpControls();

    refreshSnapshots();
    resized();
    startTimerHz (30);
    // Not showing yet, so this takes effect only in a window that already shows;
    // otherwise parentHierarchyChanged and globalFocusChanged hand the keys over.
    grabKeyboardFocus();
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

KorvuPanel::~KorvuPanel()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    if (keyWindow != nullptr)
        keyWindow->removeKeyListener (&windowKeys);
    stopTimer();
    // No chord played by mouse or keyboard may keep sounding once the window is gone.
    processor.noteOffChordSlot (false);
    lookAndFeel.setMenuParent (nullptr);
    setLookAndFeel (nullptr);
    // The standalone window outlives its editor by a moment; it must not keep our look.
    if (styledWindow != nullptr && &styledWindow->getLookAndFeel() == &lookAndFeel)
        styledWindow->setLookAndFeel (nullptr);
}

//==============================================================================
void KorvuPanel::takeFocus()
{
    // The update card takes the keys while it is up.
    if (updateOverlay.isVisible())
        updateOverlay.grabKeyboardFocus();
    else
        grabKeyboardFocus();
}

void KorvuPanel::globalFocusChanged (juce::Component* focusedComponent)
{
    // When a window is shown or comes back, the window system gives the focus
    // to the window itself (a standalone window wants it) or to the host's
    // frame around the editor; from there it must reach the editor, or Space
    // and the chord keys do nothing until the user clicks.
    if (focusedComponent != nullptr && focusedComponent->isParentOf (this) && isShowing())
        takeFocus();
}

void KorvuPanel::reclaimStrandedKeyboardFocus()
{
    // When two windows of this process hand the focus over faster than the
    // window system reports it (a dialog closing on a busy machine), the window
    // gets the focus back but JUCE never hears of it: no component has the keys
    // and Space does nothing until a click. A few times a second, the panel
    // takes them back. Asking the window system costs a round trip, so only
    // then, and only when nothing has the focus.
    if (--ticksUntilFocusCheck > 0)
        return;
    ticksUntilFocusCheck = 8;

    if (juce::Component::getCurrentlyFocusedComponent() != nullptr || ! isShowing() || isCurrentlyBlockedByAnotherModalComponent())
        return;
    if (auto* peer = getPeer(); peer != nullptr && peer->isFocused())
        takeFocus();
}

void KorvuPanel::focusGained (FocusChangeType)
{
    // The focus comes back when a dialog or another window that covered this
    // one has gone; what it covered is drawn again even where the window
    // system does not ask for it.
    repaintWholeWindow();
}

int KorvuPanel::countShownPopups() const
{
    // Menus and box lists open inside the editor as children of its own.
    int count = 0;
    for (auto* child : getChildren())
        if (child->isVisible() && (child->getName() == "menu" || child == &tooltipWindow))
            ++count;
    return count;
}

void KorvuPanel::regenerate()
{
    processor.generateNewPhrase (0);
    refreshSnapshots();
}

void KorvuPanel::addTextButton (juce::Button& button, const juce::String& componentId, const juce::String& tooltip)
{
    if (componentId.isNotEmpty())
        button.setComponentID (componentId);
    if (tooltip.isNotEmpty())
        button.setTooltip (tooltip);
    button.setWantsKeyboardFocus (false);
    button.setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (button);
}

void KorvuPanel::addComboBox (juce::ComboBox& box, SettingId setting, std::function<void (int)> onChoose)
{
    const auto& row = Settings::info (setting);
    const auto labels = Settings::itemLabels (row);
    for (int i = 0; i < (int) labels.size(); ++i)
        box.addItem (labels[(size_t) i], i + 1);
    box.setSelectedId ((int) processor.getSetting (setting) - (int) row.minimum + 1, juce::dontSendNotification);
    box.setWantsKeyboardFocus (false);
    box.setMouseClickGrabsKeyboardFocus (false);
    box.onChange = [this, &box, setting, onChoose, minimum = (int) row.minimum]
    {
        processor.beginSettingGesture (setting);
        onChoose (box.getSelectedId() - 1 + minimum);
        processor.endSettingGesture (setting);
        takeFocus();
    };
    addAndMakeVisible (box);
}

void KorvuPanel::addKnob (juce::Slider& knob, const juce::String& componentId, SettingId setting)
{
    const auto& row = Settings::info (setting);
    knob.setComponentID (componentId);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setRange (row.minimum, row.maximum, 0.01);
    knob.setValue (processor.getSetting (setting), juce::dontSendNotification);
    knob.setWantsKeyboardFocus (false);
    knob.setMouseClickGrabsKeyboardFocus (false);
    knob.onDragStart = [this, setting] { processor.beginSettingGesture (setting); };
    knob.onDragEnd = [this, setting]
    {
        processor.endSettingGesture (setting);
        takeFocus();
    };
    addAndMakeVisible (knob);
}

void KorvuPanel::setUpControls()
{
    auto& p = processor;

    playButton.setClickingTogglesState (true);
    playButton.setToggleState (p.isPlaying(), juce::dontSendNotification);
    playButton.onClick = [this]
    {
        startOrStopPlaying (playButton.getToggleState());
        takeFocus();
        repaintWholeWindow();
    };
    addTextButton (playButton, "play_dish_btn", "Play / Stop Phrase (Space)");

    recordButton.setToggleState (p.getRecordingState() != KorvuAudioProcessor::kRecordingIdle, juce::dontSendNotification);
    recordButton.onClick = [this]
    {
        processor.toggleMidiRecording();
        updateRecordButton();
        clearTakeButton.setVisible (processor.hasTake());
        resized();
        takeFocus();
        repaintWholeWindow();
    };
    addTextButton (recordButton, "rec_dish_btn", kRecordTooltip);

    loopButton.setClickingTogglesState (true);
    loopButton.setToggleState (p.isLooping(), juce::dontSendNotification);
    loopButton.onClick = [this]
    {
        processor.setLooping (loopButton.getToggleState());
        takeFocus();
    };
    addTextButton (loopButton, {}, "Toggle Loop Playback");

    syncButton.setClickingTogglesState (true);
    syncButton.setToggleState (p.isHostSyncEnabled(), juce::dontSendNotification);
    syncButton.setTooltip ("Host Sync: follow DAW playhead & tempo (turn OFF to jam freely while DAW plays/records)");
    syncButton.setWantsKeyboardFocus (false);
    syncButton.setMouseClickGrabsKeyboardFocus (false);
    syncButton.onClick = [this]
    {
        processor.setHostSyncEnabled (syncButton.getToggleState());
        takeFocus();
    };
    addChildComponent (syncButton);
    syncButton.setVisible (! isStandalone (p));

    addComboBox (keyBox, SettingId::key, [this] (int v) { processor.setKeyRoot (static_cast<KeyRoot> (v)); regenerate(); });
    addComboBox (scaleBox, SettingId::scale, [this] (int v) { processor.setScaleType (static_cast<ScaleType> (v)); regenerate(); });
    addComboBox (moodBox, SettingId::mood, [this] (int v) { processor.setMoodType (static_cast<MoodType> (v)); regenerate(); });
    addComboBox (phrasingBox, SettingId::phrasing, [this] (int v) { processor.setPhrasingMode (static_cast<PhrasingMode> (v)); regenerate(); });

    barsDownButton.onClick = [this]
    {
        const int bars = processor.getLengthBars();
        if (bars > (int) Settings::info (SettingId::lengthBars).minimum)
        {
            processor.setLengthBars (bars - 1);
            refreshSnapshots();
        }
        takeFocus();
    };
    addTextButton (barsDownButton, {}, {});
    barsUpButton.onClick = [this]
    {
        const int bars = processor.getLengthBars();
        if (bars < (int) Settings::info (SettingId::lengthBars).maximum)
        {
            processor.setLengthBars (bars + 1);
            refreshSnapshots();
        }
        takeFocus();
    };
    addTextButton (barsUpButton, {}, {});

    // One control as tall as the boxes beside it: a number to drag sideways
    // (or click to type), its fill showing where the tempo sits in the range.
    // A child first, so that its number box comes from the panel's look.
    addAndMakeVisible (bpmSlider);
    bpmSlider.setSliderStyle (juce::Slider::LinearBar);
    bpmSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 0, 0);
    bpmSlider.setTextValueSuffix (" BPM");
    bpmSlider.setTextBoxIsEditable (true);
    bpmSlider.setSliderSnapsToMousePosition (false);
    bpmSlider.setMouseDragSensitivity (400);
    bpmSlider.setTooltip ("Tempo: drag sideways, or click to type a value");
    bpmSlider.setRange (Settings::info (SettingId::bpm).minimum, Settings::info (SettingId::bpm).maximum, 1.0);
    bpmSlider.setSkewFactorFromMidPoint (120.0);
    bpmSlider.setValue (p.getBpm(), juce::dontSendNotification);
    bpmSlider.setWantsKeyboardFocus (false);
    bpmSlider.setMouseClickGrabsKeyboardFocus (false);
    bpmSlider.onValueChange = [this] { processor.setBpm (bpmSlider.getValue()); };

    settingsButton.onClick = [this]
    {
        showSettingsMenu();
        takeFocus();
    };
    addTextButton (settingsButton, "settings_btn", "Settings, MIDI Export & Dev Tools");

    const auto refreshAfter = [this] (auto&& change)
    {
        return [this, change] (int v)
        {
            change (v);
            refreshSnapshots();
        };
    };

    addComboBox (playStyleBox, SettingId::playStyle, refreshAfter ([this] (int v) { processor.setPlayStyle (static_cast<PlayStyle> (v)); }));
    addComboBox (arpPatternBox, SettingId::arpPattern, refreshAfter ([this] (int v) { processor.setArpPattern (static_cast<ArpPattern> (v)); }));

    rerollPatternButton.onClick = [this]
    {
        processor.rerollPerformancePattern();
        refreshSnapshots();
        takeFocus();
    };
    addTextButton (rerollPatternButton, "reroll_pattern_btn", "Re-roll broken roll / arpeggio / strum pattern (keeps chords unchanged)");

    addComboBox (bassStyleBox, SettingId::bassStyle, refreshAfter ([this] (int v) { processor.setBassStyle (static_cast<BassStyle> (v)); }));
    addComboBox (toplineModeBox, SettingId::toplineMode, refreshAfter ([this] (int v) { processor.setToplineMode (static_cast<ToplineMode> (v)); }));
    addComboBox (energyArcBox, SettingId::energyArc, refreshAfter ([this] (int v) { processor.setEnergyArc (static_cast<EnergyArc> (v)); }));

    octaveDownButton.onClick = [this]
    {
        processor.setOctaveShift (processor.getOctaveShift() - 1);
        refreshSnapshots();
        takeFocus();
    };
    addTextButton (octaveDownButton, {}, "Shift all chords down 1 octave (-2 to +2)");
    octaveUpButton.onClick = [this]
    {
        processor.setOctaveShift (processor.getOctaveShift() + 1);
        refreshSnapshots();
        takeFocus();
    };
    addTextButton (octaveUpButton, {}, "Shift all chords up 1 octave (-2 to +2)");

    historyBackButton.onClick = [this]
    {
        processor.stepHistoryBack();
        refreshSnapshots();
        takeFocus();
    };
    addTextButton (historyBackButton, {}, "Previous Progression Snapshot");
    historyForwardButton.onClick = [this]
    {
        processor.stepHistoryForward();
        refreshSnapshots();
        takeFocus();
    };
    addTextButton (historyForwardButton, {}, "Next Progression Snapshot");

    generateButton.onClick = [this]
    {
        regenerate();
        takeFocus();
    };
    addTextButton (generateButton, "generate_btn", {});
    mutateButton.onClick = [this]
    {
        processor.mutateCurrentPhrase();
        refreshSnapshots();
        takeFocus();
    };
    addTextButton (mutateButton, "mutate_btn", {});

    addKnob (spiceKnob, "spice_knob", SettingId::spice);
    spiceKnob.onDragStart = [this] { lastSpiceCommitValue = (float) spiceKnob.getValue(); };  // not a host parameter
    spiceKnob.onValueChange = [this]
    {
        // While dragging only the setting moves; the phrase is regenerated on release.
        processor.setSpice ((float) spiceKnob.getValue());
        repaintWholeWindow();
    };
    spiceKnob.onDragEnd = [this]
    {
        const auto value = (float) spiceKnob.getValue();
        if (std::abs (value - lastSpiceCommitValue) >= 0.005f)
        {
            lastSpiceCommitValue = value;
            regenerate();
        }
        takeFocus();
    };
    lastSpiceCommitValue = p.getSpice();

    addKnob (spreadKnob, "spread_knob", SettingId::spread);
    spreadKnob.onValueChange = [this]
    {
        processor.setSpread ((float) spreadKnob.getValue());
        refreshSnapshots();
    };
    addKnob (motionKnob, "motion_knob", SettingId::motion);
    motionKnob.onValueChange = [this]
    {
        processor.setMotion ((float) motionKnob.getValue());
        refreshSnapshots();
    };
    addKnob (feelKnob, "feel_knob", SettingId::feel);
    feelKnob.onValueChange = [this]
    {
        processor.setFeel ((float) feelKnob.getValue());
        refreshSnapshots();
    };

    addComboBox (instrumentBox, SettingId::preset, [this] (int v)
                 {
                     processor.setInstrumentPreset (static_cast<InstrumentPreset> (v));
                     repaintWholeWindow();
                 });

    addKnob (spaceKnob, "space_knob", SettingId::space);
    spaceKnob.onValueChange = [this]
    {
        processor.setSpace ((float) spaceKnob.getValue());
        repaintWholeWindow();
    };

    for (auto* handle : { &dragAllHandle, &dragChordsHandle, &dragBassHandle, &dragToplineHandle })
        addAndMakeVisible (*handle);

    exportButton.onClick = [this] { exportMidiWithDialog(); };
    addTextButton (exportButton, "export_btn", {});

    clearTakeButton.setComponentID ("clear_rec_btn");
    clearTakeButton.setTooltip ("Clear recorded MIDI take and switch back to dragging the timeline progression");
    clearTakeButton.setWantsKeyboardFocus (false);
    clearTakeButton.setMouseClickGrabsKeyboardFocus (false);
    clearTakeButton.onClick = [this]
    {
        processor.clearRecordedTake();
        clearTakeButton.setVisible (false);
        dragAllHandle.repaint();
        repaintWholeWindow();
        takeFocus();
    };
    addChildComponent (clearTakeButton);
    clearTakeButton.setVisible (p.hasTake());

    audioOutputNotice.onClick = [this] { openAudioSettings(); };
    addChildComponent (audioOutputNotice);
    followAudioOutput();

    // A control is drawn again only when it changes itself; a repaint of the
    // panel around it (the playhead passing, say) just copies its image.
    for (auto* child : getChildren())
        if (child != &tooltipWindow)
            child->setBufferedToImage (true);

    // The timeline changes every frame while something plays: no image of it.
    timeline.onPressed = [this] { grabKeyboardFocus(); };
    timeline.onProgressionEdited = [this] { refreshSnapshots(); };
    timeline.onChordMenuRequested = [this] (int slot, juce::Point<int> screenPosition) { showChordEditMenu (slot, screenPosition); };
    timeline.canPlay = [this] { return followAudioOutput(); };
    addAndMakeVisible (timeline);

    // Last, so it lies over every other control when shown.
    addChildComponent (updateOverlay);
}

//==============================================================================
void KorvuPanel::updateRecordButton()
{
    const int state = processor.getRecordingState();
    recordButton.setToggleState (state != KorvuAudioProcessor::kRecordingIdle, juce::dontSendNotification);
    recordButton.setButtonText (state == KorvuAudioProcessor::kRecordingArmed ? "ARM" : "00:00");
    recordLayoutActive = state != KorvuAudioProcessor::kRecordingIdle;
}

void KorvuPanel::refreshSnapshots()
{
    snapshotRevision = processor.getContentRevision();
    timeline.showProgression();

    const int bars = processor.getLengthBars();
    const int shift = processor.getOctaveShift();
    barsDownButton.setEnabled (bars > 1);
    barsUpButton.setEnabled (bars < 16);
    octaveDownButton.setEnabled (shift >= -1);
    octaveUpButton.setEnabled (shift < 2);
    historyBackButton.setEnabled (processor.canStepHistoryBack());
    historyForwardButton.setEnabled (processor.canStepHistoryForward());

    repaintWholeWindow();
}

void KorvuPanel::resized()
{
    backdrop = {};
    const auto centred = [] (juce::Rectangle<int> slice, int w, int h) { return slice.withSizeKeepingCentre (w, h); };

    auto bounds = getLocalBounds();
    headerBounds = bounds.removeFromTop (54);

    auto row = headerBounds.reduced (18, 0);
    row.removeFromLeft (112);  // the wordmark
    playButton.setBounds (centred (row.removeFromLeft (30), 30, 30));
    row.removeFromLeft (6);
    if (recordLayoutActive)
        recordButton.setBounds (centred (row.removeFromLeft (64), 64, 26));
    else
        recordButton.setBounds (centred (row.removeFromLeft (30), 30, 30));
    row.removeFromLeft (7);
    loopButton.setBounds (centred (row.removeFromLeft (48), 48, 26));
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
        barsValueBounds = group.removeFromLeft (62);
    }

    settingsButton.setBounds (centred (row.removeFromRight (30), 30, 30));
    row.removeFromRight (8);
    cpuMeterBounds = centred (row.removeFromRight (58), 58, 22);
    audioOutputNotice.setBounds (cpuMeterBounds);
    row.removeFromRight (8);
    bpmSlider.setBounds (centred (row.removeFromRight (128), 128, 26));

    auto body = bounds.reduced (18, 10);

    performanceStripBounds = body.removeFromTop (38);
    {
        auto strip = performanceStripBounds.reduced (10, 5);
        strip.removeFromLeft (38);
        playStyleBox.setBounds (strip.removeFromLeft (116));
        strip.removeFromLeft (8);
        strip.removeFromLeft (52);
        arpPatternBox.setBounds (strip.removeFromLeft (116));
        strip.removeFromLeft (5);
        rerollPatternButton.setBounds (centred (strip.removeFromLeft (28), 28, 28));
        strip.removeFromLeft (10);
        strip.removeFromLeft (34);
        bassStyleBox.setBounds (strip.removeFromLeft (98));
        strip.removeFromLeft (10);
        strip.removeFromLeft (50);
        toplineModeBox.setBounds (strip.removeFromLeft (90));
        strip.removeFromLeft (10);
        strip.removeFromLeft (28);
        energyArcBox.setBounds (strip.removeFromLeft (96));
        strip.removeFromLeft (10);
        strip.removeFromLeft (28);
        octaveGroupBounds = strip.removeFromLeft (84);
        {
            auto group = octaveGroupBounds;
            octaveDownButton.setBounds (group.removeFromLeft (25));
            octaveUpButton.setBounds (group.removeFromRight (25));
            octaveValueBounds = group;
        }
        historyForwardButton.setBounds (strip.removeFromRight (26));
        historyLabelBounds = strip.removeFromRight (46);
        historyBackButton.setBounds (strip.removeFromRight (26));
    }

    bottomPanelBounds = body.removeFromBottom (152);
    {
        auto rack = bottomPanelBounds.reduced (6);
        harmonyModuleBounds = rack.removeFromLeft (176);
        rack.removeFromLeft (8);
        voicingModuleBounds = rack.removeFromLeft (376);
        rack.removeFromLeft (8);
        instrumentModuleBounds = rack.removeFromLeft (276);
        rack.removeFromLeft (8);
        exportModuleBounds = rack;
    }

    timeline.setBounds (body.withTrimmedTop (10));

    {
        auto area = harmonyModuleBounds.reduced (12, 0).withTrimmedTop (32).withTrimmedBottom (10);
        generateButton.setBounds (area.removeFromTop (42));
        area.removeFromTop (8);
        mutateButton.setBounds (area.removeFromTop (38));
    }

    // A knob of 66 px, centred in its column, its top at the area's top (or centred when the area is lower).
    const auto placeKnob = [] (juce::Slider& knob, juce::Rectangle<int> column)
    {
        const int top = column.getHeight() < 66 ? column.getCentreY() - 33 : column.getY();
        knob.setBounds (column.getCentreX() - 33, top, 66, 66);
    };

    {
        auto area = voicingModuleBounds.reduced (10, 6).withTrimmedTop (22);
        const int column = (voicingModuleBounds.getWidth() - 20) / 4;
        placeKnob (spiceKnob, area.removeFromLeft (column));
        placeKnob (spreadKnob, area.removeFromLeft (column));
        placeKnob (motionKnob, area.removeFromLeft (column));
        placeKnob (feelKnob, area);
    }

    {
        auto area = instrumentModuleBounds.reduced (12, 6).withTrimmedTop (22);
        placeKnob (spaceKnob, area.removeFromRight (84));
        area.removeFromRight (8);
        area.removeFromTop (20);  // "ENGINE PRESET"
        instrumentBox.setBounds (area.removeFromTop (32));
    }

    {
        const auto module = exportModuleBounds;
        clearTakeButton.setBounds (module.getRight() - 56, module.getY() + 8, 46, 17);
        auto area = module.reduced (12, 0).withTrimmedTop (32);
        auto top = area.removeFromTop (40);
        exportButton.setBounds (top.removeFromRight (78).reduced (1));
        top.removeFromRight (6);
        dragAllHandle.setBounds (top.reduced (1));
        area.removeFromTop (10);
        auto stems = area.removeFromTop (34);
        const int chipWidth = (area.getWidth() - 8) / 3;
        dragChordsHandle.setBounds (stems.removeFromLeft (chipWidth));
        stems.removeFromLeft (4);
        dragBassHandle.setBounds (stems.removeFromLeft (chipWidth));
        stems.removeFromLeft (4);
        dragToplineHandle.setBounds (stems);
    }

    updateOverlay.setBounds (getLocalBounds());
}

//==============================================================================
void KorvuPanel::timerCallback()
{
    refreshFrame();
}

void KorvuPanel::syncControlsFromProcessor()
{
    settingsRevision = processor.getSettingsRevision();
    const std::pair<juce::ComboBox*, SettingId> boxes[] {
        { &keyBox, SettingId::key }, { &scaleBox, SettingId::scale }, { &moodBox, SettingId::mood },
        { &phrasingBox, SettingId::phrasing }, { &playStyleBox, SettingId::playStyle }, { &arpPatternBox, SettingId::arpPattern },
        { &bassStyleBox, SettingId::bassStyle }, { &toplineModeBox, SettingId::toplineMode }, { &energyArcBox, SettingId::energyArc },
        { &instrumentBox, SettingId::preset },
    };
    for (const auto& [box, setting] : boxes)
        box->setSelectedId ((int) processor.getSetting (setting) - (int) Settings::info (setting).minimum + 1, juce::dontSendNotification);

    const std::pair<juce::Slider*, SettingId> knobs[] {
        { &spiceKnob, SettingId::spice }, { &spreadKnob, SettingId::spread }, { &motionKnob, SettingId::motion },
        { &feelKnob, SettingId::feel }, { &spaceKnob, SettingId::space },
    };
    for (const auto& [knob, setting] : knobs)
        if (! knob->isMouseButtonDown())  // the user's hand wins over a stale read
            knob->setValue (processor.getSetting (setting), juce::dontSendNotification);
}

void KorvuPanel::parentHierarchyChanged()
{
    listenToWindowKeys();

    // Put in a window, or the window was shown (also when a host opens it again).
    if (isShowing())
    {
        takeFocus();
        repaintWholeWindow();
    }

    if (! isStandalone (processor) || standaloneWindowStyled)
        return;

    auto* window = dynamic_cast<juce::DocumentWindow*> (getTopLevelComponent());
    if (window == nullptr)
        return;  // not in its window yet: the next call tries again

    standaloneWindowStyled = true;
    styledWindow = window;
    window->setLookAndFeel (&lookAndFeel);
    window->setBackgroundColour (theme::bgMain);

    // The settings menu reaches the window's own options, so its button can go.
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == "Options")
        {
            optionsButtonRef = button;
            button->setVisible (false);
            break;
        }

    juce::Component::SafePointer<juce::DocumentWindow> safeWindow (window);
    // The plug-in editor around this panel, sized for the chosen window scale.
    juce::Component::SafePointer<juce::Component> safeEditor (getParentComponent() != nullptr ? getParentComponent() : this);
    juce::MessageManager::callAsync ([safeWindow, safeEditor]
    {
        if (safeWindow == nullptr || safeEditor == nullptr)
            return;

        const auto topLeft = safeWindow->getPosition();
        const auto size = safeEditor->getBounds();
        safeWindow->setUsingNativeTitleBar (true);
        safeWindow->setBackgroundColour (theme::bgMain);
        if (auto* resizable = dynamic_cast<juce::ResizableWindow*> (safeWindow.getComponent()))
            resizable->setContentComponentSize (size.getWidth(), size.getHeight());
        if (topLeft.x < 1 || topLeft.y < 1)
            safeWindow->centreWithSize (safeWindow->getWidth(), safeWindow->getHeight());
        else
            safeWindow->setTopLeftPosition (topLeft);

        if (auto* peer = safeWindow->getPeer())
            applyMacDarkWindowStyle (peer->getNativeHandle());
    });
}

juce::Component* KorvuPanel::findControl (const juce::String& name)
{
    const std::pair<const char*, juce::Component*> controls[] {
        { "playButton", &playButton }, { "recordButton", &recordButton }, { "loopButton", &loopButton },
        { "syncButton", &syncButton }, { "keyBox", &keyBox }, { "scaleBox", &scaleBox }, { "moodBox", &moodBox },
        { "phrasingBox", &phrasingBox }, { "barsDownButton", &barsDownButton }, { "barsUpButton", &barsUpButton },
        { "bpmSlider", &bpmSlider }, { "settingsButton", &settingsButton }, { "playStyleBox", &playStyleBox },
        { "arpPatternBox", &arpPatternBox }, { "rerollPatternButton", &rerollPatternButton },
        { "bassStyleBox", &bassStyleBox }, { "toplineModeBox", &toplineModeBox }, { "energyArcBox", &energyArcBox },
        { "octaveDownButton", &octaveDownButton }, { "octaveUpButton", &octaveUpButton },
        { "historyBackButton", &historyBackButton }, { "historyForwardButton", &historyForwardButton },
        { "generateButton", &generateButton }, { "mutateButton", &mutateButton }, { "spiceKnob", &spiceKnob },
        { "spreadKnob", &spreadKnob }, { "motionKnob", &motionKnob }, { "feelKnob", &feelKnob },
        { "instrumentBox", &instrumentBox }, { "spaceKnob", &spaceKnob }, { "dragAllHandle", &dragAllHandle },
        { "dragChordsHandle", &dragChordsHandle }, { "dragBassHandle", &dragBassHandle },
        { "dragToplineHandle", &dragToplineHandle }, { "exportButton", &exportButton },
        { "clearTakeButton", &clearTakeButton }, { "updateOverlay", &updateOverlay }, { "zoomSlider", &timeline.getZoomSlider() },
        { "audioOutputNotice", &audioOutputNotice },
    };
    for (const auto& [controlName, component] : controls)
        if (name == controlName)
            return component;
    return nullptr;
}

} // namespace Korvu
