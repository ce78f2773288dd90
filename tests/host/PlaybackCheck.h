#pragma once

#include "HostSession.h"
#include "HostedPlugin.h"
#include "Reference.h"

#include <string>
#include <vector>

namespace KorvuHostTest
{

/** A note as it should sound in the host's wall-clock samples. */
struct ExpectedNote
{
    int channel = 1;
    int pitch = 0;
    double on = 0.0;
    double off = 0.0;
    double beat = 0.0;  // its beat in the phrase, for messages
    bool late = false;     // started in skipped cycles, so it starts when they end
    bool endsLate = false; // ended in skipped cycles, so it ends when they end
};

/** What should sound over the host's timeline, worked out as the plug-in
    plays its schedule: in each segment, every note-on from its start on holds
    its stem's pitch, and a note-off ends one holder of that stem's pitch (a
    note-off with none is ignored); the phrase's end, and the segment's end (a
    relocation or a stop), end every holder.

    Each event comes from the schedule of the rendering in effect where it
    lies: when a new rendering takes over, what sounds keeps sounding until
    the new schedule ends it.

    Skipped cycles: a note starting in them starts when they end, or is
    dropped if it also ended in them; a note ending in them ends when they end. */
struct ExpectedPlayback
{
    std::vector<ExpectedNote> notes;
    int droppedInGaps = 0;
    int carriedOver = 0;  // notes sounding where a new rendering took over
};

ExpectedPlayback expectPlayback (const SchedulesByTempo& schedules, double phraseBeats, const std::vector<Segment>& segments,
                                 const StemChannels& stemChannels);

/** How the played MIDI compares with what should have sounded. Notes are
    compared as sounding intervals per channel and pitch, as a synth hears
    them: overlapping notes of one pitch on one channel sound as one. */
struct PlaybackReport
{
    double bound = 0.0;  // samples every start and end may be off by

    int expectedIntervals = 0;
    int playedIntervals = 0;
    int expectedNoteOns = 0;
    int playedNoteOns = 0;
    int lateNotes = 0;
    int lateEnds = 0;
    int droppedNotes = 0;
    int carriedOver = 0;

    int missing = 0;         // expected intervals that nothing started near
    int unexpected = 0;      // played intervals that match no expected one
    int cutShort = 0;        // ended earlier than the bound allows
    int heldTooLong = 0;     // ended later than the bound allows
    int strayNoteOffs = 0;   // note-offs for a pitch that was not sounding
    int leftSounding = 0;    // pitches still on after the host stopped

    double worstStartError = 0.0;  // samples, over every expected note-on
    std::string worstStart;
    double worstEndError = 0.0;    // samples, over matched intervals
    double shortestShortfall = 0.0;  // the most a matched interval fell short of its length, in samples
    std::string shortest;

    /** Every scheduled note-on played, none more, each within the bound. */
    bool noteOnsMatch() const;
    bool passed() const;
    std::string describe() const;
    /** One line with the numbers that matter, for passing runs too. */
    std::string summarise() const;
};

PlaybackReport comparePlayback (const ExpectedPlayback& expected, const std::vector<OutputEvent>& played, double bound);

} // namespace KorvuHostTest
