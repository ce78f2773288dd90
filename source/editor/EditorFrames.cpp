#include "editor/KorvuPanel.h"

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
    return lookSignatureOf ({
        processor.getPlayer().isPlaying(),
        timeline.isDragging(),
        (std::int64_t) processor.getDocument().settings().getEnergyArc(),
        processor.getDocument().preferFlatsForCurrentKey(),
        processor.getPlayer().getRecorder().hasTake(),
        updateService.isUpdateAvailable(),
        updateOverlay.isVisible(),
        (std::int64_t) processor.getDocument().settings().get (SettingId::slotTriggers),  // the key caps
        (std::int64_t) processor.getDocument().settings().get (SettingId::romanNumerals),
        (std::int64_t) processor.getDocument().settings().getKeyRoot(), (std::int64_t) processor.getDocument().settings().getScaleType(),  // the numerals' key
        (std::int64_t) header.getLookSignature(),
        (std::int64_t) performanceStrip.getLookSignature(),
        (std::int64_t) rack.getLookSignature(),
    });
}

void KorvuPanel::refreshFrame()
{
    tickRepaints.clear();

    // A host restoring its state changes the progression behind the window's back.
    if (processor.getDocument().getContentRevision() != snapshotRevision && ! timeline.isEditingProgression())
    {
        showSettingsFromProcessor();
        refreshSnapshots();
    }

    timeline.autoScrollWhileDragging();
    syncKeyboardHeldChord();
    header.followAudioOutput();
    reclaimStrandedKeyboardFocus();

    // A menu, a box's list or a tooltip closed: what it covered is drawn again.
    const int popups = countShownPopups();
    const bool popupClosed = popups < shownPopupCount;
    shownPopupCount = popups;

    header.followProcessor();
    rack.followTake();

    // Host automation moves the controls too.
    if (processor.getDocument().settings().getRevision() != settingsRevision)
        showSettingsFromProcessor();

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
        for (const auto& area : timeline.repaintWhatMoved())
            addTickRepaint (area, timeline);
    }

    addTickRepaint (header.repaintCpuLoadIfChanged(), header);
}

void KorvuPanel::repaintWholeWindow()
{
    ++fullRepaintCount;
    timeline.showCurrentMotion();
    header.readCpuLoad();
    tickRepaints.add (getLocalBounds());
    repaint();
}

void KorvuPanel::addTickRepaint (juce::Rectangle<int> area, const juce::Component& part)
{
    // The part has asked for its repaint; the tick notes where, in the panel's coordinates.
    if (! area.isEmpty())
        tickRepaints.add (area + part.getPosition());
}

} // namespace Korvu
