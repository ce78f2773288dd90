#pragma once

#include "model/ChordEvent.h"
#include "performance/PerformanceTypes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace Korvu
{

/**
    Writes performances and progressions as Standard MIDI Files: format 0,
    960 ticks per quarter note, one track named "KORVU - " and the stem label,
    each stem on its own channel (channel 1 for all unless the caller says otherwise). Stateless; callers pass snapshots taken from the processor.
*/
class MidiExporter
{
public:
    static constexpr int kTicksPerQuarterNote = 960;

    static const char* getStemLabel (StemType stem);

    /** The file's events; stem All keeps every note, any other stem only its own. */
    static juce::MidiFile buildMidiFileFromPerformance (const std::vector<PerformedNote>& notes, StemType stem,
                                                        double bpm, int bars,
                                                        const StemChannels& channels = kAllStemsOnChannelOne);
    static bool writePerformanceMidiToDisk (const std::vector<PerformedNote>& notes, StemType stem, double bpm,
                                            int bars, const juce::File& target,
                                            const StemChannels& channels = kAllStemsOnChannelOne);
    /** Writes into the "KORVU" temporary folder; the full path, or empty on failure. */
    static juce::String createTempPerformanceMidiForDrag (const std::vector<PerformedNote>& notes, StemType stem,
                                                          double bpm, int bars, const juce::String& prefix,
                                                          const StemChannels& channels = kAllStemsOnChannelOne);

    /** A voiced progression as it sounds when auditioned: every voiced note, strummed. */
    static std::vector<PerformedNote> convertProgression (const Timeline& progression);
    static juce::MidiFile buildMidiFile (const Timeline& progression, double bpm, int bars,
                                         const StemChannels& channels = kAllStemsOnChannelOne);
    static bool writeMidiFileToDisk (const Timeline& progression, double bpm, int bars, const juce::File& target,
                                     const StemChannels& channels = kAllStemsOnChannelOne);
    static juce::String createTempMidiFileForDrag (const Timeline& progression, double bpm, int bars,
                                                   const juce::String& prefix,
                                                   const StemChannels& channels = kAllStemsOnChannelOne);
    /** The channel (1..16) a stem's notes are written on. */
    static int channelOf (StemType stem, const StemChannels& channels);

    /** The export dialog's proposed file name and title, for a recorded take or the performance. */
    static juce::String getExportFileName (bool recordedTake, double bpm);
    static juce::String getExportDialogTitle (bool recordedTake);

    /** The folder drag handles write into. */
    static juce::File getTempFolder();

    /** Microseconds per quarter note for the tempo, clamped to 30..300 bpm. */
    static int tempoMicrosecondsPerQuarter (double bpm);

    /** The tempo as a whole number for file names (halves away from zero). */
    static juce::String roundedTempoLabel (double bpm);

private:
    static bool writeFile (const juce::MidiFile& file, const juce::File& target);
    static juce::String writeTempFile (const juce::MidiFile& file, const juce::String& fileName);
};

} // namespace Korvu
