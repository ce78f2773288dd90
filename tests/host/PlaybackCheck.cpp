/*
 * Works out which notes a looped schedule should sound over a host run, in wall-clock samples, and
 * measures the played MIDI against them. expectPlayback turns the host's segments into notes, one
 * segment at a time. comparePlayback folds those notes and the played events into timelines per
 * channel and pitch, then matches the two. Counts and worst errors land in a PlaybackReport, whose
 * methods only read them to give a verdict or text.
 */
#include "PlaybackCheck.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <sstream>

namespace KorvuHostTest
{

ExpectedPlayback expectPlayback (const SchedulesByTempo& schedules, double phraseBeats, const std::vector<Segment>& segments,
                                 const StemChannels& stemChannels)
{
    ExpectedPlayback expected;

    for (const auto& segment : segments)
    {
        // The segment needs at least one piece, as front() on an empty list is undefined.
        const double first = segment.pieces.front().beatStart;
        const double last = segment.beatEnd;

        // The beats of the segment each rendering's schedule plays.
        struct Stretch
        {
            double from = 0.0, to = 0.0;
            const Schedule* schedule = nullptr;
        };
        std::vector<Stretch> stretches;
        for (size_t i = 0; i < segment.renderings.size(); ++i)
        {
            // The first stretch starts at the segment's own first beat and the last ends at its
            // last beat. Renderings taking over at beats 0 and 10 of a segment ending at 16 give 0
            // to 10 and 10 to 16.
            const double from = i == 0 ? first : segment.beatAt (segment.renderings[i].wall);
            const double to = i + 1 < segment.renderings.size() ? segment.beatAt (segment.renderings[i + 1].wall) : last;
            stretches.push_back ({ from, to, &schedules.at (segment.renderings[i].bpm) });
        }

        struct Holder
        {
            double beat = 0.0;        // where it started, in the segment's beats
            double phraseBeat = 0.0;  // its note-on's beat in the phrase
            int stretch = 0;          // which rendering started it
        };
        // Declared per segment, so nothing held in one reaches the next, but outside the loop over
        // stretches, so a note-off from a new schedule can end a note the old one started.
        std::map<std::pair<int, int>, std::deque<Holder>> holders;  // (stem, pitch) -> holders, oldest first

        const auto end = [&] (int stem, int pitch, const Holder& holder, double endBeat, int endStretch)
        {
            double on = segment.wallAt (holder.beat);
            double off = endBeat < last ? segment.wallAt (endBeat) : (double) segment.wallEnd;
            bool late = false;
            bool endsLate = false;
            bool dropped = false;

            // With a gap from 1000 to 1512, a note from 1100 to 2000 starts at 1512, one from 500
            // to 1200 ends at 1512, and one from 1100 to 1400 is dropped. A moved start is tested
            // again against the gaps after it in the list.
            for (const auto& gap : segment.gaps)
            {
                const auto from = (double) gap.from, to = (double) gap.to;
                if (on >= from && on < to)
                {
                    if (off <= to)
                        dropped = true;
                    on = to;
                    late = true;
                }
                if (off > from && off < to)
                {
                    off = to;
                    endsLate = true;
                }
            }

            if (dropped || off <= on)
            {
                ++expected.droppedInGaps;
                return;
            }
            expected.carriedOver += endStretch != holder.stretch ? 1 : 0;
            expected.notes.push_back ({ stemChannels[(size_t) std::clamp (stem, 0, 3)], pitch, on, off, holder.phraseBeat, late, endsLate });
        };

        const auto endAll = [&] (double endBeat, int endStretch)
        {
            for (auto& [key, list] : holders)
            {
                for (const auto& holder : list)
                    end (key.first, key.second, holder, endBeat, endStretch);
                list.clear();
            }
        };

        // Korvu loops its phrase: one pass of it per phrase length of host time.
        for (auto pass = (long) std::floor (first / phraseBeats); (double) pass * phraseBeats < last; ++pass)
        {
            // Passes count from beat 0, not from the segment's start. With a 16-beat phrase, a
            // segment starting at beat 20 begins in pass 1 at beat 16, and the events of the
            // phrase's first 4 beats are skipped.
            const double passStart = (double) pass * phraseBeats;
            const double passEnd = passStart + phraseBeats;
            int lastStretch = 0;

            for (int s = 0; s < (int) stretches.size(); ++s)
            {
                const double from = std::max (stretches[(size_t) s].from, passStart);
                const double to = std::min (stretches[(size_t) s].to, passEnd);
                if (from >= to)
                    continue;
                lastStretch = s;

                for (const auto& e : *stretches[(size_t) s].schedule)
                {
                    const double beat = passStart + e.beat;
                    // The range is half-open, so an event on a takeover beat belongs to the new
                    // rendering alone. A note-off at beat 16 of a 16-beat phrase is skipped too,
                    // and endAll ends its note instead.
                    if (beat < from || beat >= to)
                        continue;

                    auto& held = holders[{ e.stem, e.pitch }];
                    if (e.isOn)
                    {
                        held.push_back ({ beat, e.beat, s });
                    }
                    else if (! held.empty())
                    {
                        // end reads the holder by reference, so the pop has to follow it.
                        end (e.stem, e.pitch, held.front(), beat, s);
                        held.pop_front();
                    }
                }
            }

            // Every note of the phrase ends at its end.
            if (passEnd < last)
                endAll (passEnd, lastStretch);
        }
        // Also covers a phrase end that falls exactly on the segment's end, which the test inside
        // the loop leaves out.
        endAll (last, (int) stretches.size() - 1);
    }
    return expected;
}

namespace
{
    struct Interval
    {
        double start = 0.0;
        double end = 0.0;
        // Negative when no phrase beat is known, as for played events; the message then leaves it
        // out.
        double beat = 0.0;
    };

