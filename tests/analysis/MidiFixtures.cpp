/*
 * Turns short chord progressions into notes and MIDI files that the import tests can check against
 * known answers. A chord becomes a list of pitches, a playing style spreads those pitches over
 * time in beats, and the file writer scales beats to ticks and deals the notes out to tracks and
 * channels. The table of progressions at the end supplies the material, and tests may also pass
 * progressions of their own. Times stay in beats until notes are added to a track, so the tick
 * rate matters in that last step alone.
 */
#include "MidiFixtures.h"

#include <algorithm>

using namespace Korvu;
using Q = ChordQuality;

namespace MidiFixtures
{
namespace
{
    // Used both for the file header and for placing events; the two must match or the written
    // beats would shift.
    constexpr double kTicksPerBeat = 480.0;
    constexpr int kChordChannel = 1;
    constexpr int kBassChannel = 2;
    constexpr int kDrumChannel = 10;

    // Semitones above C, with the black keys spelled as flats. Gb therefore also stands for F
    // sharp, as in the G major entry of the table.
    enum Pc { C = 0, Db = 1, D = 2, Eb = 3, E = 4, F = 5, Gb = 6, G = 7, Ab = 8, A = 9, Bb = 10, B = 11 };

    std::vector<HeardNote> blockChords (const Progression& p)
    {
        std::vector<HeardNote> notes;
        double at = 0.0;
        for (const auto& c : p.chords)
        {
            // Each strike stops 0.1 beats early, so a repeated pitch is released before it is
            // struck again. A 4-beat chord gives strikes at 0 and 2, each 1.9 long; the min
            // shortens the last strike when less than 2 beats remain.
            for (double strike = 0.0; strike < c.beats; strike += 2.0)
                for (int pitch : voicing (c.spec))
                    notes.push_back ({ at + strike, std::min (2.0, c.beats - strike) - 0.1, pitch, 90 });
            at += c.beats;
        }
        return notes;
    }

    std::vector<HeardNote> arpeggios (const Progression& p)
    {
        std::vector<HeardNote> notes;
        double at = 0.0;
        for (const auto& c : p.chords)
        {
            const auto tones = voicing (c.spec);
            std::vector<int> cycle (tones.begin(), tones.end());
            // The decrement happens inside the test, so the body sees indexes from size - 2 down
            // to 1. Four tones give the cycle 0 1 2 3 2 1, three give 0 1 2 1, and two add
            // nothing.
            for (size_t i = tones.size() - 1; i-- > 1;)
                cycle.push_back (tones[i]);  // back down, without repeating the top or the bass
            // Four steps a beat, so a 4-beat chord gets 16 notes. The step count starts again with
            // each chord, which puts the chord's bass on its first sixteenth.
            for (int step = 0; step < (int) (c.beats * 4.0); ++step)
                notes.push_back ({ at + 0.25 * step, 0.2, cycle[(size_t) step % cycle.size()], 80 });
            at += c.beats;
        }
        return notes;
    }

    std::vector<HeardNote> overBassLine (const Progression& p)
    {
        std::vector<HeardNote> notes;
        double at = 0.0;
        for (size_t i = 0; i < p.chords.size(); ++i)
        {
            const auto& c = p.chords[i];
            const auto tones = voicing (c.spec);
            // Starts at 1 because the first tone of the voicing is the bass, which the bass line
            // below plays instead. The octave up keeps the held tones clear of that line.
            for (size_t t = 1; t < tones.size(); ++t)
                notes.push_back ({ at, c.beats - 0.05, tones[t] + 12, 75 });

            // Bass, its octave and the chord's fifth on the beats; before a
            // chord change of a long chord, a chromatic step into the next bass.
            const int bass = 36 + wrapPitchClass (c.spec.bass);
            // Counted from the root even under a slash bass, and wrapped into the octave from 36,
            // so it can lie below the bass note. For G the bass is 43 and the fifth is 36 + 2 =
            // 38.
            const int fifth = 36 + wrapPitchClass (c.spec.root + 7);
            const int pattern[] { bass, bass + 12, fifth, bass };
            const bool approach = c.beats >= 4.0 && i + 1 < p.chords.size();
            for (int beat = 0; beat < (int) c.beats; ++beat)
            {
                const bool last = beat == (int) c.beats - 1;
                // The last beat gives up its second half to make room for the approach note. In a
                // 4-beat chord the bass sounds from 3.0 to 3.5 and the approach from 3.5 to 3.95.
                const double length = approach && last ? 0.5 : 0.95;
                notes.push_back ({ at + beat, length, pattern[beat % 4], 100 });
            }
            // One semitone below the next chord's bass: a coming C at 36 is approached from 35.
            // The final chord has nothing to lead to and gets none.
            if (approach)
                notes.push_back ({ at + c.beats - 0.5, 0.45, 36 + wrapPitchClass (p.chords[i + 1].spec.bass) - 1, 100 });
            at += c.beats;
        }
        return notes;
    }

