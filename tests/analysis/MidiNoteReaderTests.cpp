/*
 * Checks how MIDI bytes become notes measured in beats, along with tempo, meter and a count of
 * drum notes. Most tests list events by tick, write them to bytes with JUCE, read those back and
 * compare starts and lengths worked out by hand. The last test feeds in bytes that are no usable
 * file and expects no result at all. Ticks and expected beats are tied by the time format each
 * test sets, so changing one means recalculating the other.
 */
#include "MidiFixtures.h"

#include "analysis/MidiNoteReader.h"

#include <gtest/gtest.h>

using namespace Korvu;

namespace
{
using Message = juce::MidiMessage;

// Events on the same tick keep the order they are listed in. The pedal test relies on this at tick
// 960, where the release of 60 has to come before the pedal goes down.
juce::MidiMessageSequence sequence (std::initializer_list<std::pair<Message, double>> events)
{
    juce::MidiMessageSequence s;
    for (const auto& [message, tick] : events)
        s.addEvent (message, tick);
    s.sort();
    return s;
}

MidiFileNotes readBack (const juce::MidiFile& file, int type)
{
    const auto bytes = MidiFixtures::toBytes (file, type);
    const auto notes = MidiNoteReader::read (bytes.getData(), bytes.getSize());
    // An expectation is used because a fatal assertion cannot leave a function that returns a
    // value. On failure the caller receives an empty result, and its own check on the note count
    // then stops the test.
    EXPECT_TRUE (notes.has_value());
    return notes.value_or (MidiFileNotes {});
}

void expectNote (const HeardNote& n, double start, double length, int pitch)
{
    EXPECT_DOUBLE_EQ (n.startBeat, start) << "pitch " << n.pitch;
    EXPECT_DOUBLE_EQ (n.lengthBeats, length) << "pitch " << n.pitch;
    EXPECT_EQ (n.pitch, pitch);
}
} // namespace

TEST (MidiNoteReader, ReadsEveryTrackButDrumsInBeatsWithTempoAndMeter)
{
    // Type 1 at 96 ticks per beat: a conductor track, chords on two channels, drums on 10.
    juce::MidiFile file;
    file.setTicksPerQuarterNote (96);
    // 60,000,000 / 545,455 is about 109.9999, which has to come back as exactly 110. The second
    // tempo, 150 bpm at tick 960 or beat 10, must not replace it.
    file.addTrack (sequence ({ { Message::tempoMetaEvent (545455), 0 }, { Message::timeSignatureMetaEvent (3, 4), 0 },
                               { Message::tempoMetaEvent (400000), 960 } }));
    // At 96 ticks a beat, pitch 60 runs from 0 to 192, which is 2 beats. Pitch 64 runs from 48 to
    // 144, so it starts at 0.5 and lasts 1 beat.
    file.addTrack (sequence ({ { Message::noteOn (1, 60, (juce::uint8) 90), 0 }, { Message::noteOff (1, 60), 192 },
                               { Message::noteOn (3, 64, (juce::uint8) 80), 48 }, { Message::noteOn (3, 64, (juce::uint8) 0), 144 } }));
    file.addTrack (sequence ({ { Message::noteOn (10, 36, (juce::uint8) 120), 0 }, { Message::noteOff (10, 36), 10 },
                               { Message::noteOn (10, 38, (juce::uint8) 120), 96 }, { Message::noteOff (10, 38), 106 } }));

    const auto read = readBack (file, 1);
    ASSERT_EQ (read.notes.size(), 2u);
    expectNote (read.notes[0], 0.0, 2.0, 60);
    expectNote (read.notes[1], 0.5, 1.0, 64);  // ended by a note-on of velocity 0
    EXPECT_EQ (read.notes[0].velocity, 90);
    EXPECT_EQ (read.drumNotes, 2);
    ASSERT_TRUE (read.bpm.has_value());
    EXPECT_DOUBLE_EQ (*read.bpm, 110.0);  // the first tempo, not a later change, to the hundredth meant
    EXPECT_DOUBLE_EQ (read.beatsPerBar, 3.0);
}

TEST (MidiNoteReader, PairsUnmatchedRestruckAndPedalledNotesSensibly)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (sequence ({
        { Message::noteOff (1, 50), 0 },                        // an end with no start: ignored
        { Message::noteOn (1, 60, (juce::uint8) 90), 0 },
        { Message::noteOn (1, 60, (juce::uint8) 90), 480 },     // struck again: the first ends here
        { Message::noteOff (1, 60), 960 },
        { Message::controllerEvent (1, 64, 127), 960 },         // pedal down
        { Message::noteOn (1, 67, (juce::uint8) 90), 960 },
        { Message::noteOff (1, 67), 1200 },                     // released under the pedal
        { Message::controllerEvent (1, 64, 0), 1920 },          // pedal up: 67 ends here
        { Message::noteOn (1, 72, (juce::uint8) 90), 1920 },    // never ends: lasts to the file's last event
        { Message::noteOn (2, 40, (juce::uint8) 90), 2400 },
        { Message::noteOff (2, 40), 2880 },
    }));

    // At 480 ticks a beat, 67 starts at 2.0, is released at 2.5 and sounds on until the pedal
    // lifts at 4.0. The unended 72 starts at 4.0 and runs to the last event, the channel 2 release
    // at tick 2880 or beat 6, which makes it 2 beats long.
    const auto read = readBack (file, 0);
    ASSERT_EQ (read.notes.size(), 5u);
    expectNote (read.notes[0], 0.0, 1.0, 60);
    expectNote (read.notes[1], 1.0, 1.0, 60);
    expectNote (read.notes[2], 2.0, 2.0, 67);
    expectNote (read.notes[3], 4.0, 2.0, 72);
    expectNote (read.notes[4], 5.0, 1.0, 40);
    // The file carries no tempo or meter event: the tempo stays unset, while the bar falls back to
    // four beats.
    EXPECT_FALSE (read.bpm.has_value());
    EXPECT_DOUBLE_EQ (read.beatsPerBar, 4.0);
}

TEST (MidiNoteReader, TimecodeFilesBecomeBeatsAtAFixedTempo)
{
    juce::MidiFile file;
    // 25 frames of 40 ticks each. Tick 500 is half a second, or beat 1 at 120 bpm, and the 1000
    // ticks up to the release are one second, or 2 beats.
    file.setSmpteTimeFormat (25, 40);  // 1000 ticks a second
    file.addTrack (sequence ({ { Message::noteOn (1, 60, (juce::uint8) 90), 500 }, { Message::noteOff (1, 60), 1500 } }));

    const auto read = readBack (file, 0);
    ASSERT_EQ (read.notes.size(), 1u);
    expectNote (read.notes[0], 1.0, 2.0, 60);  // seconds at 120 bpm
}

TEST (MidiNoteReader, BytesThatAreNoMidiFileGiveNothing)
{
    const std::string garbage = "RIFF....WAVEfmt this is not a MIDI file at all";
    EXPECT_FALSE (MidiNoteReader::read (garbage.data(), garbage.size()).has_value());
    EXPECT_FALSE (MidiNoteReader::read (garbage.data(), 0).has_value());
    EXPECT_FALSE (MidiNoteReader::read (nullptr, 10).has_value());

    // A header that claims a division of zero ticks cannot place any note.
    const unsigned char zeroDivision[] { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 0, 0, 0 };
    EXPECT_FALSE (MidiNoteReader::read (zeroDivision, sizeof (zeroDivision)).has_value());
}
