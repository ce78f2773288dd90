/*
 * Checks the MIDI exporter at three depths: the exact bytes of a small file, the events of files
 * parsed or built in memory, and files written to disk or prepared for dragging. Small helpers
 * make notes and reduce a file to plain lists that can be compared whole. The numbers rest on 960
 * ticks per beat and four beats per bar, so one bar ends at tick 3,840. Expected ticks elsewhere
 * are beats times 960, rounded.
 */
#include "export/MidiExporter.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include <cmath>

using namespace Korvu;

namespace
{
// The defaults give a chord note at velocity 100, so a test spells out just the values it is
// about. The slot index keeps its own default.
PerformedNote note (int pitch, double start, double length, StemType stem = StemType::Chords, int velocity = 100)
{
    PerformedNote n;
    n.pitch = pitch;
    n.velocity = velocity;
    n.startBeat = start;
    n.lengthBeats = length;
    n.stem = stem;
    return n;
}

std::vector<juce::uint8> bytesOf (const juce::MidiFile& file)
{
    juce::MemoryOutputStream stream;
    // Type 0 is the single-track format, which the header test expects to find in the bytes.
    EXPECT_TRUE (file.writeTo (stream, 0));
    const auto* data = static_cast<const juce::uint8*> (stream.getData());
    // The bytes are copied into the vector, since the stream's buffer goes away with the stream.
    return { data, data + stream.getDataSize() };
}

/** The note events of the single track as (tick, on?, pitch, velocity), in file order. */
struct NoteEvent
{
    int tick;
    bool on;
    int pitch;
    int velocity;
    // Lets whole event lists be compared at once. Velocity counts for note-offs too, and the tests
    // expect it to be 0 there.
    bool operator== (const NoteEvent& o) const { return tick == o.tick && on == o.on && pitch == o.pitch && velocity == o.velocity; }
};

std::vector<NoteEvent> noteEventsOf (const juce::MidiFile& file)
{
    std::vector<NoteEvent> events;
    const auto* track = file.getTrack (0);
    for (int i = 0; i < track->getNumEvents(); ++i)
    {
        const auto& m = track->getEventPointer (i)->message;
        if (m.isNoteOnOrOff())
            events.push_back ({ (int) std::lround (m.getTimeStamp()), m.isNoteOn(), m.getNoteNumber(), m.getVelocity() });
    }
    return events;
}

// The track needs at least one event. Besides returning the time, this checks that the last event
// really is the end of track, so tests using it also notice anything placed after it.
double endOfTrackTick (const juce::MidiFile& file)
{
    const auto* track = file.getTrack (0);
    const auto& last = track->getEventPointer (track->getNumEvents() - 1)->message;
    EXPECT_TRUE (last.isEndOfTrackMetaEvent());
    return last.getTimeStamp();
}

//==============================================================================
TEST (MidiFileBytes, HeaderMetaEventsRunningStatusAndEndOfTrack)
{
    // Two notes that start and end together on one channel make the writer leave out the repeated
    // status byte.
    const std::vector<PerformedNote> notes { note (60, 0.0, 1.0), note (64, 0.0, 1.0) };
    const auto bytes = bytesOf (MidiExporter::buildMidiFileFromPerformance (notes, StemType::All, 120.0, 1));

    // After the chunk length 6 come format 0, one track and the division 0x03C0, which is 960
    // ticks per quarter note.
    const std::vector<juce::uint8> header { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x03, 0xC0, 'M', 'T', 'r', 'k' };
    // The four extra bytes are the track length read below; without this check a short file would
    // be read past its end.
    ASSERT_GT (bytes.size(), header.size() + 4);
    EXPECT_TRUE (std::equal (header.begin(), header.end(), bytes.begin()));

    // MIDI files store numbers with the highest byte first. The length must cover exactly the rest
    // of the file.
    const auto trackLength = (size_t) ((bytes[18] << 24) | (bytes[19] << 16) | (bytes[20] << 8) | bytes[21]);
    const std::vector<juce::uint8> track (bytes.begin() + 22, bytes.end());
    EXPECT_EQ (track.size(), trackLength);

    // Delta times hold seven bits per byte, with the top bit set on all but the last: 0x87 0x40 is
    // 7 * 128 + 64 = 960, and 0x96 0x40 is 22 * 128 + 64 = 2,880, which leads from 960 to 3,840.
    // The tempo 0x07A120 is 500,000, and 0x0B is the 11 characters of the name.
    const std::vector<juce::uint8> expected {
        0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x01, 0x60,                            // 4/4
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,                                  // 500,000 us per quarter
        0x00, 0xFF, 0x03, 0x0B, 'K', 'O', 'R', 'V', 'U', ' ', '-', ' ', 'A', 'l', 'l',
        0x00, 0x90, 60, 100,                                                        // note-on
        0x00, 64, 100,                                                              // running status
        0x87, 0x40, 0x80, 60, 0x00,                                                 // 960 ticks later, note-off
        0x00, 64, 0x00,
        0x96, 0x40, 0xFF, 0x2F, 0x00                                                // end of track at 3,840
    };
    EXPECT_EQ (track, expected);
}

TEST (MidiFileBytes, ChordMarkersFollowTheTrackNameAndPrecedeTheNotesAtTheirTick)
{
    // A marker is FF 06, its length and the name's bytes, at its slot's tick.
    const ChordMarkers markers { { 0.0, "Cmaj7" }, { 2.5, "F#m7b5" }, { 4.0, "past the end" }, { -1.0, "before the start" } };
    // One bar covers the beats from 0 up to but not including 4, so the marker at 4.0 is already
    // outside, as is the one at -1.0.
    const auto bytes = bytesOf (MidiExporter::buildMidiFileFromPerformance ({ note (60, 0.0, 1.0) }, StemType::All, 120.0, 1,
                                                                           kAllStemsOnChannelOne, markers));
    const std::vector<juce::uint8> track (bytes.begin() + 22, bytes.end());
    // The step 0x8B 0x20 is 11 * 128 + 32 = 1,440 ticks. From the note-off at 960 it reaches
    // 2,400, which is beat 2.5, and the same step again reaches the end at 3,840.
    const std::vector<juce::uint8> expected {
        0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x01, 0x60,
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
        0x00, 0xFF, 0x03, 0x0B, 'K', 'O', 'R', 'V', 'U', ' ', '-', ' ', 'A', 'l', 'l',
        0x00, 0xFF, 0x06, 0x05, 'C', 'm', 'a', 'j', '7',                            // marker at 0
        0x00, 0x90, 60, 100,
        0x87, 0x40, 0x80, 60, 0x00,                                                 // 960: note-off
        0x8B, 0x20, 0xFF, 0x06, 0x06, 'F', '#', 'm', '7', 'b', '5',                // 2,400: marker
        0x8B, 0x20, 0xFF, 0x2F, 0x00                                                // end of track at 3,840
    };
    EXPECT_EQ (track, expected) << "markers outside the phrase are left out";
}

TEST (MidiFileContent, MarkersNameEverySlotAsItsCardDoes)
{
    ChordEvent first, second;
    // The first two values are the pitch classes of root and bass. Here both are 10, so the name
    // has no slash; the second chord has root 1 over bass 8 and is written with one.
    first.spec = { 10, 10, ChordQuality::Major7, 3, false };
    second.startBeat = 3.5;
    second.spec = { 1, 8, ChordQuality::Minor, 5, false };

    // The flag chooses the spelling: pitch class 1 is Db with flats and C# with sharps, and the
    // bass note follows the same choice.
    const auto flats = MidiExporter::chordMarkers ({ first, second }, true);
    ASSERT_EQ (flats.size(), 2u);
    EXPECT_EQ (flats[0].name, "Bbmaj7");
    EXPECT_EQ (flats[1].name, "Dbm/Ab");
    EXPECT_EQ (flats[1].beat, 3.5);
    EXPECT_EQ (MidiExporter::chordMarkers ({ first, second }, false)[1].name, "C#m/G#");
}

/** Per track: its name, its marker texts, and the channel of each note-on. */
struct TrackSummary
{
    juce::String name;
    juce::StringArray markers;
    std::vector<int> noteChannels;
};

// Note-offs are passed over, so a track has one channel entry per note, in file order. Text events
// other than names and markers are ignored as well.
std::vector<TrackSummary> summarise (const juce::MidiFile& file)
{
    std::vector<TrackSummary> tracks;
    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        TrackSummary summary;
        for (const auto* event : *file.getTrack (t))
        {
            const auto& m = event->message;
            if (m.isTrackNameEvent())
                summary.name = m.getTextFromTextMetaEvent();
            else if (m.isTextMetaEvent() && m.getMetaEventType() == 6)
                summary.markers.add (m.getTextFromTextMetaEvent());
            else if (m.isNoteOn())
                summary.noteChannels.push_back (m.getChannel());
        }
        tracks.push_back (summary);
    }
    return tracks;
}

