/*
 * Gathers tempo, stem channels, notes and bar count by value into one content object, with the
 * recorder's take flag choosing the source.
 */
#include "playback/ExportContent.h"

namespace Korvu
{

MidiExportFlow::Content exportContentOf (const KorvuDocument& document, const LiveRecorder& recorder)
{
    const auto& settings = document.settings();
    MidiExportFlow::Content content;
    content.recordedTake = recorder.hasTake();
    content.bpm = settings.getBpm();
    content.channels = settings.getStemChannels();
    if (content.recordedTake)
    {
        content.notes = recorder.getTakeNotesSnapshot();
        // Whole bars of four beats, rounded up: a take of 9 beats gives 3.
        content.bars = recorder.getTakeBars();
        // Leaves before the markers are filled, since those come from the document's chords.
        return content;
    }
    content.notes = document.getPerformedNotesSnapshot();
    content.bars = settings.getLengthBars();
    content.markers = MidiExporter::chordMarkers (document.getEventsSnapshot(), document.preferFlatsForCurrentKey());
    return content;
}

} // namespace Korvu
