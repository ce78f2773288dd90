/*
 * Turns performed notes, or a chord timeline first converted to such notes, into MIDI files and
 * writes them to a chosen path or a temporary folder. Each track is built in the same order: its
 * opening events, then its notes, then the end-of-track event that fixes its length. The phrase
 * length in beats is worked out once per file and bounds everything placed in it. Saving and
 * dragging share one write routine, which leaves no partial file behind.
 */
#include "export/MidiExporter.h"

#include <algorithm>
#include <cmath>

namespace Korvu
{
namespace
{
    // Rounds to the nearest tick, so a beat that arithmetic left just under a tick does not land
    // one tick early.
    int toTick (double beats)
    {
        return (int) std::lround (beats * MidiExporter::kTicksPerQuarterNote);
    }
} // namespace

const char* MidiExporter::getStemLabel (StemType stem)
{
    switch (stem)
    {
        case StemType::Chords: return "Chords";
        case StemType::Bass: return "Bass";
        case StemType::Topline: return "Topline";
        case StemType::All:
        default: return "All";
    }
}

// 120 bpm gives 500000, and anything above 300 bpm stays at 200000. The test is written as a
// negation so that NaN, which fails every comparison, also takes the 30 bpm branch.
int MidiExporter::tempoMicrosecondsPerQuarter (double bpm)
{
    // Below 30 bpm (and a missing tempo) the file says 30.
    if (! (bpm >= 30.0))
        return 2000000;
    return (int) std::lround (60000000.0 / std::min (bpm, 300.0));
}

juce::String MidiExporter::roundedTempoLabel (double bpm)
{
    // 119.6 becomes "120". Infinity and NaN have no defined rounding, so they show as 0.
    return juce::String ((long long) std::llround (std::isfinite (bpm) ? bpm : 0.0));
}

int MidiExporter::channelOf (StemType stem, const StemChannels& channels)
{
    // The stem's enum value is the index into the channels. The clamp keeps a value beyond the
    // array, such as one that is not a single stem, from reading past its end.
    const auto index = (size_t) std::clamp (static_cast<int> (stem), 0, (int) channels.size() - 1);
    return std::clamp (channels[index], 1, 16);
}

namespace
{
    // Four beats per bar matches the 4/4 time signature written in the head: 2 bars give 8 beats,
    // and 0 or fewer count as one bar, 4 beats.
    double phraseLengthBeats (int bars)
    {
        return std::max (bars, 1) * 4.0;
    }

    /** Time signature and tempo, the track's name and the chord markers, all before any note. */
    void addHead (juce::MidiMessageSequence& sequence, double bpm, const juce::String& trackName,
                  const ChordMarkers& markers, double phraseLength)
    {
        sequence.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);
        sequence.addEvent (juce::MidiMessage::tempoMetaEvent (MidiExporter::tempoMicrosecondsPerQuarter (bpm)), 0.0);
        // Text event type 3 is the track name in the MIDI file standard; type 6, used below, is a
        // marker.
        sequence.addEvent (juce::MidiMessage::textMetaEvent (3, trackName), 0.0);
        for (const auto& marker : markers)
        {
            // A marker at or past the end would follow the end-of-track event.
            if (! (marker.beat >= 0.0 && marker.beat < phraseLength))
                continue;
            sequence.addEvent (juce::MidiMessage::textMetaEvent (6, marker.name), toTick (marker.beat));
        }
    }

    void addNotes (juce::MidiMessageSequence& sequence, const std::vector<PerformedNote>& notes, StemType stem,
                   double phraseLength, const StemChannels& channels)
    {
        const int endOfTrack = toTick (phraseLength);
        for (const auto& note : notes)
        {
            if (stem != StemType::All && note.stem != stem)
                continue;

            // The start stays at least 0.02 beats before the end. In a 4-beat phrase a note at 5.0
            // moves to 3.98; with length 1 its end is capped at 3.995, but with length 0 the
            // minimum of 0.04 gives 4.02, which the tick limit below brings back to 4.0.
            const double start = std::clamp (std::isfinite (note.startBeat) ? note.startBeat : 0.0, 0.0, phraseLength - 0.02);
            double end = start + (std::isfinite (note.lengthBeats) ? note.lengthBeats : 0.0);
            end = end < start + 0.04 ? start + 0.04 : std::min (end, phraseLength - 0.005);

            const int pitch = std::clamp (note.pitch, 0, 127);
            // The lowest velocity is 1 because a note-on with velocity 0 means note-off in MIDI.
            const int velocity = std::clamp (note.velocity, 1, 127);

            // DAWs take the clip length from the end-of-track event, and nothing
            // may follow it: a note that would end later ends there.
            const int onTick = toTick (start);
            const int offTick = std::min (toTick (end), endOfTrack);

            // Taken from the note's own stem, not from the filter, so stems sharing one track can
            // still be on separate channels.
            const int channel = MidiExporter::channelOf (note.stem, channels);
            sequence.addEvent (juce::MidiMessage::noteOn (channel, pitch, (juce::uint8) velocity), onTick);
            sequence.addEvent (juce::MidiMessage::noteOff (channel, pitch, (juce::uint8) 0), offTick);
        }
    }