TEST (StemTracksFile, ATempoTrackWithTheMarkersThenANamedTrackPerStemOnItsChannel)
{
    // The bass comes first in this list on purpose of order: the tracks must still follow as
    // chords, bass and topline.
    const std::vector<PerformedNote> notes { note (40, 0, 4, StemType::Bass), note (60, 0, 2), note (64, 2, 2),
                                             note (76, 1, 1, StemType::Topline) };
    // All the channels differ, so a stem that picked its neighbour's entry would show up. Chords
    // use 2, bass 3 and topline 4.
    const StemChannels channels { 1, 2, 3, 4 };
    const ChordMarkers markers { { 0.0, "C" }, { 2.0, "Am" } };

    const auto all = summarise (MidiExporter::buildStemTracksMidiFile (notes, StemType::All, 92.0, 1, channels, markers));
    ASSERT_EQ (all.size(), 4u);
    EXPECT_EQ (all[0].name, "KORVU");
    EXPECT_EQ (all[0].markers, juce::StringArray ({ "C", "Am" }));
    EXPECT_TRUE (all[0].noteChannels.empty());
    EXPECT_EQ (all[1].name, "Chords");
    EXPECT_EQ (all[1].noteChannels, (std::vector<int> { 2, 2 }));
    EXPECT_EQ (all[2].name, "Bass");
    EXPECT_EQ (all[2].noteChannels, (std::vector<int> { 3 }));
    EXPECT_EQ (all[3].name, "Topline");
    EXPECT_EQ (all[3].noteChannels, (std::vector<int> { 4 }));
    for (size_t t = 1; t < all.size(); ++t)
        EXPECT_TRUE (all[t].markers.isEmpty()) << "markers live in the tempo track only";

    // A stem without notes still gets its track; a stem filter keeps only its own.
    const auto silentTopline = summarise (MidiExporter::buildStemTracksMidiFile ({ notes[0] }, StemType::All, 92.0, 1, channels, markers));
    ASSERT_EQ (silentTopline.size(), 4u);
    EXPECT_TRUE (silentTopline[3].noteChannels.empty());

    const auto bassOnly = summarise (MidiExporter::buildStemTracksMidiFile (notes, StemType::Bass, 92.0, 1, channels, markers));
    // The filtered file has the tempo track and the bass track; the other stems do not leave empty
    // tracks behind.
    ASSERT_EQ (bassOnly.size(), 2u);
    EXPECT_EQ (bassOnly[1].name, "Bass");
    EXPECT_EQ (bassOnly[1].noteChannels, (std::vector<int> { 3 }));
}

