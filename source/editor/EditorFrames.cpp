#include "editor/KorvuPanel.h"

#include "app/AudioOutputCheck.h"

// What one tick of the window's timer repaints. A still window repaints
// nothing but a changed CPU read-out; while something moves, only the areas
// the timeline says moved. The whole window is drawn again only when
// something it lays out or labels has changed.

namespace Korvu
{
std::uint64_t KorvuPanel::getPaintedStateSignature() const
{
    // Everything the frame draws, other than what moves, that can change
    // without the panel itself asking for a repaint (a host, the audio
    // thread, the update service).
    const std::int64_t values[] {
        processor.isPlaying(),
        timeline.isDragging(),
        processor.getLengthBars(),
        processor.getOctaveShift(),
        processor.getHistoryPositionOneBased(),
        processor.getHistoryCount(),
        (std::int64_t) processor.getEnergyArc(),
        processor.preferFlatsForCurrentKey(),
        processor.hasTake(),
        updateService.isUpdateAvailable(),
        updateOverlay.isVisible(),
        recordLayoutActive,
        (std::int64_t) processor.getSetting (SettingId::slotTriggers),  // the key caps
        (std::int64_t) processor.getSetting (SettingId::romanNumerals),
        (std::int64_t) processor.getKeyRoot(), (std::int64_t) processor.getScaleType(),  // the numerals' key
        // The rack writes each knob's value under it.
        juce::roundToInt (spiceKnob.getValue() * 100.0), juce::roundToInt (spreadKnob.getValue() * 100.0),
        juce::roundToInt (motionKnob.getValue() * 100.0), juce::roundToInt (feelKnob.getValue() * 100.0),
        juce::roundToInt (spaceKnob.getValue() * 100.0),
    };

    std::uint64_t signature = 14695981039346656037ull;
    for (const auto value : values)
        signature = (signature ^ (std::uint64_t) value) * 1099511628211ull;
    return signature;
}

juce::String KorvuPanel::getCpuMeterText() const
{
    return "CPU " + juce::String (processor.getCpuLoad() * 100.0, 1) + "%";
}

bool KorvuPanel::followAudioOutput()
{
    const auto problem = gStandaloneAudioOutputProblem != nullptr ? gStandaloneAudioOutputProblem() : juce::String();
    const bool silent = problem.isNotEmpty();
    if (silent)
        audioOutputNotice.setTooltip (problem + " Click to choose a device in the Audio / MIDI settings.");
    if (silent != audioOutputNotice.isVisible())
    {
        audioOutputNotice.setVisible (silent);
        repaint (cpuMeterBounds);
    }

    // The device went while playing: the playhead would stand still under a lit Play.
    if (silent && processor.isPlaying())
        processor.setPlaying (false);
    return ! silent;
}

void KorvuPanel::startOrStopPlaying (bool play)
{
    const bool starts = play && followAudioOutput();
    processor.setPlaying (starts);
    playButton.setToggleState (starts, juce::dontSendNotification);
}

void KorvuPanel::refreshFrame()
{
    tickRepaints.clear();

    // A host restoring its state changes the progression behind the window's back.
    if (processor.getContentRevision() != snapshotRevision && ! timeline.isEditingProgression())
    {
        syncControlsFromProcessor();
        refreshSnapshots();
    }

    timeline.autoScrollWhileDragging();
    syncKeyboardHeldChord();
    followAudioOutput();
    reclaimStrandedKeyboardFocus();

    // A menu, a box's list or a tooltip closed: what it covered is drawn again.
    const int popups = countShownPopups();
    const bool popupClosed = popups < shownPopupCount;
    shownPopupCount = popups;

    if (playButton.getToggleState() != processor.isPlaying())
        playButton.setToggleState (processor.isPlaying(), juce::dontSendNotification);
    if (syncButton.getToggleState() != processor.isHostSyncEnabled())
        syncButton.setToggleState (processor.isHostSyncEnabled(), juce::dontSendNotification);

    const int state = processor.getRecordingState();
    const bool recorderBusy = state != KorvuAudioProcessor::kRecordingIdle;
    if (recordButton.getToggleState() != recorderBusy)
        recordButton.setToggleState (recorderBusy, juce::dontSendNotification);
    if (recorderBusy)
    {
        juce::String text = "ARM";
        if (state == KorvuAudioProcessor::kRecordingActive)
        {
            const int seconds = (int) processor.getRecordedSeconds();
            text = juce::String::formatted ("%02d:%02d", seconds / 60, seconds % 60);
        }
        else if (state == KorvuAudioProcessor::kRecordingFull)
        {
            text = "FULL";
        }
        if (recordButton.getButtonText() != text)
        {
            recordButton.setButtonText (text);
            recordButton.setTooltip (state == KorvuAudioProcessor::kRecordingFull
                                         ? "The take is full (" + juce::String ((int) KorvuAudioProcessor::kMaxRecordedNotes)
                                               + " notes) and stopped recording. Click to keep it."
                                         : juce::String (kRecordTooltip));
        }
    }

    if (recorderBusy != recordLayoutActive)
    {
        recordLayoutActive = recorderBusy;
        resized();
    }

    if (clearTakeButton.isVisible() != processor.hasTake())
    {
        clearTakeButton.setVisible (processor.hasTake());
        dragAllHandle.repaint();
    }

    // Host automation moves the controls too.
    if (processor.getSettingsRevision() != settingsRevision)
        syncControlsFromProcessor();

    if (! bpmSlider.isMouseButtonDown() && std::abs (bpmSlider.getValue() - processor.getBpm()) > 0.5)
        bpmSlider.setValue (processor.getBpm(), juce::dontSendNotification);

    // Drags move under the pointer and are drawn whole; they are short.
    const auto signature = getPaintedStateSignature();
    if (timeline.isDragging() || signature != paintedStateSignature || popupClosed)
    {
        paintedStateSignature = signature;
        timeline.forgetRestingImage();  // the octave, the arc or the spelling may have changed
        if (! tickRepaints.containsRectangle (getLocalBounds()))  // new snapshots may have asked already
            repaintWholeWindow();
    }
    else
    {
        // The timeline repaints what moved on it; the tick notes where, in the panel's coordinates.
        for (const auto& area : timeline.repaintWhatMoved())
            tickRepaints.add (area + timeline.getPosition());
    }

    if (auto cpuText = getCpuMeterText(); cpuText != paintedCpuText)
    {
        paintedCpuText = std::move (cpuText);
        repaintArea (cpuMeterBounds.toFloat());
    }
}

void KorvuPanel::repaintWholeWindow()
{
    ++fullRepaintCount;
    timeline.showCurrentMotion();
    paintedCpuText = getCpuMeterText();
    tickRepaints.add (getLocalBounds());
    repaint();
}

void KorvuPanel::repaintArea (juce::Rectangle<float> area)
{
    const auto pixels = area.getSmallestIntegerContainer().getIntersection (getLocalBounds());
    if (pixels.isEmpty())
        return;
    tickRepaints.add (pixels);
    repaint (pixels);
}

} // namespace Korvu
