/*
 * Exercises a queue that takes short MIDI messages stamped with a frame and hands each out one
 * period later, cycle by cycle. The tests fill it through pushNote, drain one cycle at a time
 * through popCycle, and compare the offsets and note numbers that come out. Frames are unsigned
 * 32-bit counts that wrap, so cycle starts are computed with wrapping arithmetic.
 */
#include "app/MidiCycleQueue.h"

#include <gtest/gtest.h>

#include <vector>

using Korvu::MidiCycleQueue;

namespace
{
constexpr std::uint32_t period = 256;

struct Written
{
    std::uint32_t offset;
    int note;

    bool operator== (const Written& other) const { return offset == other.offset && note == other.note; }
};

std::ostream& operator<< (std::ostream& out, const Written& w)
{
    return out << "{" << w.offset << ", note " << w.note << "}";
}

void pushNote (MidiCycleQueue& queue, std::uint32_t frame, int note)
{
    const std::uint8_t bytes[] { 0x90, (std::uint8_t) note, 100 };
    // ASSERT_TRUE returns from this helper only, so a refused push marks the test as failed while
    // the test body runs on.
    ASSERT_TRUE (queue.push (frame, bytes, 3));
}

std::vector<Written> popCycle (MidiCycleQueue& queue, std::uint32_t cycleStart)
{
    std::vector<Written> written;
    // An offset is frame + period - cycleStart: a note made at 256017 and read in the cycle that
    // starts at 256256 comes out at 17. The bytes are read inside the callback, so no pointer
    // outlives it.
    queue.popDue (cycleStart, period, period, [&] (std::uint32_t offset, const std::uint8_t* data, int size)
    {
        EXPECT_EQ (size, 3);
        written.push_back ({ offset, data[1] });
    });
    return written;
}

// The JACK MIDI client may run before or after the client that made the
// notes in the same cycle: either way they come out one period later, at the
// offsets they were made at.
TEST (MidiCycleQueue, NotesComeOutOnePeriodLaterAtTheirOffsetsWhicheverClientRunsFirst)
{
    for (const auto consumerFirst : { true, false })
    {
        SCOPED_TRACE (consumerFirst ? "MIDI client first" : "MIDI client second");
        MidiCycleQueue queue;
        const std::uint32_t cycle = 1000 * period;

        std::vector<Written> inThisCycle;
        if (consumerFirst)
            inThisCycle = popCycle (queue, cycle);

        pushNote (queue, cycle + 0, 60);
        pushNote (queue, cycle + 17, 64);
        pushNote (queue, cycle + period - 1, 67);

        if (! consumerFirst)
            inThisCycle = popCycle (queue, cycle);

        EXPECT_TRUE (inThisCycle.empty());
        EXPECT_EQ (popCycle (queue, cycle + period), (std::vector<Written> { { 0, 60 }, { 17, 64 }, { period - 1, 67 } }));
        EXPECT_TRUE (popCycle (queue, cycle + 2 * period).empty());
    }
}

TEST (MidiCycleQueue, LateNotesGoOutAtTheStartInOrderAndLaterOnesWait)
{
    MidiCycleQueue queue;
    const std::uint32_t cycle = 50 * period;
    // With cycle at 12800 this note is made at 13000 and due at 13256. The first read starts at
    // 13312, 56 frames too late, so it is written at 0 rather than lost.
    pushNote (queue, cycle + 200, 60);          // due in the next cycle, which was skipped
    pushNote (queue, cycle + period + 5, 62);   // due at 5 in the cycle after
    pushNote (queue, cycle + period + 100, 64); // due at 100 there
    pushNote (queue, cycle + 3 * period, 65);   // not due until two cycles after that

    EXPECT_EQ (popCycle (queue, cycle + 2 * period), (std::vector<Written> { { 0, 60 }, { 5, 62 }, { 100, 64 } }));
    EXPECT_TRUE (popCycle (queue, cycle + 3 * period).empty());
    EXPECT_EQ (popCycle (queue, cycle + 4 * period), (std::vector<Written> { { 0, 65 } }));
}

TEST (MidiCycleQueue, OffsetsSurviveTheFrameCounterWrappingAround)
{
    MidiCycleQueue queue;
    // This is 4294967040. The note 100 frames on is due at 4294967396, which wraps to 100.
    // Comparing plain values would make it look long overdue in the cycle before the wrap.
    const std::uint32_t lastCycleBeforeWrap = 0u - period;
    pushNote (queue, lastCycleBeforeWrap + 100, 60);
    pushNote (queue, 3, 62); // the first cycle after the wrap

    EXPECT_TRUE (popCycle (queue, lastCycleBeforeWrap).empty());
    EXPECT_EQ (popCycle (queue, 0), (std::vector<Written> { { 100, 60 } }));
    EXPECT_EQ (popCycle (queue, period), (std::vector<Written> { { 3, 62 } }));
}

TEST (MidiCycleQueue, RefusesLongMessagesAndWhatDoesNotFitAndCountsThem)
{
    MidiCycleQueue queue;
    const std::uint8_t sysex[] { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 };
    EXPECT_FALSE (queue.push (0, sysex, 6));
    EXPECT_FALSE (queue.push (0, sysex, 0));

    const std::uint8_t noteOff[] { 0x80, 60, 0 };
    int accepted = 0;
    // The loop ends at the first refusal, which is counted as well: with the six-byte and the
    // empty message that makes three drops.
    while (queue.push (0, noteOff, 3))
        ++accepted;

    EXPECT_EQ (accepted, MidiCycleQueue::capacity - 1);
    EXPECT_EQ (queue.getNumDropped(), 3);

    int written = 0;
    // Messages stamped 0 are due at 256, the start of this cycle, so one read empties the queue.
    queue.popDue (period, period, period, [&] (std::uint32_t, const std::uint8_t*, int) { ++written; });
    EXPECT_EQ (written, accepted);
    EXPECT_TRUE (queue.push (0, noteOff, 3)) << "room again once read";
}
} // namespace