struct TempoCase
{
    double bpm;
    int microseconds;
};

class TempoEvent : public ::testing::TestWithParam<TempoCase> {};

// Checks the conversion on its own and then the tempo event in a built file, so the two cannot
// drift apart. The file must hold exactly one tempo event.
TEST_P (TempoEvent, IsClampedToThirtyAndThreeHundredBpm)
{
    EXPECT_EQ (MidiExporter::tempoMicrosecondsPerQuarter (GetParam().bpm), GetParam().microseconds);

    const auto file = MidiExporter::buildMidiFileFromPerformance ({}, StemType::All, GetParam().bpm, 4);
    juce::MidiMessageSequence tempos;
    file.findAllTempoEvents (tempos);
    ASSERT_EQ (tempos.getNumEvents(), 1);
    EXPECT_NEAR (tempos.getEventPointer (0)->message.getTempoSecondsPerQuarterNote(), GetParam().microseconds / 1e6, 1e-9);
}

// The value is 60,000,000 divided by the tempo: 92 gives 652,173.9, rounded to 652,174. A tempo of
// 20 is raised to 30 and gives 2,000,000, 400 is lowered to 300 and gives 200,000, and a tempo
// that is not a number ends up at the slow limit.
INSTANTIATE_TEST_SUITE_P (Tempos, TempoEvent, ::testing::Values (
    TempoCase { 20.0, 2000000 }, TempoCase { 400.0, 200000 }, TempoCase { 120.0, 500000 },
    TempoCase { 92.0, 652174 }, TempoCase { std::nan (""), 2000000 }));

