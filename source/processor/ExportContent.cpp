#include "processor/ExportContent.h"

#include "processor/PluginProcessor.h"

namespace Korvu
{

MidiExportFlow::Content exportContentOf (const KorvuAudioProcessor& processor)
{
    MidiExportFlow::Content content;
    content.recordedTake = processor.hasTake();
    content.bpm = processor.getBpm();
    content.channels = processor.getStemChannels();
    if (content.recordedTake)
    {
        content.notes = processor.getRecordedTakeNotesSnapshot();
        content.bars = processor.getRecordedTakeBars();
        return content;
    }
    content.notes = processor.getPerformedNotesSnapshot();
    content.bars = processor.getLengthBars();
    content.markers = MidiExporter::chordMarkers (processor.getEventsSnapshot(), processor.preferFlatsForCurrentKey());
    return content;
}

} // namespace Korvu
