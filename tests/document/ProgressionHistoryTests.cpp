/*
 * Tests the undo history on its own, with small one-slot progressions in place of generated
 * phrases. Pushing adds a step after the current one and drops those ahead; a full history loses
 * its oldest step. Both step calls take what the user has now, because it may differ from the
 * recorded step: a difference is recorded first, and only then is the step taken. The tests pass a
 * matching snapshot when they want plain movement.
 */
#include "document/ProgressionHistory.h"

#include <gtest/gtest.h>

using namespace Korvu;

namespace
{
using Snapshot = ProgressionHistory::Snapshot;

/** A one-slot progression told apart by its chord degree, as step number n. */
Snapshot step (int n, int lengthBars = 8, std::uint32_t seed = 1337)
{
    ChordEvent slot;
    slot.spec.degree = n;
    // The slot fills the whole length at four beats a bar, 32 beats for 8 bars, so a different
    // lengthBars changes the slot as well.
    slot.lengthBeats = 4.0 * lengthBars;
    return { { slot }, lengthBars, seed };
}

int stepNumber (const std::optional<Snapshot>& snapshot)
{
    // Degrees in these tests start at 1, so -1 cannot be mistaken for a step. It covers both a
    // refused step and an empty progression.
    return snapshot && ! snapshot->events.empty() ? snapshot->events[0].spec.degree : -1;
}

/** Where the history stands: position, count, and which ways it can step. */
struct Place
{
    // The position counts from 1 and is 0 when nothing is recorded.
    int position, count;
    bool back, forward;
};

bool operator== (const Place& a, const Place& b)
{
    return a.position == b.position && a.count == b.count && a.back == b.back && a.forward == b.forward;
}

std::ostream& operator<< (std::ostream& out, const Place& p)
{
    return out << p.position << "/" << p.count << (p.back ? " back" : "") << (p.forward ? " forward" : "");
}

Place placeOf (const ProgressionHistory& history)
{
    return { history.getPositionOneBased(), history.getCount(), history.canStepBack(), history.canStepForward() };
}

// Steps are numbered from 1 in the order they are pushed, so with nothing dropped the step at
// position n has degree n.
ProgressionHistory withSteps (int count, int maxEntries = ProgressionHistory::kDefaultMaxEntries)
{
    ProgressionHistory history (maxEntries);
    for (int n = 1; n <= count; ++n)
        history.push (step (n));
    return history;
}

//==============================================================================
TEST (ProgressionHistory, StepsBackAndForwardThroughWhatWasPushed)
{
    auto history = withSteps (3);
    EXPECT_EQ (placeOf (history), (Place { 3, 3, true, false }));

    // Each step reports the progression it lands on; current is what the user has there.
    EXPECT_EQ (stepNumber (history.stepBack (step (3))), 2);
    EXPECT_EQ (placeOf (history), (Place { 2, 3, true, true }));
    EXPECT_EQ (stepNumber (history.stepBack (step (2))), 1);
    EXPECT_EQ (placeOf (history), (Place { 1, 3, false, true }));
    EXPECT_FALSE (history.stepBack (step (1)).has_value()) << "nothing before the first step";
    EXPECT_EQ (placeOf (history), (Place { 1, 3, false, true }));

    EXPECT_EQ (stepNumber (history.stepForward (step (1))), 2);
    EXPECT_EQ (stepNumber (history.stepForward (step (2))), 3);
    EXPECT_FALSE (history.stepForward (step (3)).has_value()) << "nothing after the last step";
    EXPECT_EQ (placeOf (history), (Place { 3, 3, true, false }));
}

TEST (ProgressionHistory, AStepReturnsTheWholeSnapshot)
{
    ProgressionHistory history;
    // Length and seed differ between the two steps, so a step that restored only the slots would
    // be caught.
    history.push (step (1, 5, 42u));
    history.push (step (2, 9, 7u));
    const auto back = history.stepBack (step (2, 9, 7u));
    ASSERT_TRUE (back.has_value());
    EXPECT_EQ (back->events, step (1, 5, 42u).events);
    EXPECT_EQ (back->lengthBars, 5);
    EXPECT_EQ (back->seed, 42u);
}

TEST (ProgressionHistory, APushAfterSteppingBackDropsTheStepsAhead)
{
    auto history = withSteps (5);
    history.stepBack (step (5));
    history.stepBack (step (4));
    // The history stands at step 3 of 5 here. The push drops 4 and 5 and leaves 1, 2, 3, 9, so the
    // place is 4 of 4.
    history.push (step (9));
    EXPECT_EQ (placeOf (history), (Place { 4, 4, true, false }));

    EXPECT_EQ (stepNumber (history.stepBack (step (9))), 3);
    EXPECT_EQ (stepNumber (history.stepForward (step (3))), 9) << "the new step replaced 4 and 5";
}

TEST (ProgressionHistory, AnEmptyProgressionIsNotRecorded)
{
    auto history = withSteps (2);
    // This snapshot has no slots. The history ignores it and stays on step 2.
    history.push ({});
    EXPECT_EQ (placeOf (history), (Place { 2, 2, true, false }));
}

TEST (ProgressionHistory, ClearForgetsEveryStep)
{
    auto history = withSteps (4);
    history.clear();
    EXPECT_EQ (placeOf (history), (Place { 0, 0, false, false }));
    // With nothing recorded, stepping neither records nor finds anything.
    EXPECT_FALSE (history.stepBack (step (8)).has_value());
    EXPECT_FALSE (history.stepForward (step (8)).has_value());
    EXPECT_EQ (placeOf (history), (Place { 0, 0, false, false }));

    history.push (step (6));
    EXPECT_EQ (placeOf (history), (Place { 1, 1, false, false }));
}

//==============================================================================
struct CapCase
{
    int maxEntries, pushes, expectedCount;
};

std::ostream& operator<< (std::ostream& out, const CapCase& c) { return out << c.pushes << " into " << c.maxEntries; }

class HistoryCap : public ::testing::TestWithParam<CapCase> {};

TEST_P (HistoryCap, AFullHistoryForgetsItsOldestSteps)
{
    const auto& c = GetParam();
    auto history = withSteps (c.pushes, c.maxEntries);
    EXPECT_EQ (placeOf (history), (Place { c.expectedCount, c.expectedCount, c.expectedCount > 1, false }));

    // Walk to the oldest step that is left: the newest expectedCount pushes remain.
    std::optional<Snapshot> landed = step (c.pushes);
    // With room for 3 and 10 pushes, steps 8, 9 and 10 remain: the loop lands on 9 and 8, and one
    // more step back finds nothing. With room for 1 the loop does not run at all.
    for (int n = c.pushes - 1; n > c.pushes - c.expectedCount; --n)
    {
        // Passing back the snapshot just landed on keeps the history from recording an unsaved
        // change on the way.
        landed = history.stepBack (*landed);
        // This must be an ASSERT: if a step were refused, landed would be empty, and the next
        // round would read through it.
        ASSERT_EQ (stepNumber (landed), n);
    }
    EXPECT_FALSE (history.stepBack (*landed).has_value());
}

// Sizes of 0 and below still keep one step. The first three cases sit just above, at and just
// below the default-sized limit of 30.
INSTANTIATE_TEST_SUITE_P (Sizes, HistoryCap, ::testing::Values (
    CapCase { 30, 31, 30 }, CapCase { 30, 30, 30 }, CapCase { 30, 29, 29 }, CapCase { 3, 10, 3 },
    CapCase { 1, 4, 1 }, CapCase { 0, 4, 1 }, CapCase { -5, 2, 1 }));

//==============================================================================
/** What the user changed on the current step without an edit of its own recording it. */
struct UnsavedCase
{
    const char* name;
    Snapshot current;
    bool recorded;
};

std::ostream& operator<< (std::ostream& out, const UnsavedCase& c) { return out << c.name; }

Snapshot withLockedSlot()
{
    auto s = step (3);
    // Degree, length and seed stay those of step 3, so the lock is the only difference the history
    // can notice.
    s.events[0].locked = true;
    return s;
}

class UnsavedChanges : public ::testing::TestWithParam<UnsavedCase> {};

// The current step is 3 of 3 (slot degree 3, 8 bars, seed 1337) before each case.
TEST_P (UnsavedChanges, AreRecordedBeforeSteppingBack)
{
    const auto& c = GetParam();
    auto history = withSteps (3);
    const auto back = history.stepBack (c.current);
    // A recorded change becomes step 4, so stepping back lands on 3. Without a change nothing is
    // added, and the step goes from 3 to 2.
    EXPECT_EQ (stepNumber (back), 3 - (c.recorded ? 0 : 1));
    EXPECT_EQ (history.getCount(), c.recorded ? 4 : 3);

    // Forward again returns exactly what the user had.
    const auto forward = history.stepForward (*back);
    ASSERT_TRUE (forward.has_value());
    EXPECT_EQ (forward->events, c.current.events);
    EXPECT_EQ (forward->lengthBars, c.current.lengthBars);
    EXPECT_EQ (forward->seed, c.current.seed);
}

INSTANTIATE_TEST_SUITE_P (Changes, UnsavedChanges, ::testing::Values (
    UnsavedCase { "Nothing", step (3), false },
    UnsavedCase { "TheSlots", step (4), true },
    UnsavedCase { "ALock", withLockedSlot(), true },
    UnsavedCase { "TheLength", step (3, 5), true },
    UnsavedCase { "TheSeed", step (3, 8, 99u), true }),
    [] (const ::testing::TestParamInfo<UnsavedCase>& param) { return std::string (param.param.name); });

TEST (UnsavedChanges, RecordedOnAStepForwardTheyEndTheStepsAhead)
{
    // An unsaved change is an edit like any other: the steps ahead of it go.
    auto history = withSteps (3);
    // The history now stands on step 2 of 3.
    history.stepBack (step (3));
    // Step 7 does not match step 2, so it is recorded after it and step 3 is dropped. That leaves
    // 1, 2, 7 with nothing ahead, and the step forward comes back empty.
    EXPECT_FALSE (history.stepForward (step (7)).has_value());
    EXPECT_EQ (placeOf (history), (Place { 3, 3, true, false }));
    EXPECT_EQ (stepNumber (history.stepBack (step (7))), 2);
}
} // namespace