TEST (MidiFileContent, EndOfTrackMarksTheWholePhrase)
{
    // Zero and negative bar counts are treated as one bar. Eight bars end at 8 * 3,840 = 30,720,
    // even though there are no notes to reach that far.
    for (auto [bars, tick] : { std::pair { 0, 3840.0 }, { 1, 3840.0 }, { -3, 3840.0 }, { 8, 30720.0 } })
        EXPECT_EQ (endOfTrackTick (MidiExporter::buildMidiFileFromPerformance ({}, StemType::All, 92.0, bars)), tick) << bars;
}

TEST (MidiFileContent, AnEmptyListIsStillAValidFile)
{
    // The one note belongs to the bass, so the topline filter leaves nothing to write.
    const auto file = MidiExporter::buildMidiFileFromPerformance ({ note (60, 0, 1, StemType::Bass) }, StemType::Topline, 92.0, 2);
    juce::MemoryOutputStream stream;
    ASSERT_TRUE (file.writeTo (stream, 0));

    // The last argument tells the input not to copy the data, so the output stream has to outlive
    // it.
    juce::MemoryInputStream input (stream.getData(), stream.getDataSize(), false);
    juce::MidiFile reread;
    ASSERT_TRUE (reread.readFrom (input));
    ASSERT_EQ (reread.getNumTracks(), 1);
    const auto* track = reread.getTrack (0);
    // What remains is the time signature, the tempo, the track name and the end of track, in that
    // order.
    ASSERT_EQ (track->getNumEvents(), 4);
    EXPECT_TRUE (track->getEventPointer (0)->message.isTimeSignatureMetaEvent());
    EXPECT_TRUE (track->getEventPointer (1)->message.isTempoMetaEvent());
    EXPECT_EQ (track->getEventPointer (2)->message.getTextFromTextMetaEvent(), "KORVU - Topline");
    EXPECT_TRUE (track->getEventPointer (3)->message.isEndOfTrackMetaEvent());
}

struct NoteLimitCase
{
    const char* name;
    PerformedNote input;
    NoteEvent on;
    NoteEvent off;
};

// The test framework finds this by its name and prints the case's name in place of the raw bytes
// of the struct.
void PrintTo (const NoteLimitCase& c, std::ostream* os) { *os << c.name; }

class NoteLimits : public ::testing::TestWithParam<NoteLimitCase> {};

TEST_P (NoteLimits, KeepEveryNoteInsideThePhraseAndTheMidiRanges)
{
    // One bar: 4 beats, end of track at tick 3840.
    const auto events = noteEventsOf (MidiExporter::buildMidiFileFromPerformance ({ GetParam().input }, StemType::All, 120.0, 1));
    // Exactly one on and one off: a note that is moved or cut must not be dropped, and it must not
    // be left without its end.
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0], GetParam().on);
    EXPECT_EQ (events[1], GetParam().off);
}

// A negative start moves to 0 but the note keeps its 3 beats, so it ends at 2,880. A late start
// moves to 3.98 beats, tick 3,821, and a note running past the bar ends at 3.995 beats, tick
// 3,835. A zero length becomes 0.04 beats, about 38 ticks. Velocity 0 is raised to 1, because a
// note-on with velocity 0 means note-off in MIDI.
INSTANTIATE_TEST_SUITE_P (Limits, NoteLimits, ::testing::Values (
    NoteLimitCase { "negativeStartBeginsAtZero", note (60, -2.0, 3.0), { 0, true, 60, 100 }, { 2880, false, 60, 0 } },
    NoteLimitCase { "lateStartMovesToTheLastMoment", note (60, 9.0, 1.0), { 3821, true, 60, 100 }, { 3835, false, 60, 0 } },
    NoteLimitCase { "zeroLengthLastsFourHundredthsOfABeat", note (60, 1.0, 0.0), { 960, true, 60, 100 }, { 998, false, 60, 0 } },
    NoteLimitCase { "pastTheEndIsCutJustBeforeIt", note (60, 3.0, 5.0), { 2880, true, 60, 100 }, { 3835, false, 60, 0 } },
    NoteLimitCase { "pitchAndVelocityAreClamped", note (130, 0.0, 1.0, StemType::Chords, 0), { 0, true, 127, 1 }, { 960, false, 127, 0 } },
    NoteLimitCase { "loudVelocityIsClamped", note (-4, 0.0, 1.0, StemType::Chords, 200), { 0, true, 0, 127 }, { 960, false, 0, 0 } }));

