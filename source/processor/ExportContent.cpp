/*
 * Gathers what a MIDI export needs from the processor, taking the notes and bar count from the
 * live take if there is one, else from the document's performance.
 */
#include "processor/ExportContent.h"

#include "processor/PluginProcessor.h"

namespace Korvu
{

MidiExportFlow::Content exportContentOf (const KorvuAudioProcessor& processor)
{
    MidiExportFlow::Content content;
    content.recordedTake = processor.getRecorder().hasTake();
    content.bpm = processor.getDocument().settings().getBpm();
    content.channels = processor.getDocument().settings().getStemChannels();
    // Tempo and channels are filled in for both cases; a take returns before chord markers are
    // added, since those come from the document's events.
    if (content.recordedTake)
    {
        content.notes = processor.getRecorder().getTakeNotesSnapshot();
        content.bars = processor.getRecorder().getTakeBars();
        return content;
    }
    content.notes = processor.getDocument().getPerformedNotesSnapshot();
    content.bars = processor.getDocument().settings().getLengthBars();
    content.markers = MidiExporter::chordMarkers (processor.getDocument().getEventsSnapshot(), processor.getDocument().preferFlatsForCurrentKey());
    return content;
}

} // namespace Korvu
