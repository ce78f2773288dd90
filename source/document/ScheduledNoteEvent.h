#pragma once

#include "performance/PerformanceTypes.h"

namespace Korvu
{

/** One note-on or note-off of the schedule, in beats from the phrase start. */
struct ScheduledNoteEvent
{
    double beat = 0.0;
    int pitch = 60;
    int velocity = 0;
    bool isNoteOn = false;
    StemType stem = StemType::Chords;
};

inline bool operator== (const ScheduledNoteEvent& a, const ScheduledNoteEvent& b) noexcept
{
    return a.beat == b.beat && a.pitch == b.pitch && a.velocity == b.velocity && a.isNoteOn == b.isNoteOn && a.stem == b.stem;
}

inline bool operator!= (const ScheduledNoteEvent& a, const ScheduledNoteEvent& b) noexcept { return ! (a == b); }

} // namespace Korvu