    // Adds the end-of-track event last, since the sort keeps events of equal time in the order
    // they were added and so leaves it behind note-offs on the same tick. Pairing links each
    // note-on to its note-off and ends a note that is struck again while still sounding. Both must
    // come before addTrack, which copies the sequence.
    void addTrackEnding (juce::MidiFile& file, juce::MidiMessageSequence& sequence, double phraseLength)
    {
        sequence.addEvent (juce::MidiMessage::endOfTrack(), toTick (phraseLength));
        sequence.sort();
        sequence.updateMatchedPairs();
        file.addTrack (sequence);
    }
} // namespace

// Makes a marker for each slot without checking its position; those outside the phrase are dropped
// when the head is written.
ChordMarkers MidiExporter::chordMarkers (const Timeline& progression, bool preferFlats)
{
    ChordMarkers markers;
    for (const auto& slot : progression)
        markers.push_back ({ slot.startBeat, juce::String (slot.spec.getDisplayName (preferFlats)) });
    return markers;
}

juce::MidiFile MidiExporter::buildMidiFileFromPerformance (const std::vector<PerformedNote>& notes, StemType stem,
                                                           double bpm, int bars, const StemChannels& channels,
                                                           const ChordMarkers& markers)
{
    const double phraseLength = phraseLengthBeats (bars);
    juce::MidiMessageSequence sequence;
    addHead (sequence, bpm, juce::String ("KORVU - ") + getStemLabel (stem), markers, phraseLength);
    addNotes (sequence, notes, stem, phraseLength, channels);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (kTicksPerQuarterNote);
    addTrackEnding (file, sequence, phraseLength);
    return file;
}

// The tempo track comes first, where a format 1 file keeps its tempo map. All stems give four
// tracks and a single stem gives two. A stem without notes still gets its named track at full
// phrase length.
juce::MidiFile MidiExporter::buildStemTracksMidiFile (const std::vector<PerformedNote>& notes, StemType stem,
                                                      double bpm, int bars, const StemChannels& channels,
                                                      const ChordMarkers& markers)
{
    const double phraseLength = phraseLengthBeats (bars);
    juce::MidiFile file;
    file.setTicksPerQuarterNote (kTicksPerQuarterNote);

    juce::MidiMessageSequence tempoTrack;
    addHead (tempoTrack, bpm, "KORVU", markers, phraseLength);
    addTrackEnding (file, tempoTrack, phraseLength);

    for (const auto each : { StemType::Chords, StemType::Bass, StemType::Topline })
    {
        if (stem != StemType::All && stem != each)
            continue;
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::textMetaEvent (3, getStemLabel (each)), 0.0);
        addNotes (track, notes, each, phraseLength, channels);
        addTrackEnding (file, track, phraseLength);
    }
    return file;
}

std::vector<PerformedNote> MidiExporter::convertProgression (const Timeline& progression)
{
    std::vector<PerformedNote> notes;
    for (const auto& event : progression)
        for (const auto& voiced : event.notes)
        {
            PerformedNote note;
            note.pitch = voiced.pitch;
            note.velocity = voiced.velocity;
            note.startBeat = std::max (event.startBeat + voiced.offsetBeats, 0.0);
            // Taking off the offset lets a delayed note end with its chord, 0.015 beats before the
            // next. A 4-beat chord at beat 4 with offset 0.1 starts the note at 4.1 with length
            // 3.885, ending at 7.985. Very short results are raised to 0.08.
            note.lengthBeats = std::max (event.lengthBeats - voiced.offsetBeats - 0.015, 0.08);
            note.stem = voiced.isBass ? StemType::Bass : StemType::Chords;
            note.slotIndex = event.index;
            notes.push_back (note);
        }
    return notes;
}