    bool isBassNote (const HeardNote& n) { return n.pitch < 48; }
} // namespace

double Progression::totalBeats() const
{
    double beats = 0.0;
    for (const auto& c : chords)
        beats += c.beats;
    return beats;
}

PlayedChord chord (int root, ChordQuality quality, double beats, int bass)
{
    ChordSpec spec;
    spec.root = root;
    // A negative bass means root position. Zero cannot serve as that mark because it is the pitch
    // class C, a valid slash bass.
    spec.bass = bass < 0 ? root : bass;
    spec.quality = quality;
    return { spec, beats };
}

const char* formName (Form form)
{
    switch (form)
    {
        case Form::block: return "block chords";
        case Form::arpeggio: return "arpeggios";
        case Form::bassLine: return "with a bass line";
    }
    // Reached only by a value outside the enum. With no default case in the switch, compilers can
    // warn when a new form is left out.
    return "";
}

std::vector<int> voicing (const ChordSpec& spec)
{
    std::vector<int> pitches;
    // Roots lie in 48 to 59 and a slash bass in 36 to 47, so the bass is below the root whatever
    // the two pitch classes are. G major over B gives 47, 55, 59, 62.
    const int root = 48 + wrapPitchClass (spec.root);
    if (spec.bass != spec.root)
        pitches.push_back (36 + wrapPitchClass (spec.bass));
    for (int interval : spec.getIntervalStructure())
        if (std::find (pitches.begin(), pitches.end(), root + interval) == pitches.end())
            pitches.push_back (root + interval);
    return pitches;
}

std::vector<HeardNote> play (const Progression& progression, Form form)
{
    switch (form)
    {
        case Form::block: return blockChords (progression);
        case Form::arpeggio: return arpeggios (progression);
        case Form::bassLine: return overBassLine (progression);
    }
    return {};
}

void addNotes (juce::MidiMessageSequence& track, const std::vector<HeardNote>& notes, int channel,
               double ticksPerBeat, bool velocityZeroOffs)
{
    for (const auto& n : notes)
    {
        track.addEvent (juce::MidiMessage::noteOn (channel, n.pitch, (juce::uint8) n.velocity), n.startBeat * ticksPerBeat);
        // MIDI treats a note-on with velocity 0 as a release, so both choices end the note at the
        // same tick.
        const auto off = velocityZeroOffs ? juce::MidiMessage::noteOn (channel, n.pitch, (juce::uint8) 0)
                                          : juce::MidiMessage::noteOff (channel, n.pitch);
        track.addEvent (off, (n.startBeat + n.lengthBeats) * ticksPerBeat);
    }
    track.sort();
}

juce::MemoryBlock toBytes (const juce::MidiFile& file, int type)
{
    juce::MemoryOutputStream out;
    file.writeTo (out, type);
    return out.getMemoryBlock();
}

juce::MemoryBlock writeFile (const Progression& progression, Form form)
{
    const auto notes = play (progression, form);
    juce::MidiFile file;
    file.setTicksPerQuarterNote ((int) kTicksPerBeat);

    juce::MidiMessageSequence conductor;
    // The event holds microseconds per quarter note: 60,000,000 / 625,000 = 96.
    conductor.addEvent (juce::MidiMessage::tempoMetaEvent (625000), 0.0);  // 96 bpm
    conductor.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);

    // A type 0 file has a single track, so the notes join the tempo and meter events there.
    // Returning here also means this form has no drums.
    if (form == Form::block)
    {
        addNotes (conductor, notes, kChordChannel, kTicksPerBeat);
        file.addTrack (conductor);
        return toBytes (file, 0);
    }