TEST (MidiFileContent, NothingFollowsTheEndOfTrack)
{
    // 4 - 0.03 beats: the 0.04-beat minimum would end after the phrase.
    const auto file = MidiExporter::buildMidiFileFromPerformance ({ note (60, 3.97, 0.0) }, StemType::All, 92.0, 1);
    const auto events = noteEventsOf (file);
    ASSERT_EQ (events.size(), 2u);
    // The end at 3.97 + 0.04 = 4.01 beats is held at beat 4. The note-off then shares its tick
    // with the end of track and must still come before it.
    EXPECT_EQ (events[1].tick, 3840);
    EXPECT_EQ (endOfTrackTick (file), 3840.0);
}

TEST (MidiFileContent, StemFilterKeepsOnlyThatStem)
{
    const std::vector<PerformedNote> notes { note (40, 0, 1, StemType::Bass), note (60, 0, 1, StemType::Chords),
                                             note (76, 0, 1, StemType::Topline), note (43, 2, 1, StemType::Bass) };
    const auto bass = noteEventsOf (MidiExporter::buildMidiFileFromPerformance (notes, StemType::Bass, 92.0, 1));
    // Two bass notes make four events, an on and an off for each.
    ASSERT_EQ (bass.size(), 4u);
    for (const auto& e : bass)
        EXPECT_TRUE (e.pitch == 40 || e.pitch == 43);

    EXPECT_EQ (noteEventsOf (MidiExporter::buildMidiFileFromPerformance (notes, StemType::All, 92.0, 1)).size(), 8u);
}

TEST (MidiFileContent, ARestruckPitchIsEndedBeforeItStartsAgain)
{
    // The first note would last until beat 2, but the same pitch starts again at beat 1. It has to
    // end there at tick 960, with the off ahead of the new on; the other way round, the off would
    // silence the new note.
    const auto events = noteEventsOf (MidiExporter::buildMidiFileFromPerformance ({ note (60, 0, 2), note (60, 1, 2) }, StemType::All, 92.0, 1));
    const std::vector<NoteEvent> expected { { 0, true, 60, 100 }, { 960, false, 60, 0 }, { 960, true, 60, 100 }, { 2880, false, 60, 0 } };
    // The first three events and the last one are compared; the number of events in between is
    // left open.
    EXPECT_EQ (std::vector<NoteEvent> (events.begin(), events.begin() + 3), std::vector<NoteEvent> (expected.begin(), expected.begin() + 3));
    EXPECT_EQ (events.back(), expected.back());
}

TEST (MidiFileContent, EachStemIsWrittenOnItsChannel)
{
    // The chords and the topline hold pitch 72 at once; on their own channels
    // neither one's note-off may end the other's note.
    const std::vector<PerformedNote> notes { note (40, 0, 4, StemType::Bass), note (72, 0, 4, StemType::Chords),
                                             note (72, 1, 1, StemType::Topline) };
    // The chords go to channel 1, the bass to 2 and the topline to 3.
    const StemChannels channels { 1, 1, 2, 3 };
    const auto file = MidiExporter::buildMidiFileFromPerformance (notes, StemType::All, 92.0, 1, channels);

    // Grouping by channel and kind shows which note-off belongs to which stem, which the pitch
    // alone cannot tell for the two notes at 72.
    std::map<std::pair<int, bool>, std::vector<int>> ticksByChannel;  // (channel, on) -> ticks of pitch 72 and 40
    const auto* track = file.getTrack (0);
    for (int i = 0; i < track->getNumEvents(); ++i)
    {
        const auto& m = track->getEventPointer (i)->message;
        if (m.isNoteOnOrOff())
            ticksByChannel[{ m.getChannel(), m.isNoteOn() }].push_back ((int) m.getTimeStamp());
    }
    // The whole map is compared, so a note event on any other channel fails the test too. The
    // chord's 72 must run on to 3,835 although the topline's 72 ends at 1,920.
    const std::map<std::pair<int, bool>, std::vector<int>> expected {
        { { 1, true }, { 0 } }, { { 1, false }, { 3835 } },   // the chord's 72, to just before the bar end
        { { 2, true }, { 0 } }, { { 2, false }, { 3835 } },   // the bass, ending just before the bar
        { { 3, true }, { 960 } }, { { 3, false }, { 1920 } }  // the topline's 72
    };
    EXPECT_EQ (ticksByChannel, expected);
}

