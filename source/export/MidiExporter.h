#pragma once

#include "model/ChordEvent.h"
#include "performance/PerformanceTypes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace Korvu
{

/** A chord name at its slot's start: written as a marker (FF 06), which DAWs show on their timeline. */
struct ChordMarker
{
    double beat = 0.0;
    juce::String name;
};

using ChordMarkers = std::vector<ChordMarker>;

/** How a file's tracks are laid out. */
enum class MidiFileLayout
{
    singleTrack,   // format 0: one track holds everything
    trackPerStem   // format 1: a tempo track (time signature, tempo, markers), then one named track per stem
};

/**
    Writes performances and progressions as Standard MIDI Files, 960 ticks per
    quarter note, each stem on its own channel (channel 1 for all unless the
    caller says otherwise). A single-track file (format 0) has one track named
    "KORVU - " and the stem label; a file with a track per stem (format 1) has
    a tempo track and a track named "Chords", "Bass" or "Topline" for each stem
    it holds. Either way the chord markers live in the first track, after its
    tempo and name at tick 0. Stateless; callers pass snapshots taken from the
    processor.
*/
class MidiExporter
{
public:
    static constexpr int kTicksPerQuarterNote = 960;

    static const char* getStemLabel (StemType stem);

    /** The name of each slot as its card shows it, at the slot's start. */
    static ChordMarkers chordMarkers (const Timeline& progression, bool preferFlats);

    /** The file's events; stem All keeps every note, any other stem only its own. */
    static juce::MidiFile buildMidiFileFromPerformance (const std::vector<PerformedNote>& notes, StemType stem,
                                                        double bpm, int bars,
                                                        const StemChannels& channels = kAllStemsOnChannelOne,
                                                        const ChordMarkers& markers = {});
    /** The format 1 file: the tempo track, then a track for each stem the filter keeps (all three for All),
        written even when the stem has no notes. */
    static juce::MidiFile buildStemTracksMidiFile (const std::vector<PerformedNote>& notes, StemType stem,
                                                   double bpm, int bars, const StemChannels& channels,
                                                   const ChordMarkers& markers);
    static bool writePerformanceMidiToDisk (const std::vector<PerformedNote>& notes, StemType stem, double bpm,
                                            int bars, const juce::File& target,
                                            const StemChannels& channels = kAllStemsOnChannelOne,
                                            const ChordMarkers& markers = {},
                                            MidiFileLayout layout = MidiFileLayout::singleTrack);
    /** Writes into the "KORVU" temporary folder; the full path, or empty on failure. */
    static juce::String createTempPerformanceMidiForDrag (const std::vector<PerformedNote>& notes, StemType stem,
                                                          double bpm, int bars, const juce::String& prefix,
                                                          const StemChannels& channels = kAllStemsOnChannelOne,
                                                          const ChordMarkers& markers = {});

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