    std::vector<HeardNote> upper, bass, drums;
    // The form is tested as well as the pitch because arpeggios may contain a slash bass below 48,
    // which must stay in the one chord track.
    for (const auto& n : notes)
        (isBassNote (n) && form == Form::bassLine ? bass : upper).push_back (n);
    for (double beat = 0.0; beat < progression.totalBeats(); beat += 1.0)
        drums.push_back ({ beat, 0.1, (int) beat % 2 == 0 ? 36 : 38, 110 });  // kick and snare

    // Type 1 files keep the tempo map in the first track, so this one is added before the note
    // tracks.
    file.addTrack (conductor);
    for (const auto& [trackNotes, channel] : { std::pair { upper, kChordChannel }, std::pair { bass, kBassChannel },
                                               std::pair { drums, kDrumChannel } })
    {
        // Arpeggios leave the bass list empty, and no empty track is written for it.
        if (trackNotes.empty())
            continue;
        juce::MidiMessageSequence track;
        // Only the bass track ends its notes with velocity-0 note-ons, so a bass-line file
        // exercises both kinds of ending at once.
        addNotes (track, trackNotes, channel, kTicksPerBeat, channel == kBassChannel);
        file.addTrack (track);
    }
    return toBytes (file, 1);
}

const std::vector<Progression>& progressions()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Tests pick entries by index, so reordering the table changes what they play.
    static const std::vector<Progression> table {
        { "C major triads, sus2 and an inversion", KeyRoot::C, ScaleType::Major,
          { chord (C, Q::Major, 4), chord (G, Q::Major, 4, B), chord (A, Q::Minor, 4), chord (F, Q::Major, 4),
            chord (D, Q::Minor, 2), chord (G, Q::Major, 2), chord (C, Q::Sus2, 2), chord (C, Q::Major, 2) } },
        { "A minor sevenths and 7sus4", KeyRoot::A, ScaleType::Minor,
          { chord (A, Q::Minor7, 4), chord (D, Q::Minor7, 4), chord (B, Q::HalfDiminished, 2), chord (E, Q::Dominant7, 2),
            chord (A, Q::Minor7, 4), chord (F, Q::Major7, 4), chord (E, Q::Dominant7Sus4, 2), chord (E, Q::Dominant7, 2),
            chord (A, Q::Minor, 4) } },
        { "Eb major ninths", KeyRoot::EFlat, ScaleType::Major,
          { chord (Eb, Q::Major9, 4), chord (C, Q::Minor9, 4), chord (F, Q::Minor9, 4), chord (Bb, Q::Dominant9, 4),
            chord (Ab, Q::Major7, 4), chord (Bb, Q::Dominant7Sus4, 2), chord (Bb, Q::Dominant9, 2), chord (Eb, Q::MajorAddNine, 4) } },
        { "D minor suspensions and slash chords", KeyRoot::D, ScaleType::Minor,
          { chord (D, Q::Minor, 4), chord (Bb, Q::Major, 4), chord (G, Q::Minor, 4, Bb), chord (A, Q::Sus4, 2),
            chord (A, Q::Dominant7, 2), chord (D, Q::MinorAddNine, 4), chord (C, Q::Major, 4, E), chord (F, Q::Major, 4),
            chord (E, Q::Diminished, 2), chord (A, Q::Dominant7, 2), chord (D, Q::Minor, 4) } },
        { "G major colours", KeyRoot::G, ScaleType::Major,
          { chord (G, Q::Major, 4), chord (C, Q::LydianMajor7Sharp11, 4), chord (E, Q::Minor11, 4), chord (A, Q::Minor7, 2),
            chord (D, Q::Dominant7, 2), chord (Gb, Q::HalfDiminished, 2), chord (B, Q::Dominant7, 2), chord (E, Q::Minor, 4),
            chord (C, Q::MajorAddNine, 4), chord (D, Q::Major, 4, Gb), chord (G, Q::Major, 4) } },
        { "F major diminished, augmented and power", KeyRoot::F, ScaleType::Major,
          { chord (F, Q::Major, 4), chord (F, Q::Augmented, 4), chord (Bb, Q::Major7, 4), chord (B, Q::Diminished7, 4),
            chord (F, Q::Major, 4, C), chord (C, Q::Power, 2), chord (C, Q::Dominant7, 2), chord (F, Q::Major, 4) } },
    };
    return table;
}

} // namespace MidiFixtures
