/*
 * Turns MIDI events into notes measured in beats and picks up the earliest tempo and time
 * signature on the way. The overload for bytes parses them and passes the file to the other
 * overload, which chooses a scale from timestamps to beats and walks the tracks one by one. Each
 * track gets its own TrackNotes, so held notes and pedal state do not cross tracks, while all of
 * them write to one shared list. Notes arrive there as they close, not as they start, hence the
 * sort at the end.
 */
#include "analysis/MidiNoteReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace Korvu
{
namespace
{
    constexpr int kDrumChannel = 10;
    constexpr double kShortestNoteBeats = 0.25;  // for a note that never ends and starts at the file's end
    constexpr double kTempoOfTimecodeFiles = 120.0;

    // A struck note that has not been written out yet. With releasedUnderPedal set, its key is up
    // and the pedal alone holds it.
    struct OpenNote
    {
        int channel;
        int pitch;
        int velocity;
        double start;
        bool releasedUnderPedal;
    };

    /** Pairs one track's note-ons with their ends. */
    class TrackNotes
    {
    public:
        explicit TrackNotes (std::vector<HeardNote>& destination) : out (destination) {}

        void noteOn (int channel, int pitch, int velocity, double beat)
        {
            // A re-struck pitch ends the one still sounding on its channel.
            closeWhere ([&] (const OpenNote& o) { return o.channel == channel && o.pitch == pitch; }, beat);
            // The close above leaves at most one open note for a channel and pitch.
            open.push_back ({ channel, pitch, velocity, beat, false });
        }

        void noteOff (int channel, int pitch, double beat)
        {
            const auto it = std::find_if (open.begin(), open.end(), [&] (const OpenNote& o)
                                          { return o.channel == channel && o.pitch == pitch && ! o.releasedUnderPedal; });
            if (it == open.end())
                return;
            // With the pedal down the note is only marked: struck at beat 0, released at 1 and
            // freed by the pedal at 3, it lasts 3 beats.
            if (pedalDown[(size_t) channel])
                it->releasedUnderPedal = true;
            else
                closeWhere ([&] (const OpenNote& o) { return &o == &*it; }, beat);
        }

        // Lifting the pedal ends the marked notes on this channel; keys still held stay open.
        void pedal (int channel, bool down, double beat)
        {
            pedalDown[(size_t) channel] = down;
            if (! down)
                closeWhere ([&] (const OpenNote& o) { return o.channel == channel && o.releasedUnderPedal; }, beat);
        }

        void finish (double fileEnd)
        {
            for (const auto& o : open)
                out.push_back ({ o.start, std::max (fileEnd - o.start, kShortestNoteBeats), o.pitch, o.velocity });
            open.clear();
        }

    private:
        template <typename Predicate>
        void closeWhere (Predicate&& matches, double beat)
        {
            for (auto it = open.begin(); it != open.end();)
            {
                if (! matches (*it))
                {
                    ++it;
                    continue;
                }
                out.push_back ({ it->start, beat - it->start, it->pitch, it->velocity });
                it = open.erase (it);
            }
        }

        std::vector<HeardNote>& out;
        std::vector<OpenNote> open;
        // Seventeen entries let channels 1 to 16 index directly, with 0 unused. The pedal starts
        // up on all of them.
        std::array<bool, 17> pedalDown {};
    };
} // namespace

std::optional<MidiFileNotes> MidiNoteReader::read (const void* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return std::nullopt;

    // The stream reads the caller's bytes in place, so they must stay valid until parsing is done.
    juce::MemoryInputStream stream (data, size, false);
    juce::MidiFile file;

    // A file cut short still gives the tracks before the cut; only bytes
    // that never were a MIDI file give none.
    const bool complete = file.readFrom (stream, false);
    // A time format of 0 gives no ticks per beat to divide by, so it is turned away here.
    if ((! complete && file.getNumTracks() == 0) || file.getTimeFormat() == 0)
        return std::nullopt;

    return read (file);
}

MidiFileNotes MidiNoteReader::read (const juce::MidiFile& source)
{
    MidiFileNotes result;

    // Timecode files count frames, not beats: their seconds become beats at a fixed tempo.
    juce::MidiFile timecodeCopy;
    // The pointer lets a converted copy stand in for the source, which is const and stays as it
    // was.
    const juce::MidiFile* file = &source;
    double beatsPerTick = 1.0;
    if (source.getTimeFormat() > 0)
    {
        // At 480 ticks per quarter note, tick 960 is beat 2.
        beatsPerTick = 1.0 / source.getTimeFormat();
    }
    else
    {
        timecodeCopy = source;
        timecodeCopy.convertTimestampTicksToSeconds();
        file = &timecodeCopy;
        // Timestamps are seconds by now, and 120 / 60 gives 2 beats a second: an event at 1.5 s
        // falls on beat 3.
        beatsPerTick = kTempoOfTimecodeFiles / 60.0;
    }

    const double fileEnd = file->getLastTimestamp() * beatsPerTick;
    // Starts above any real beat so that the first event found is taken. On equal beats the one
    // met first, in track order, stays.
    double tempoAt = std::numeric_limits<double>::max();
    double signatureAt = std::numeric_limits<double>::max();

    for (int t = 0; t < file->getNumTracks(); ++t)
    {
        TrackNotes track (result.notes);
        for (const auto* holder : *file->getTrack (t))
        {
            const auto& m = holder->message;
            const double beat = m.getTimeStamp() * beatsPerTick;

            if (m.isTempoMetaEvent() && beat < tempoAt && m.getTempoSecondsPerQuarterNote() > 0.0)
            {
                // For example, 461538 microseconds a beat give about 13000.01 before rounding,
                // which becomes 130 bpm.
                tempoAt = beat;
                // Files store whole microseconds a beat: to the hundredth, the tempo that was meant.
                result.bpm = std::round (6000.0 / m.getTempoSecondsPerQuarterNote()) / 100.0;
            }
            else if (m.isTimeSignatureMetaEvent() && beat < signatureAt)
            {
                int numerator = 4, denominator = 4;
                m.getTimeSignatureInfo (numerator, denominator);
                if (numerator > 0 && denominator > 0)
                {
                    // Set only for a usable signature, so a bad one does not block a later one.
                    // 6/8 gives 6 * 4 / 8 = 3 quarter notes a bar.
                    signatureAt = beat;
                    result.beatsPerBar = numerator * 4.0 / denominator;
                }
            }

            // JUCE reports channel 0 for messages without a channel, such as meta events. Skipping
            // them also keeps the index into pedalDown in range.
            const int channel = m.getChannel();
            if (channel < 1 || channel > 16)
                continue;

            // JUCE's isNoteOn is false for velocity 0, so such a message falls through to the
            // note-off branch.
            if (m.isNoteOn())
            {
                if (channel == kDrumChannel)
                    ++result.drumNotes;
                else
                    track.noteOn (channel, m.getNoteNumber(), m.getVelocity(), beat);
            }
            else if (m.isNoteOff (true))
            {
                track.noteOff (channel, m.getNoteNumber(), beat);
            }
            else if (m.isSustainPedalOn() || m.isSustainPedalOff())
            {
                track.pedal (channel, m.isSustainPedalOn(), beat);
            }
        }
        track.finish (fileEnd);
    }

    // A stable sort keeps notes that start together in the order they were written, so equal input
    // gives equal output.
    std::stable_sort (result.notes.begin(), result.notes.end(),
                      [] (const HeardNote& a, const HeardNote& b) { return a.startBeat < b.startBeat; });
    return result;
}

} // namespace Korvu