TEST (MidiFileContent, ATrackNamePerStem)
{
    EXPECT_STREQ (MidiExporter::getStemLabel (StemType::Chords), "Chords");
    EXPECT_STREQ (MidiExporter::getStemLabel (StemType::Bass), "Bass");
    EXPECT_STREQ (MidiExporter::getStemLabel (StemType::Topline), "Topline");
    EXPECT_STREQ (MidiExporter::getStemLabel (StemType::All), "All");
    // A value outside the enumeration falls back to the label for all stems.
    EXPECT_STREQ (MidiExporter::getStemLabel (static_cast<StemType> (9)), "All");
}

//==============================================================================
TEST (ProgressionExport, VoicedNotesBecomeStrummedBassAndChordNotes)
{
    ChordEvent chord;
    chord.index = 3;
    chord.startBeat = 4.0;
    chord.lengthBeats = 2.0;
    // Each voiced note has its pitch, its velocity, its offset from the chord's start in beats,
    // and whether it is the bass. The last offset, 3.0, is longer than the chord's 2 beats on
    // purpose.
    chord.notes = { { 36, 92, 0.0, true }, { 60, 80, 0.01, false }, { 64, 81, 3.0, false } };

    const auto notes = MidiExporter::convertProgression ({ chord });
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (notes[0].stem, StemType::Bass);
    // A note without an offset stops 0.015 beats before the chord's end, at a length of 1.985.
    EXPECT_DOUBLE_EQ (notes[0].lengthBeats, 2.0 - 0.015);
    EXPECT_EQ (notes[1].stem, StemType::Chords);
    // The offset is added to the chord's start: 4.0 + 0.01.
    EXPECT_DOUBLE_EQ (notes[1].startBeat, 4.01);
    // Taking the offset away from the chord's length would leave less than nothing here, so the
    // length is held at its minimum.
    EXPECT_DOUBLE_EQ (notes[2].lengthBeats, 0.08) << "an offset longer than the chord still sounds briefly";
    // Notes carry the index of the chord they came from, not their own position in the list.
    EXPECT_EQ (notes[2].slotIndex, 3);

    const auto file = MidiExporter::buildMidiFile ({ chord }, 92.0, 2);
    // Three notes give three ons and three offs, so the note with the long offset is in the file
    // as well.
    EXPECT_EQ (noteEventsOf (file).size(), 6u);
}

//==============================================================================
class FilesOnDisk : public ::testing::Test
{
protected:
    // This picks an unused name; SetUp() then makes a folder of that name, and TearDown() removes
    // it with its contents.
    juce::TemporaryFile folder;
    void SetUp() override { folder.getFile().createDirectory(); }
    void TearDown() override { folder.getFile().deleteRecursively(); }
};

TEST_F (FilesOnDisk, WritingCreatesTheFolderAndReplacesAnOldFile)
{
    // Neither "deep" nor "er" exists yet, so the writer has to make both.
    const auto target = folder.getFile().getChildFile ("deep/er/take.mid");
    ASSERT_TRUE (MidiExporter::writePerformanceMidiToDisk ({ note (60, 0, 1) }, StemType::All, 92.0, 1, target));
    const auto firstSize = target.getSize();

    // The second file has no notes and must come out shorter. Writing over the old bytes without
    // cutting the file would keep its former size, and appending would make it grow.
    ASSERT_TRUE (MidiExporter::writePerformanceMidiToDisk ({}, StemType::All, 92.0, 1, target));
    EXPECT_LT (target.getSize(), firstSize);

    juce::FileInputStream input (target);
    juce::MidiFile reread;
    EXPECT_TRUE (reread.readFrom (input));
}

