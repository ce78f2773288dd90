#pragma once

#include "analysis/HeardNote.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace Korvu
{

/** The notes of a Standard MIDI File, in quarter-note beats from the file's start. */
struct MidiFileNotes
{
    std::vector<HeardNote> notes;  // every channel but the drum channel 10, by start
    int drumNotes = 0;             // notes on channel 10, left out of notes
    std::optional<double> bpm;     // the earliest tempo event, to a hundredth
    double beatsPerBar = 4.0;      // the earliest time signature, in quarter notes
};

/**
    Reads a MIDI file of type 0 or 1 into notes. A note-on with velocity 0 ends
    a note; a note-off with no note-on is ignored; a note still open at the end
    of its track ends with the file's last event. Notes released while the
    sustain pedal is down sound until the pedal comes up.
*/
class MidiNoteReader
{
public:
    /** The notes, or nothing when the bytes are not a MIDI file. */
    static std::optional<MidiFileNotes> read (const void* data, std::size_t size);

    static MidiFileNotes read (const juce::MidiFile& file);
};

} // namespace Korvu
