#pragma once

#include "ProcessorHarness.h"

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace KorvuTest
{

/** A note the schedule says should sound, in samples of the host's own clock. */
struct ExpectedNote
{
    double start = 0.0, end = 0.0;
    int channel = 1, pitch = 60;
};

/** A stretch of host time during which the plug-in was not called (a skipped cycle). */
struct Gap
{
    double from = 0.0, to = 0.0;
};

/**
    The processor's schedule laid out over [0, totalBeats) of host time, looping
    at the phrase end, with each stem on the channel the processor sends it on.
*/
inline std::vector<ExpectedNote> expectedNotesOf (const Korvu::KorvuAudioProcessor& processor, double samplesPerBeat,
                                                  double totalBeats)
{
    const auto schedule = processor.getDocument().getScheduledEventsSnapshot();
    const auto channels = processor.getDocument().settings().getStemChannels();
    const double phraseBeats = 4.0 * processor.getDocument().settings().getLengthBars();

    std::vector<ExpectedNote> notes;
    for (double loopStart = 0.0; loopStart < totalBeats; loopStart += phraseBeats)
    {
        // Each note-off ends the earliest open note of its stem and pitch.
        std::map<std::pair<int, int>, std::vector<double>> open;
        for (const auto& e : schedule)
        {
            const auto key = std::make_pair ((int) e.stem, e.pitch);
            if (e.isNoteOn)
            {
                open[key].push_back (e.beat);
                continue;
            }
            auto& starts = open[key];
            if (starts.empty())
                continue;
            const double start = loopStart + starts.front();
            starts.erase (starts.begin());
            if (start < totalBeats)
                notes.push_back ({ start * samplesPerBeat, (loopStart + e.beat) * samplesPerBeat,
                                   channels[(size_t) e.stem], e.pitch });
        }
    }
    return notes;
}

/** What a stream of emitted notes did against the notes expected of it. */
struct StreamReport
{
    int expected = 0;
    int missingStarts = 0;      // no note-on near where a note should start
    int cutShort = 0;           // the pitch went silent while a note should still sound
    int offsWithoutNote = 0;    // a note-off for a pitch that was not sounding
    int leftSounding = 0;       // still sounding at the end of the stream
    double worstStartError = 0.0;
    std::string firstProblem;

    bool clean() const { return missingStarts == 0 && cutShort == 0 && offsWithoutNote == 0; }

    std::string summary() const
    {
        std::ostringstream out;
        out << expected << " notes expected, " << missingStarts << " missing starts, " << cutShort << " cut short, "
            << offsWithoutNote << " note-offs without a note, " << leftSounding << " left sounding, worst start error "
            << worstStartError << " samples" << (firstProblem.empty() ? "" : "; first problem: " + firstProblem);
        return out.str();
    }
};

/**
    Checks an emitted stream against the expected notes: every note starts
    within tolerance samples of its time and its pitch sounds, on its channel,
    until tolerance samples before its end. Notes that started in a gap start
    late at the gap's end; notes that ended inside a gap are not asked for.
    Notes that begin at or after checkUntil are left out (the stream stopped).
*/
inline StreamReport checkNoteStream (const std::vector<EmittedNote>& emitted, const std::vector<ExpectedNote>& expected,
                                     double tolerance, double checkUntil, const std::vector<Gap>& gaps = {})
{
    StreamReport report;

    // The stream as sounding intervals per channel and pitch.
    std::map<std::pair<int, int>, std::vector<std::pair<double, double>>> intervals;
    std::map<std::pair<int, int>, double> soundingSince;
    std::map<std::pair<int, int>, std::vector<double>> onsets;
    for (const auto& n : emitted)
    {
        const auto key = std::make_pair (n.channel, n.pitch);
        if (n.isOn)
        {
            onsets[key].push_back ((double) n.sample);
            soundingSince.emplace (key, (double) n.sample);
            continue;
        }
        const auto it = soundingSince.find (key);
        if (it == soundingSince.end())
        {
            ++report.offsWithoutNote;
            continue;
        }
        intervals[key].push_back ({ it->second, (double) n.sample });
        soundingSince.erase (it);
    }
    report.leftSounding = (int) soundingSince.size();
    for (const auto& [key, since] : soundingSince)
        intervals[key].push_back ({ since, 1.0e300 });

    for (const auto& note : expected)
    {
        if (note.start >= checkUntil)
            continue;

        double start = note.start;
        bool endedInGap = false;
        for (const auto& gap : gaps)
        {
            if (note.end <= gap.to + tolerance && note.end > gap.from)
                endedInGap = true;
            if (note.start >= gap.from && note.start < gap.to)
                start = gap.to;  // starts late, at the first sample after the gap
        }
        if (endedInGap)
            continue;
        ++report.expected;

        const auto key = std::make_pair (note.channel, note.pitch);
        const auto describe = [&] (const char* what)
        {
            if (report.firstProblem.empty())
                report.firstProblem = std::string (what) + " pitch " + std::to_string (note.pitch) + " channel "
                                    + std::to_string (note.channel) + " at sample " + std::to_string ((long long) start)
                                    + " to " + std::to_string ((long long) note.end);
        };

        double bestError = 1.0e300;
        for (double onset : onsets[key])
            bestError = std::min (bestError, std::abs (onset - start));
        if (bestError > tolerance)
        {
            ++report.missingStarts;
            describe ("no start for");
        }
        else
        {
            report.worstStartError = std::max (report.worstStartError, bestError);
        }

        const double mustSoundFrom = start + tolerance;
        const double mustSoundUntil = std::min (note.end, checkUntil) - tolerance;
        if (mustSoundUntil <= mustSoundFrom)
            continue;
        bool covered = false;
        for (const auto& [from, to] : intervals[key])
            covered = covered || (from <= mustSoundFrom && to >= mustSoundUntil);
        if (! covered)
        {
            ++report.cutShort;
            describe ("cut short:");
        }
    }
    return report;
}

} // namespace KorvuTest