TEST_F (FilesOnDisk, TheLayoutDecidesTheFormatInTheHeader)
{
    // One note is enough to tell the layouts apart: the layout per stem writes its four tracks
    // whether or not they have notes.
    for (const auto& [layout, format, tracks] : { std::tuple { MidiFileLayout::singleTrack, 0, 1 },
                                                 std::tuple { MidiFileLayout::trackPerStem, 1, 4 } })
    {
        const auto target = folder.getFile().getChildFile ("layout" + juce::String (format) + ".mid");
        ASSERT_TRUE (MidiExporter::writePerformanceMidiToDisk ({ note (60, 0, 1) }, StemType::All, 92.0, 1, target,
                                                               kAllStemsOnChannelOne, { { 0.0, "C" } }, layout));
        juce::MemoryBlock bytes;
        ASSERT_TRUE (target.loadFileAsData (bytes));
        // The bytes read below go up to index 11, so a shorter file has to stop the test here.
        ASSERT_GT (bytes.getSize(), 12u);
        // The format is stored in bytes 8 and 9 and the track count in bytes 10 and 11, high byte
        // first, so for small values the second byte of each is enough.
        EXPECT_EQ ((int) bytes[9], format);
        EXPECT_EQ ((int) bytes[11], tracks);
    }
}

TEST_F (FilesOnDisk, FailuresReportFalseAndLeaveNoFile)
{
    // A default File has no path, so there is nowhere to write.
    EXPECT_FALSE (MidiExporter::writePerformanceMidiToDisk ({}, StemType::All, 92.0, 1, juce::File()));

    // A folder where the file should go cannot be opened as a file.
    const auto blocked = folder.getFile().getChildFile ("blocked.mid");
    blocked.createDirectory();
    EXPECT_FALSE (MidiExporter::writePerformanceMidiToDisk ({}, StemType::All, 92.0, 1, blocked));
    EXPECT_FALSE (blocked.existsAsFile());

    // A parent that is a file cannot hold the new file.
    const auto plainFile = folder.getFile().getChildFile ("plain");
    plainFile.replaceWithText ("x");
    // This goes through the writer that takes chords, so both ways to disk are checked for
    // reporting failure.
    EXPECT_FALSE (MidiExporter::writeMidiFileToDisk ({}, 92.0, 1, plainFile.getChildFile ("x.mid")));
}

TEST (ExportDialog, ProposesANameWithTheRoundedTempo)
{
    // 92.5 lies exactly between two whole tempos and must go up to 93; rounding halves to the even
    // number would give 92.
    EXPECT_EQ (MidiExporter::getExportFileName (true, 92.5), "KORVU_Rec_93bpm.mid");
    EXPECT_EQ (MidiExporter::getExportFileName (false, 120.0), "KORVU_120bpm.mid");
    EXPECT_EQ (MidiExporter::getExportDialogTitle (true), "Export Recorded MIDI Take (.mid)");
    EXPECT_EQ (MidiExporter::getExportDialogTitle (false), "Export Chord Phrase Performance as MIDI (.mid)");
}

TEST (TempFiles, NamesCarryStemTempoAndBars)
{
    // The drag helpers return the path as text, so the tests check that it is not empty before
    // they use it as a file.
    const auto path = MidiExporter::createTempPerformanceMidiForDrag ({ note (76, 0, 1, StemType::Topline) }, StemType::Topline, 92.5, 4, "KORVU");
    ASSERT_TRUE (path.isNotEmpty());
    const juce::File file (path);
    EXPECT_EQ (file.getFileName(), "KORVU_Topline_93bpm_4bars.mid");
    EXPECT_EQ (file.getParentDirectory(), MidiExporter::getTempFolder());
    EXPECT_EQ (MidiExporter::getTempFolder().getFileName(), "KORVU");
    EXPECT_TRUE (file.existsAsFile());

    const auto progression = MidiExporter::createTempMidiFileForDrag ({}, 120.0, 8, "KORVU");
    // A file made from chords has no stem in its name, just the prefix, the tempo and the bars.
    EXPECT_EQ (juce::File (progression).getFileName(), "KORVU_120bpm_8bars.mid");

    // A prefix cannot walk out of the folder.
    const auto escaped = MidiExporter::createTempMidiFileForDrag ({}, 120.0, 8, "../../x");
    // A prefix with path parts still has to produce a file; returning an empty path would not
    // pass.
    ASSERT_TRUE (escaped.isNotEmpty());
    EXPECT_EQ (juce::File (escaped).getParentDirectory(), MidiExporter::getTempFolder());
}
} // namespace
