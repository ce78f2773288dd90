/*
 * Drives the document's slot edits through its public calls and compares the event snapshots taken
 * before and after each one. Except for the random run at the end, the tests start from equal
 * slots of 4 beats, so the expected starts and lengths can be worked out by hand. The history
 * count tells edits that record a snapshot from those that must not. The last test mixes the edits
 * at random and checks that the notes and the schedule still follow from the events.
 */
#include "DocumentFixture.h"

#include <gtest/gtest.h>

using namespace Korvu;

namespace
{
/** A document whose progression is one slot per bar. */
void useOneSlotPerBar (KorvuDocument& document, int bars, std::uint32_t seed = 21)
{
    // Both settings must be in place before the phrase is generated, because the slots come out of
    // that call. With bars = 4 they start at beats 0, 4, 8 and 12, and the fixed seed gives a test
    // the same chords on every run.
    document.setSetting (SettingId::phrasing, PhrasingMode::Simple);
    document.setSetting (SettingId::lengthBars, bars);
    document.generateNewPhrase (seed);
}

using Span = std::pair<double, double>;  // start, length

// Keeps only the timing, in timeline order, so a whole progression can be compared in one line.
// Exact comparison of doubles works here because grid values such as 5.5 have an exact binary
// form.
std::vector<Span> spansOf (const Timeline& timeline)
{
    std::vector<Span> spans;
    for (const auto& e : timeline)
        spans.emplace_back (e.startBeat, e.lengthBeats);
    return spans;
}

// An edit that adds, removes or reorders slots has to leave the stored index equal to the
// position, or the two would name different slots.
void expectRenumbered (const Timeline& timeline)
{
    for (size_t i = 0; i < timeline.size(); ++i)
        EXPECT_EQ (timeline[i].index, (int) i);
}

//==============================================================================
TEST (DeleteSlot, TheFirstSlotGivesItsTimeToTheNext)
{
    KorvuTest::FreshDocument document;
    useOneSlotPerBar (document, 2);
    const auto before = document.getEventsSnapshot();
    const int history = document.getHistoryPosition().count;

    // Nothing comes before slot 0 to take over its beats, so the slot after it moves from beat 4
    // to 0 and grows from 4 to 8 beats.
    document.deleteChordSlot (0);
    const auto after = document.getEventsSnapshot();
    ASSERT_EQ (after.size(), 1u);
    EXPECT_EQ (spansOf (after), (std::vector<Span> { { 0.0, 8.0 } }));
    // The survivor is compared with the old slot 1: it takes the deleted slot's time but keeps its
    // own chord and notes.
    EXPECT_EQ (after[0].spec, before[1].spec);
    EXPECT_EQ (after[0].notes, before[1].notes) << "nothing is re-voiced";
    EXPECT_FALSE (after[0].anticipated);
    EXPECT_EQ (document.getHistoryPosition().count, history + 1);

    document.deleteChordSlot (0);  // a single slot cannot be deleted
    EXPECT_EQ (document.getEventsSnapshot(), after);
}

TEST (DeleteSlot, TheLastSlotExtendsTheOneBefore)
{
    KorvuTest::FreshDocument document;
    useOneSlotPerBar (document, 4);
    const auto before = document.getEventsSnapshot();
    // Slot 3 covers beats 12 to 16. Slot 2 takes them over and runs from 8 to 16, so the phrase
    // keeps its length.
    document.deleteChordSlot (3);
    const auto after = document.getEventsSnapshot();
    EXPECT_EQ (spansOf (after), (std::vector<Span> { { 0, 4 }, { 4, 4 }, { 8, 8 } }));
    EXPECT_EQ (after[2].spec, before[2].spec);
    expectRenumbered (after);
}

//==============================================================================
TEST (MoveSlot, MovingTheFirstSlotToTheEndRotatesTheOrder)
{
    KorvuTest::FreshDocument document;
    useOneSlotPerBar (document, 4);
    const auto before = document.getEventsSnapshot();
    // The second argument is a gap, counted in the order before the move, not a slot number. Four
    // slots have gaps 0 to 4, and 4 lies behind the last slot.
    document.moveChordSlot (0, 4);
    const auto after = document.getEventsSnapshot();

    ASSERT_EQ (after.size(), 4u);
    EXPECT_EQ (spansOf (after), (std::vector<Span> { { 0, 4 }, { 4, 4 }, { 8, 4 }, { 12, 4 } }));
    // Entry i is the old number of the slot now at place i: the three later slots step forward and
    // the old first one ends up last.
    const size_t order[] { 1, 2, 3, 0 };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE (isSameChord (after[i].spec, before[order[i]].spec)) << i;
    expectRenumbered (after);
}

TEST (MoveSlot, OntoItsOwnPlaceNothingHappens)
{
    KorvuTest::FreshDocument document;
    useOneSlotPerBar (document, 4);
    const auto before = document.getEventsSnapshot();
    const int history = document.getHistoryPosition().count;
    // Gap 1 lies right behind slot 0 and gap 0 right before it, so either leaves the order alone;
    // 2 to 3 is the same case further on. Slots -1 and 9 do not exist. None of these may add a
    // history entry.
    for (auto [from, to] : { std::pair { 0, 1 }, { 0, 0 }, { 2, 3 }, { -1, 2 }, { 9, 0 } })
        document.moveChordSlot (from, to);
    EXPECT_EQ (document.getEventsSnapshot(), before);
    EXPECT_EQ (document.getHistoryPosition().count, history);
}

TEST (MoveSlot, AnOddLengthShiftsTheRestOffTheBeat)
{
    KorvuTest::FreshDocument document;
    useOneSlotPerBar (document, 4);
    // Boundary 2 lies between slots 2 and 3. Dragging it from 12 to 14.5 also makes slot 2 longer,
    // 6.5 beats instead of 4.
    document.resizeBoundaryBetweenSlots (2, 14.5);  // slot 3 is now 1.5 beats long
    ASSERT_EQ (spansOf (document.getEventsSnapshot()).back(), (Span { 14.5, 1.5 }));

    document.moveChordSlot (3, 0);
    const auto after = document.getEventsSnapshot();
    // Lengths travel with their slots and the starts are summed anew: 1.5 + 4 = 5.5, 5.5 + 4 =
    // 9.5, and 9.5 + 6.5 still ends at 16.
    EXPECT_EQ (spansOf (after), (std::vector<Span> { { 0, 1.5 }, { 1.5, 4 }, { 5.5, 4 }, { 9.5, 6.5 } }));
    EXPECT_FALSE (after[0].anticipated);
    for (size_t i = 1; i < after.size(); ++i)
        EXPECT_TRUE (after[i].anticipated) << "a start on .5 is a push";
}

//==============================================================================
struct BoundaryCase
{
    // The beat the boundary is dragged to, before snapping and limiting.
    double drag;
    double expectedBoundary;
};

class BoundaryDrag : public ::testing::TestWithParam<BoundaryCase> {};

// The phrase is 8 beats long and its one inner boundary starts at beat 4. Since each side must
// keep half a beat, the boundary can only land between 0.5 and 7.5.
TEST_P (BoundaryDrag, SnapsToHalfBeatsAndLeavesHalfABeatEachSide)
{
    KorvuTest::FreshDocument document;
    useOneSlotPerBar (document, 2);
    const auto before = document.getEventsSnapshot();
    const int history = document.getHistoryPosition().count;

    document.resizeBoundaryBetweenSlots (0, GetParam().drag);
    const auto after = document.getEventsSnapshot();
    const double boundary = GetParam().expectedBoundary;
    // The second slot gets whatever the first leaves, so the two lengths add up to 8 wherever the
    // boundary lands.
    EXPECT_EQ (spansOf (after), (std::vector<Span> { { 0, boundary }, { boundary, 8 - boundary } }));
    // A start counts as anticipated when it has a fraction: 7.5 differs from its floor 7, while
    // 4.0 does not.
    EXPECT_EQ (after[1].anticipated, boundary != std::floor (boundary));
    EXPECT_EQ (after[0].notes, before[0].notes) << "resizing never re-voices";
    EXPECT_EQ (document.getHistoryPosition().count, history) << "and records no snapshot";
}

// Snapping alone would put 7.8 on 8.0 and 0.2 on 0.0, leaving an empty slot, so the limits give
// 7.5 and 0.5. The tie at 2.75 goes up to 3.0. The last two drags lie far outside the phrase and
// stop at the same limits.
INSTANTIATE_TEST_SUITE_P (Drags, BoundaryDrag, ::testing::Values (
    BoundaryCase { 7.8, 7.5 }, BoundaryCase { 0.2, 0.5 }, BoundaryCase { 4.02, 4.0 },
    BoundaryCase { 2.75, 3.0 }, BoundaryCase { -20.0, 0.5 }, BoundaryCase { 1e9, 7.5 }));

// A plain TEST may share this suite name, because the parameterised tests are registered under the
// prefix Drags/ and so form a suite of their own.
TEST (BoundaryDrag, NeedsAFollowingSlotAndRoom)
{
    KorvuTest::FreshDocument document;
    useOneSlotPerBar (document, 2);
    const auto before = document.getEventsSnapshot();
    document.resizeBoundaryBetweenSlots (1, 6.0);  // no slot after the last
    document.resizeBoundaryBetweenSlots (-1, 2.0);
    // NaN compares false with any limit, so a clamp alone could let it through into the starts and
    // lengths. The edit has to leave the timeline as it was.
    document.resizeBoundaryBetweenSlots (0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (document.getEventsSnapshot(), before);
}

//==============================================================================
struct SplitCase
{
    // The slot's length before the cut, and below it the length its first part must have; the
    // second part gets the rest.
    double length;
    double first;
};

class SplitSlot : public ::testing::TestWithParam<SplitCase> {};

TEST_P (SplitSlot, CutsOnTheHalfBeatGridAndRerollsTheSecondHalf)
{
    KorvuTest::FreshDocument document;
    useOneSlotPerBar (document, 2);
    // Shape slot 0 to the wanted length by dragging its boundary.
    document.resizeBoundaryBetweenSlots (0, GetParam().length);
    const auto before = document.getEventsSnapshot();
    // The cut is only meaningful if the drag gave exactly the wanted length, so this is settled
    // before splitting.
    ASSERT_DOUBLE_EQ (before[0].lengthBeats, GetParam().length);

    document.splitChordSlot (0);
    const auto after = document.getEventsSnapshot();
    ASSERT_EQ (after.size(), 3u);
    EXPECT_EQ (spansOf (after)[0], (Span { 0.0, GetParam().first }));
    EXPECT_EQ (spansOf (after)[1], (Span { GetParam().first, GetParam().length - GetParam().first }));
    EXPECT_EQ (after[1].anticipated, GetParam().first != std::floor (GetParam().first));
    EXPECT_TRUE (isSameChord (after[0].spec, before[0].spec));
    expectRenumbered (after);
}

// The cut falls at half the length, and a half that misses the grid goes up to the next half beat.
// For 1.5 the middle is 0.75, so the parts are 1.0 and 0.5; for 2.5 it is 1.25, giving 1.5 and
// 1.0.
INSTANTIATE_TEST_SUITE_P (Lengths, SplitSlot, ::testing::Values (
    SplitCase { 4.0, 2.0 }, SplitCase { 3.0, 1.5 }, SplitCase { 1.0, 0.5 }, SplitCase { 1.5, 1.0 }, SplitCase { 2.5, 1.5 }));

TEST (SplitSlot, ALockedSlotKeepsItsLockOnTheFirstHalfOnly)
{
    KorvuTest::FreshDocument document;
    useOneSlotPerBar (document, 2);
    // The lock is set before the snapshot is taken, so the comparison below is with the slot as it
    // was when split.
    document.toggleSlotLock (1);
    const auto before = document.getEventsSnapshot();
    document.splitChordSlot (1);
    const auto after = document.getEventsSnapshot();
    ASSERT_EQ (after.size(), 3u);
    EXPECT_TRUE (after[1].locked);
    // Equal sizes are asserted first, since the loop reads both note lists with one index.
    ASSERT_EQ (after[1].notes.size(), before[1].notes.size());
    for (size_t i = 0; i < after[1].notes.size(); ++i)
        EXPECT_EQ (after[1].notes[i].pitch, before[1].notes[i].pitch) << "the locked half keeps its voicing";
    EXPECT_FALSE (after[2].locked);
    EXPECT_FALSE (isSameChord (after[2].spec, before[1].spec)) << "the second half gets its own chord";
}

TEST (SplitSlot, SlotsShorterThanABeatStayWhole)
{
    KorvuTest::FreshDocument document;
    useOneSlotPerBar (document, 2);
    // The shortest slot that can be cut is 1 beat, giving 0.5 and 0.5. Half a beat is already the
    // smallest part the grid allows.
    document.resizeBoundaryBetweenSlots (0, 0.5);
    const auto before = document.getEventsSnapshot();
    document.splitChordSlot (0);
    EXPECT_EQ (document.getEventsSnapshot(), before);
}

//==============================================================================
TEST (ChordEdits, RerollingALockedSlotKeepsTheLockAndChangesTheChord)
{
    KorvuTest::FreshDocument document;
    useOneSlotPerBar (document, 4);
    document.toggleSlotLock (2);
    const auto before = document.getEventsSnapshot();
    const int history = document.getHistoryPosition().count;

    // Rerolling one slot by name overrides its lock for the chord, yet the lock itself stays on.
    // The timing is untouched and exactly one history entry is added.
    document.rerollChordSlot (2);
    const auto after = document.getEventsSnapshot();
    EXPECT_TRUE (after[2].locked);
    EXPECT_FALSE (isSameChord (after[2].spec, before[2].spec));
    EXPECT_EQ (spansOf (after), spansOf (before));
    EXPECT_EQ (document.getHistoryPosition().count, history + 1);
}

TEST (ChordEdits, ReplacingPutsTheExactChordInAndMayLockIt)
{
    KorvuTest::FreshDocument document;
    useOneSlotPerBar (document, 4);
    const ChordSpec custom { 1, 8, ChordQuality::Augmented, -1, false };

    // The last argument decides the lock: false leaves the slot open here, and true locks slot 3
    // further down.
    document.replaceChordSlot (1, custom, false);
    auto after = document.getEventsSnapshot();
    EXPECT_EQ (after[1].spec, custom);
    EXPECT_FALSE (after[1].locked);
    ASSERT_FALSE (after[1].notes.empty());
    // The remainder by 12 drops the octave, so the first note may lie in any register: 44 and 56
    // both give 8.
    EXPECT_EQ (after[1].notes[0].pitch % 12, 8) << "voiced anew over its bass";

    document.replaceChordSlot (3, custom, true);
    EXPECT_TRUE (document.getEventsSnapshot()[3].locked);

    document.replaceChordSlot (4, custom, true);  // no such slot
    EXPECT_EQ (document.getEventsSnapshot().size(), 4u);
}

TEST (ChordEdits, LockingTouchesNothingElse)
{
    KorvuTest::FreshDocument document;
    useOneSlotPerBar (document, 4);
    const auto before = document.getEventsSnapshot();
    const auto notes = document.getPerformedNotesSnapshot();
    const int history = document.getHistoryPosition().count;
    document.toggleSlotLock (1);
    auto after = document.getEventsSnapshot();
    EXPECT_TRUE (after[1].locked);
    // Clearing the flag in the copy undoes the one expected difference, so the whole timeline can
    // then be compared at once.
    after[1].locked = false;
    EXPECT_EQ (after, before);
    EXPECT_EQ (document.getPerformedNotesSnapshot(), notes);
    EXPECT_EQ (document.getHistoryPosition().count, history);
    // There is no slot 7, and the call simply has to return.
    document.toggleSlotLock (7);
}

//==============================================================================
// After every edit the performance and the schedule match the progression.
TEST (EditSequences, ScheduleAlwaysMatchesTheProgression)
{
    for (std::uint32_t run = 1; run <= 8; ++run)
    {
        KorvuTest::FreshDocument document;
        document.setSetting (SettingId::playStyle, static_cast<PlayStyle> (run % kNumPlayStyles));
        // The generator is seeded with the run number, so a failure reported by run and step can
        // be repeated exactly.
        RandomGenerator rng (run);
        // Gives 0 to n - 1. n must be above zero, which holds for the slot counts because every
        // step asserts that events remain.
        const auto pick = [&rng] (int n) { return (int) (rng() % (std::uint32_t) n); };

        for (int step = 0; step < 40; ++step)
        {
            // Read again at each step, because splits, deletions, history steps and length changes
            // alter the number of slots.
            const int slots = (int) document.getEventsSnapshot().size();
            switch (pick (11))
            {
                // Picking from slots + 1 numbers sometimes names the slot just past the end, so
                // edits of a slot that does not exist are covered too.
                case 0: document.toggleSlotLock (pick (slots + 1)); break;
                case 1: document.rerollChordSlot (pick (slots + 1)); break;
                case 2: document.replaceChordSlot (pick (slots), { pick (12), pick (12), static_cast<ChordQuality> (pick (20)), -1, false }, pick (2) == 0); break;
                case 3: document.splitChordSlot (pick (slots)); break;
                case 4: document.deleteChordSlot (pick (slots)); break;
                // Here the extra number is a valid target, the gap behind the last slot.
                case 5: document.moveChordSlot (pick (slots), pick (slots + 1)); break;
                case 6: document.resizeBoundaryBetweenSlots (pick (slots), pick (64) * 0.37); break;
                // Gives drags from 0 to 23.31 beats, mostly off the half-beat grid and in short
                // phrases often past the end.
                case 7: document.stepHistoryBack(); break;
                case 8: document.stepHistoryForward(); break;
                case 9: document.mutateCurrentPhrase(); break;
                default: document.setSetting (SettingId::lengthBars, 1 + pick (16)); break;
            }

            const auto events = document.getEventsSnapshot();
            ASSERT_FALSE (events.empty());
            const double phrase = 4.0 * document.settings().getLengthBars();
            EXPECT_NEAR (events.back().getEndBeat(), phrase, 0.01) << "run " << run << " step " << step;
            for (size_t i = 0; i < events.size(); ++i)
            {
                EXPECT_EQ (events[i].index, (int) i);
                if (i > 0)
                {
                    // Each slot starts where the one before ends, so there are neither gaps nor
                    // overlaps.
                    EXPECT_NEAR (events[i].startBeat, events[i - 1].getEndBeat(), 1e-9);
                }
                EXPECT_FALSE (events[i].notes.empty());
            }

            // Rendering the current events afresh, with the current settings and seed, must give
            // the notes the document holds. An edit that changed the events without updating the
            // notes would show up here.
            const auto expected = PerformanceEngine().renderPerformance (events, document.settings().gatherPerformanceParams (document.getCurrentSeed()));
            EXPECT_EQ (document.getPerformedNotesSnapshot(), expected) << "run " << run << " step " << step;
            // The schedule holds two entries for each performed note, so 12 notes need 24.
            EXPECT_EQ (document.getScheduledEventsSnapshot().size(), expected.size() * 2);
        }
    }
}
} // namespace
