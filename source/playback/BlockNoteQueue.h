#pragma once

#include "performance/PerformanceTypes.h"
#include "playback/NoteHolds.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace Korvu
{

/**
    The notes one audio block emits, put in time order before they go out.

    The phrase, a held slot and an audition each render their part of a block
    in turn, so their events arrive out of time order: a release at sample 100
    can be rendered after a note-on at sample 300. Written as they come, a
    note-on could follow its own note-off and stay on. Sorted by sample (and
    by arrival within a sample), the per-channel counting sees them as they
    will sound.

    Fixed storage; the audio thread owns it and it never allocates. Note-ons
    are refused when it is half full, so the note-offs that end them always
    find room.
*/
class BlockNoteQueue
{
public:
    struct Event
    {
        int sample = 0;
        std::uint32_t order = 0;
        int channel = 1;
        int pitch = 60;
        int velocity = 0;
        bool isNoteOn = false;
        StemType stem = StemType::Chords;
        // A note-on that takes over a holder the channel already counts (a
        // note carried across a schedule swap): struck again, counted once.
        bool takesOverHolder = false;
    };

    static constexpr std::size_t kCapacity = 8192;

    /** False when there is no room for a note-on; it is then not played at all. */
    bool add (const Event& event) noexcept
    {
        const auto limit = event.isNoteOn ? kCapacity / 2 : kCapacity;
        if (size >= limit)
            return false;
        events[size] = event;
        events[size].order = (std::uint32_t) size;
        ++size;
        return true;
    }

    /**
        Sends the block's events in time order: every note-on, and a note-off
        only where it ends a channel's pitch's last holder. Calls
        onEvent (event) for each logical event in that order, then empties.
    */
    template <typename OnEvent>
    void flush (juce::MidiBuffer& output, NoteHolds<16>& channelHolds, OnEvent&& onEvent)
    {
        // In place: std::sort does not allocate, and order makes it stable.
        std::sort (events.begin(), events.begin() + (std::ptrdiff_t) size, [] (const Event& a, const Event& b)
                   { return a.sample != b.sample ? a.sample < b.sample : a.order < b.order; });

        for (std::size_t i = 0; i < size; ++i)
        {
            const auto& e = events[i];
            if (e.isNoteOn)
            {
                if (! e.takesOverHolder)
                    channelHolds.hold (e.channel - 1, e.pitch);
                output.addEvent (juce::MidiMessage::noteOn (e.channel, e.pitch, (juce::uint8) e.velocity), e.sample);
            }
            else if (channelHolds.release (e.channel - 1, e.pitch))
            {
                output.addEvent (juce::MidiMessage::noteOff (e.channel, e.pitch), e.sample);
            }
            onEvent (e);
        }
        size = 0;
    }

    bool isEmpty() const noexcept { return size == 0; }

private:
    std::array<Event, kCapacity> events {};
    std::size_t size = 0;
};

} // namespace Korvu
