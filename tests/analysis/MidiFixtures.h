#pragma once

#include "analysis/HeardNote.h"
#include "model/Chord.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <vector>

// Hand-made MIDI files for the import tests: one progression played as block
// chords, as arpeggios or over a bass line.
namespace MidiFixtures
{

struct PlayedChord
{
    Korvu::ChordSpec spec;  // root, bass and quality; the rest is left alone
    double beats;
};

struct Progression
{
    std::string name;
    Korvu::KeyRoot key;
    Korvu::ScaleType scale;
    std::vector<PlayedChord> chords;

    double totalBeats() const;
};

/** Root 0..11, quality, length in beats and an optional slash bass. */
PlayedChord chord (int root, Korvu::ChordQuality quality, double beats, int bass = -1);

enum class Form
{
    block,      // struck every two beats, held, in one track of a type 0 file
    arpeggio,   // sixteenths up and down from the bass, with a drum track
    bassLine    // held chords over a walking bass with a chromatic approach, with a drum track
};

const char* formName (Form form);

/** The chord's notes from the bass up: its bass (a slash bass below the root) and its tones. */
std::vector<int> voicing (const Korvu::ChordSpec& spec);

/** The progression played in one form, as notes. */
std::vector<Korvu::HeardNote> play (const Progression& progression, Form form);

/** Notes as a Standard MIDI File at 96 bpm in 4/4: type 0 on channel 1, or type 1 with
    the chords and bass on channels 1 and 2 and drums on channel 10. */
juce::MemoryBlock writeFile (const Progression& progression, Form form);

/** Notes into one track on a channel; note-offs as note-ons of velocity 0 when asked. */
void addNotes (juce::MidiMessageSequence& track, const std::vector<Korvu::HeardNote>& notes, int channel,
               double ticksPerBeat, bool velocityZeroOffs = false);

juce::MemoryBlock toBytes (const juce::MidiFile& file, int type);

/** The hand-made table: triads, sevenths, ninths, suspensions, slash chords; major and minor; six keys. */
const std::vector<Progression>& progressions();

} // namespace MidiFixtures