juce::MidiFile MidiExporter::buildMidiFile (const Timeline& progression, double bpm, int bars, const StemChannels& channels)
{
    return buildMidiFileFromPerformance (convertProgression (progression), StemType::All, bpm, bars, channels);
}

//==============================================================================
bool MidiExporter::writeFile (const juce::MidiFile& file, const juce::File& target)
{
    if (target == juce::File())
        return false;

    // JUCE's file stream appends to an existing file, so without this the new data would follow
    // the old bytes.
    if (target.existsAsFile())
        target.deleteFile();

    target.getParentDirectory().createDirectory();

    bool written = false;
    {
        // The inner block closes the stream before the clean-up below, as some systems refuse to
        // delete an open file.
        juce::FileOutputStream stream (target, 16384);
        if (! stream.openedOk())
            return false;
        // One track is format 0; a tempo track with stem tracks is format 1.
        written = file.writeTo (stream, file.getNumTracks() > 1 ? 1 : 0);
        // Flushed before the status is read, because a full disk may show only when the buffered
        // bytes are written.
        stream.flush();
        written = written && stream.getStatus().wasOk();
    }

    // A file that was only partly written would look valid to a DAW.
    if (! written)
        target.deleteFile();
    return written;
}

bool MidiExporter::writePerformanceMidiToDisk (const std::vector<PerformedNote>& notes, StemType stem, double bpm,
                                               int bars, const juce::File& target, const StemChannels& channels,
                                               const ChordMarkers& markers, MidiFileLayout layout)
{
    return writeFile (layout == MidiFileLayout::trackPerStem
                          ? buildStemTracksMidiFile (notes, stem, bpm, bars, channels, markers)
                          : buildMidiFileFromPerformance (notes, stem, bpm, bars, channels, markers),
                      target);
}

bool MidiExporter::writeMidiFileToDisk (const Timeline& progression, double bpm, int bars, const juce::File& target,
                                        const StemChannels& channels)
{
    return writeFile (buildMidiFile (progression, bpm, bars, channels), target);
}

juce::String MidiExporter::getExportFileName (bool recordedTake, double bpm)
{
    return juce::String (recordedTake ? "KORVU_Rec_" : "KORVU_") + roundedTempoLabel (bpm) + "bpm.mid";
}

juce::String MidiExporter::getExportDialogTitle (bool recordedTake)
{
    return recordedTake ? "Export Recorded MIDI Take (.mid)" : "Export Chord Phrase Performance as MIDI (.mid)";
}

//==============================================================================
juce::File MidiExporter::getTempFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("KORVU");
}

juce::String MidiExporter::writeTempFile (const juce::MidiFile& file, const juce::String& fileName)
{
    const auto folder = getTempFolder();
    folder.createDirectory();

    // The name never leaves the folder, whatever the prefix holds.
    const auto target = folder.getChildFile (juce::File::createLegalFileName (fileName));
    // An empty string tells the caller that no file was written.
    return writeFile (file, target) ? target.getFullPathName() : juce::String();
}

juce::String MidiExporter::createTempPerformanceMidiForDrag (const std::vector<PerformedNote>& notes, StemType stem,
                                                             double bpm, int bars, const juce::String& prefix,
                                                             const StemChannels& channels, const ChordMarkers& markers)
{
    // Bass at 98.6 bpm over 4 bars gives the prefix followed by "_Bass_99bpm_4bars.mid". The same
    // settings give the same name, so a repeated drag replaces the earlier file.
    const auto name = prefix + "_" + getStemLabel (stem) + "_" + roundedTempoLabel (bpm) + "bpm_" + juce::String (bars) + "bars.mid";
    return writeTempFile (buildMidiFileFromPerformance (notes, stem, bpm, bars, channels, markers), name);
}

juce::String MidiExporter::createTempMidiFileForDrag (const Timeline& progression, double bpm, int bars,
                                                      const juce::String& prefix, const StemChannels& channels)
{
    // No stem label here, as a timeline is exported with all its stems together.
    const auto name = prefix + "_" + roundedTempoLabel (bpm) + "bpm_" + juce::String (bars) + "bars.mid";
    return writeTempFile (buildMidiFile (progression, bpm, bars, channels), name);
}

} // namespace Korvu
