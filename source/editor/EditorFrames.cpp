#include "editor/KorvuPanel.h"

#include "app/AudioOutputCheck.h"

// What one tick of the window's timer repaints. A still window repaints
// nothing but a changed CPU read-out; while something moves, only the areas
// where it was and where it is now: the playhead strip, the notes that lit
// up or went out, and the cards whose highlight changed. The whole window is
// drawn again only when something it lays out or labels has changed.

namespace Korvu
{
namespace
{
    constexpr float kPlayheadHalfWidth = 4.5f;  // the glow, the marker and a pixel of rounding either side
} // namespace

std::uint64_t KorvuPanel::getPaintedStateSignature() const
{
    // Everything the frame draws, other than what moves, that can change
    // without the panel itself asking for a repaint (a host, the audio
    // thread, the update service).
    const std::int64_t values[] {
        processor.getPlayer().isPlaying(),
        isDraggingCard || resizeSlot >= 0 || isDraggingScrollbar,
        processor.getDocument().settings().getLengthBars(),
        processor.getDocument().settings().getOctaveShift(),
        processor.getDocument().getHistoryPosition().oneBased,
        processor.getDocument().getHistoryPosition().count,
        (std::int64_t) processor.getDocument().settings().getEnergyArc(),
        processor.getDocument().preferFlatsForCurrentKey(),
        processor.getPlayer().getRecorder().hasTake(),
        updateService.isUpdateAvailable(),
        updateOverlay.isVisible(),
        recordLayoutActive,
        (std::int64_t) processor.getDocument().settings().get (SettingId::slotTriggers),  // the key caps
        (std::int64_t) processor.getDocument().settings().get (SettingId::romanNumerals),
        (std::int64_t) processor.getDocument().settings().getKeyRoot(), (std::int64_t) processor.getDocument().settings().getScaleType(),  // the numerals' key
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
    if (silent && processor.getPlayer().isPlaying())
        processor.getPlayer().setPlaying (false);
    return ! silent;
}

void KorvuPanel::startOrStopPlaying (bool play)
{
    const bool starts = play && followAudioOutput();
    processor.getPlayer().setPlaying (starts);
    playButton.setToggleState (starts, juce::dontSendNotification);
}

void KorvuPanel::refreshFrame()
{
    tickRepaints.clear();

    // A host restoring its state changes the progression behind the window's back.
    if (processor.getDocument().getContentRevision() != snapshotRevision && ! isDraggingCard && resizeSlot < 0)
    {
        syncControlsFromProcessor();
        refreshSnapshots();
    }

    autoScrollWhileDragging();
    syncKeyboardHeldChord();
    followAudioOutput();
    reclaimStrandedKeyboardFocus();

    // A menu, a box's list or a tooltip closed: what it covered is drawn again.
    const int popups = countShownPopups();
    const bool popupClosed = popups < shownPopupCount;
    shownPopupCount = popups;

    if (playButton.getToggleState() != processor.getPlayer().isPlaying())
        playButton.setToggleState (processor.getPlayer().isPlaying(), juce::dontSendNotification);
    if (syncButton.getToggleState() != processor.getDocument().settings().isHostSyncEnabled())
        syncButton.setToggleState (processor.getDocument().settings().isHostSyncEnabled(), juce::dontSendNotification);

    const int state = processor.getPlayer().getRecorder().getState();
    const bool recorderBusy = state != LiveRecorder::kIdle;
    if (recordButton.getToggleState() != recorderBusy)
        recordButton.setToggleState (recorderBusy, juce::dontSendNotification);
    if (recorderBusy)
    {
        juce::String text = "ARM";
        if (state == LiveRecorder::kActive)
        {
            const int seconds = (int) processor.getPlayer().getRecorder().getRecordedSeconds();
            text = juce::String::formatted ("%02d:%02d", seconds / 60, seconds % 60);
        }
        else if (state == LiveRecorder::kFull)
        {
            text = "FULL";
        }
        if (recordButton.getButtonText() != text)
        {
            recordButton.setButtonText (text);
            recordButton.setTooltip (state == LiveRecorder::kFull
                                         ? "The take is full (" + juce::String ((int) LiveRecorder::kMaxNotes)
                                               + " notes) and stopped recording. Click to keep it."
                                         : juce::String (kRecordTooltip));
        }
    }

    if (recorderBusy != recordLayoutActive)
    {
        recordLayoutActive = recorderBusy;
        resized();
    }

    if (clearTakeButton.isVisible() != processor.getPlayer().getRecorder().hasTake())
    {
        clearTakeButton.setVisible (processor.getPlayer().getRecorder().hasTake());
        dragAllHandle.repaint();
    }

    // Host automation moves the controls too.
    if (processor.getDocument().settings().getRevision() != settingsRevision)
        syncControlsFromProcessor();

    if (! bpmSlider.isMouseButtonDown() && std::abs (bpmSlider.getValue() - processor.getDocument().settings().getBpm()) > 0.5)
        bpmSlider.setValue (processor.getDocument().settings().getBpm(), juce::dontSendNotification);

    // Drags move under the pointer and are drawn whole; they are short.
    const bool dragging = isDraggingCard || resizeSlot >= 0 || isDraggingScrollbar;
    const auto signature = getPaintedStateSignature();
    if (dragging || signature != paintedStateSignature || popupClosed)
    {
        paintedStateSignature = signature;
        timelineLayer = {};  // the octave, the arc or the spelling may have changed
        if (! tickRepaints.containsRectangle (getLocalBounds()))  // new snapshots may have asked already
            repaintWholeWindow();
    }
    else
    {
        repaintWhatMoved (readMovingState());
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
    showMovingState (readMovingState());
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

KorvuPanel::MovingState KorvuPanel::readMovingState() const
{
    MovingState state;
    state.playing = processor.getPlayer().isPlaying();
    state.playheadBeat = processor.getPlayer().getDisplayBeat();
    state.heldBeat = processor.getPlayer().getHeldSlotBeat();
    state.highlightedSlot = state.playing ? processor.getPlayer().getHighlightedSlot() : -1;
    state.pendingSlot = processor.getPlayer().getPendingSlot();
    state.heldSlot = processor.getPlayer().getHeldSlot();
    return state;
}

bool KorvuPanel::isLit (const PerformedNote& note, const MovingState& state)
{
    const auto covers = [&note] (double beat) { return beat >= note.startBeat && beat < note.startBeat + note.lengthBeats; };
    return (state.playing && covers (state.playheadBeat)) || (state.heldBeat >= 0.0 && covers (state.heldBeat));
}

void KorvuPanel::showMovingState (const MovingState& state)
{
    shown = state;
    litNotes.resize (performedSnapshot.size());
    for (size_t i = 0; i < performedSnapshot.size(); ++i)
        litNotes[i] = isLit (performedSnapshot[i], state);
}

void KorvuPanel::repaintWhatMoved (const MovingState& now)
{
    const auto before = shown;
    const std::vector<bool> litBefore = litNotes;
    showMovingState (now);

    if (before.playing && (! now.playing || before.playheadBeat != now.playheadBeat))
        repaintArea (playheadArea (before.playheadBeat));
    if (now.playing && (! before.playing || before.playheadBeat != now.playheadBeat))
        repaintArea (playheadArea (now.playheadBeat));

    const std::pair<int, int> cardRoles[] { { before.highlightedSlot, now.highlightedSlot },
                                            { before.pendingSlot, now.pendingSlot },
                                            { before.heldSlot, now.heldSlot } };
    for (const auto& [was, is] : cardRoles)
        if (was != is)
        {
            repaintArea (cardArea (was));
            repaintArea (cardArea (is));
        }
    repaintArea (cardArea (now.pendingSlot));  // a queued card pulses

    for (size_t i = 0; i < litNotes.size(); ++i)
        if (i >= litBefore.size() || litBefore[i] != litNotes[i])
            repaintArea (litNoteArea (i));
}

juce::Rectangle<float> KorvuPanel::playheadArea (double beat) const
{
    const auto t = timelineBounds.toFloat();
    const double totalBeats = juce::jlimit (1, 16, processor.getDocument().settings().getLengthBars()) * 4.0;
    const float x = t.getX() - scrollX + (float) juce::jlimit (0.0, 1.0, beat / totalBeats) * getVirtualTimelineWidth();
    return juce::Rectangle<float> (x - kPlayheadHalfWidth, t.getY(), 2.0f * kPlayheadHalfWidth, t.getHeight()).getIntersection (t);
}

juce::Rectangle<float> KorvuPanel::cardArea (int slot) const
{
    if (slot < 0 || (size_t) slot >= cardLayouts.size())
        return {};
    // The card's drop shadow reaches 10 px past it, 14 px below (see theme::drawHardwareCard).
    return cardLayouts[(size_t) slot].cardBounds.expanded (10.0f).withTrimmedBottom (-4.0f).getIntersection (timelineBounds.toFloat());
}

juce::Rectangle<float> KorvuPanel::litNoteArea (size_t noteIndex) const
{
    const auto& note = performedSnapshot[noteIndex];
    if (note.slotIndex < 0 || (size_t) note.slotIndex >= cardLayouts.size() || (size_t) note.slotIndex >= eventsSnapshot.size())
        return {};
    const auto& event = eventsSnapshot[(size_t) note.slotIndex];
    const auto bar = getNoteBar (event, getNoteWell (cardLayouts[(size_t) note.slotIndex].cardBounds), note);
    return bar.isEmpty() ? bar : bar.expanded (2.5f, 4.0f).getIntersection (timelineBounds.toFloat());
}

} // namespace Korvu