    struct KeyTimeline
    {
        std::vector<Interval> expected, played;
        std::vector<double> expectedOns, playedOns;
    };

    std::string where (int key, const Interval& interval)
    {
        std::ostringstream text;
        text << "channel " << key / 128 << " pitch " << key % 128 << " at sample " << (long long) interval.start;
        if (interval.beat >= 0.0)
            text << " (phrase beat " << interval.beat << ")";
        return text.str();
    }
} // namespace

PlaybackReport comparePlayback (const ExpectedPlayback& expected, const std::vector<OutputEvent>& playedEvents, double bound)
{
    PlaybackReport report;
    report.bound = bound;
    report.droppedNotes = expected.droppedInGaps;
    report.carriedOver = expected.carriedOver;

    // Both sides fill this map, so a key that was only played still gets a timeline and its
    // intervals count as unexpected.
    std::map<int, KeyTimeline> keys;

    // What should sound: a pitch on a channel sounds while any note holds it.
    {
        struct Edge
        {
            double time;
            bool isOn;
            double beat;
        };
        std::map<int, std::vector<Edge>> edges;
        for (const auto& note : expected.notes)
        {
            const int key = note.channel * 128 + note.pitch;
            edges[key].push_back ({ note.on, true, note.beat });
            edges[key].push_back ({ note.off, false, note.beat });
            report.lateNotes += note.late ? 1 : 0;
            report.lateEnds += note.endsLate ? 1 : 0;
        }

        for (auto& [key, list] : edges)
        {
            // At equal times the note-off goes first, so notes from 0 to 100 and 100 to 200 give
            // two intervals, not one. expectPlayback keeps only notes that end after they start,
            // so the holder count cannot drop below zero.
            std::stable_sort (list.begin(), list.end(), [] (const Edge& a, const Edge& b)
                              { return a.time < b.time || (a.time == b.time && ! a.isOn && b.isOn); });
            auto& timeline = keys[key];
            int holders = 0;
            Interval open;
            for (const auto& edge : list)
            {
                if (edge.isOn)
                {
                    // Notes from 0 to 100 and 50 to 150 take the count through 1, 2, 1, 0 and give
                    // one interval from 0 to 150, with note-ons at 0 and 50.
                    if (holders++ == 0)
                        open = { edge.time, 0.0, edge.beat };
                    timeline.expectedOns.push_back (edge.time);
                }
                else if (--holders == 0)
                {
                    open.end = edge.time;
                    timeline.expected.push_back (open);
                }
            }
        }
    }

    // What sounded: a note-on starts (or restarts) a pitch, a note-off ends it.
    {
        auto events = playedEvents;
        // A stable sort keeps a note-off and a note-on at one sample in the order they were
        // played. The binary search on playedOns further down needs the ascending order.
        std::stable_sort (events.begin(), events.end(), [] (const OutputEvent& a, const OutputEvent& b) { return a.sample < b.sample; });

        std::map<int, Interval> sounding;
        for (const auto& e : events)
        {
            const int key = e.channel * 128 + e.pitch;
            auto& timeline = keys[key];
            if (e.isOn)
            {
                if (sounding.count (key) == 0)
                    sounding[key] = { (double) e.sample, 0.0, -1.0 };
                timeline.playedOns.push_back ((double) e.sample);
            }
            else if (auto it = sounding.find (key); it != sounding.end())
            {
                // Unlike the expected side, one note-off ends the pitch however many note-ons came
                // before it. Note-ons at 0 and 50 with note-offs at 100 and 150 give one interval
                // from 0 to 100 and one stray note-off.
                it->second.end = (double) e.sample;
                timeline.played.push_back (it->second);
                sounding.erase (it);
            }
            else
            {
                ++report.strayNoteOffs;
            }
        }

        for (auto& [key, interval] : sounding)
        {
            ++report.leftSounding;
            // An infinite end makes a matched interval count as held too long for any finite
            // bound. It is the key's latest to start, so appending it keeps the list in order.
            interval.end = std::numeric_limits<double>::infinity();
            keys[key].played.push_back (interval);
        }
    }

    for (const auto& [key, timeline] : keys)
    {
        report.expectedIntervals += (int) timeline.expected.size();
        report.playedIntervals += (int) timeline.played.size();
        report.expectedNoteOns += (int) timeline.expectedOns.size();
        report.playedNoteOns += (int) timeline.playedOns.size();

        // Every note-on, re-strikes included, against the nearest one played.
        for (const double on : timeline.expectedOns)
        {
            double error = std::numeric_limits<double>::infinity();
            // The nearest note-on is either the first at or after the wanted time or the one
            // before it: for 1000 with 990 and 1030 played, the errors are 10 and 30. With none
            // played the error stays infinite.
            const auto it = std::lower_bound (timeline.playedOns.begin(), timeline.playedOns.end(), on);
            if (it != timeline.playedOns.end())
                error = std::min (error, *it - on);
            if (it != timeline.playedOns.begin())
                error = std::min (error, on - *(it - 1));
            if (error > report.worstStartError)
            {
                report.worstStartError = error;
                report.worstStart = where (key, { on, on, -1.0 });
            }
        }

        // Sounding intervals, in order: each expected one needs a played one starting within the bound.
        size_t next = 0;
        // Both lists ascend, so one forward walk is enough. With a bound of 10, wanted starts 1000
        // and 2000 and played starts 500, 1005 and 2050, 500 is unexpected, 1005 matches, 2000 is
        // missing, and 2050 is counted after the loop.
        for (const auto& wanted : timeline.expected)
        {
            while (next < timeline.played.size() && timeline.played[next].start < wanted.start - bound)
            {
                ++report.unexpected;
                ++next;
            }
            if (next == timeline.played.size() || timeline.played[next].start > wanted.start + bound)
            {
                ++report.missing;
                continue;
            }

            const auto& got = timeline.played[next++];
            const double endError = got.end - wanted.end;
            report.worstEndError = std::max (report.worstEndError, std::abs (endError));
            if (endError < -bound)
                ++report.cutShort;
            if (endError > bound)
                ++report.heldTooLong;

            // Compares lengths, so a late start adds to an early end: 1000 to 2000 played as 1005
            // to 1900 falls 105 short. An endless interval gives minus infinity and so never
            // reaches the integer casts below.
            const double shortfall = (wanted.end - wanted.start) - (got.end - got.start);
            if (shortfall > report.shortestShortfall)
            {
                report.shortestShortfall = shortfall;
                std::ostringstream text;
                text << (long long) (got.end - got.start) << " samples instead of " << (long long) (wanted.end - wanted.start)
                     << ", " << where (key, wanted);
                report.shortest = text.str();
            }
        }
        report.unexpected += (int) (timeline.played.size() - next);
    }
    return report;
}

std::string PlaybackReport::summarise() const
{
    std::ostringstream text;
    text << playedNoteOns << "/" << expectedNoteOns << " note-ons, " << playedIntervals << "/" << expectedIntervals
         << " sounding intervals, worst start error " << worstStartError << " and end error " << worstEndError
         << " samples (bound " << bound << "), " << cutShort << " cut short, " << lateNotes << " late starts, " << lateEnds
         << " late ends, " << droppedNotes << " dropped, " << carriedOver << " carried over into a new rendering";
    return text.str();
}

bool PlaybackReport::noteOnsMatch() const
{
    // Two expected note-ons can share one nearest played one, so the totals are compared as well:
    // 0 and 5 against a single one at 2 are within a bound of 10, but 2 against 1 fails. Expecting
    // nothing fails too.
    return expectedNoteOns > 0 && expectedNoteOns == playedNoteOns && worstStartError <= bound;
}

bool PlaybackReport::passed() const
{
    // Late, dropped and carried-over notes are left out, since the expected playback already
    // allows for them.
    return noteOnsMatch() && missing == 0 && unexpected == 0 && cutShort == 0 && heldTooLong == 0 && strayNoteOffs == 0
        && leftSounding == 0;
}

std::string PlaybackReport::describe() const
{
    std::ostringstream text;
    text << "bound " << bound << " samples\n"
         << "  sounding intervals: expected " << expectedIntervals << ", played " << playedIntervals
         << "; note-ons: expected " << expectedNoteOns << ", played " << playedNoteOns << "\n"
         << "  notes cut short: " << cutShort;
    if (! shortest.empty())
        text << " (shortest against its schedule: " << shortest << ")";
    text << "\n  held too long: " << heldTooLong << ", missing: " << missing << ", unexpected: " << unexpected << "\n"
         << "  worst start error: " << worstStartError << " samples";
    if (! worstStart.empty())
        text << " (" << worstStart << ")";
    text << ", worst end error: " << worstEndError << " samples\n"
         << "  stray note-offs: " << strayNoteOffs << ", left sounding after stop: " << leftSounding << "\n"
         << "  skipped cycles (expected): " << lateNotes << " notes start late, " << lateEnds << " end late, "
         << droppedNotes << " dropped\n"
         << "  notes sounding on into a new rendering (expected): " << carriedOver;
    return text.str();
}

} // namespace KorvuHostTest
