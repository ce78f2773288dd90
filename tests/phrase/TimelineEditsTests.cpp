/*
 * Exercises the TimelineEdits functions that resize a timeline and split, delete, move or re-time
 * its slots. The usual path is to build a timeline with laidOut, run one edit, then compare the
 * result through spansOf, locksOf and expectWellFormed. Since laidOut gives slot i the chord
 * degree i, a slot can be traced back to its origin after the edit has renumbered it. Resizing
 * also takes a fill callback: noFill fails when called, while FillSpy records what it was handed.
 * Edits that can be refused return an empty optional, so their tests compare has_value before they
 * read the result.
 */
#include "phrase/TimelineEdits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <tuple>

using namespace Korvu;

namespace
{
using Span = std::tuple<double, double, int>;  // start, length, and the chord degree that names the slot

/** Slots laid out back to back from beat 0; slot i has chord degree i and one note, so it can be followed. */
Timeline laidOut (const std::vector<double>& lengths, const std::vector<bool>& locks = {})
{
    // Start beats are running sums of the lengths, so lengths { 1.5, 2.5, 4 } give starts 0, 1.5
    // and 4. A locks list shorter than lengths leaves the remaining slots unlocked.
    Timeline timeline;
    double start = 0.0;
    for (size_t i = 0; i < lengths.size(); ++i)
    {
        ChordEvent e;
        e.index = (int) i;
        e.spec.degree = (int) i;
        e.startBeat = start;
        e.lengthBeats = lengths[i];
        // Anticipated means starting off a whole beat, and the first slot never counts. With
        // lengths { 1.5, 2.5, 4 } only slot 1, at beat 1.5, is marked.
        e.anticipated = i > 0 && start != std::floor (start);
        e.locked = i < locks.size() && locks[i];
        // The pitch differs per slot, so comparing notes after an edit shows whether a slot still
        // carries its own.
        e.notes = { VoicedNote { 60 + (int) i, 90, 0.0, true } };
        timeline.push_back (e);
        start += lengths[i];
    }
    return timeline;
}

// Tuples of doubles compare exactly, so the expected beats have to be reachable without rounding
// error; the lengths used here are mostly binary fractions for which this holds.
std::vector<Span> spansOf (const Timeline& timeline)
{
    std::vector<Span> spans;
    for (const auto& e : timeline)
        spans.emplace_back (e.startBeat, e.lengthBeats, e.spec.degree);
    return spans;
}

std::vector<bool> locksOf (const Timeline& timeline)
{
    std::vector<bool> locks;
    for (const auto& e : timeline)
        locks.push_back (e.locked);
    return locks;
}

// Checks the invariants of a finished timeline: indexes count up from 0, the first slot starts at
// beat 0, and each later slot starts where the one before it ends. An empty timeline passes.
void expectWellFormed (const Timeline& timeline)
{
    double start = 0.0;
    for (size_t i = 0; i < timeline.size(); ++i)
    {
        EXPECT_EQ (timeline[i].index, (int) i);
        EXPECT_DOUBLE_EQ (timeline[i].startBeat, start) << "slot " << i;
        start += timeline[i].lengthBeats;
    }
}

/** A fill that must not be asked: shortening and keeping the length generate nothing. */
const TimelineEdits::FillNewBars noFill = [] (Timeline skeleton, bool)
{
    // ADD_FAILURE records the failure without leaving the function, so the lambda can still return
    // a timeline and the test's other checks run too.
    ADD_FAILURE() << "fill was called";
    return skeleton;
};

//==============================================================================
struct ShortenCase
{
    // Becomes the suffix of the generated test name, so it must be unique in the suite and hold
    // only letters, digits or underscores.
    const char* name;
    Timeline before;
    int oldBars, newBars;
    std::vector<Span> expected;
};

// GoogleTest uses this to print a failing parameter by name instead of dumping its bytes.
std::ostream& operator<< (std::ostream& out, const ShortenCase& c) { return out << c.name; }

class ResizedShorter : public ::testing::TestWithParam<ShortenCase> {};

// The original of each kept slot is looked up by degree, not by position, so the notes check holds
// whichever slots were dropped. That relies on the degrees laidOut assigns.
TEST_P (ResizedShorter, KeepsTheSlotsThatStartBeforeTheEndAndCutsTheLast)
{
    const auto& c = GetParam();
    const auto after = TimelineEdits::resizedToLength (c.before, c.oldBars, c.newBars, noFill);
    EXPECT_EQ (spansOf (after), c.expected);
    expectWellFormed (after);
    for (const auto& slot : after)
        EXPECT_EQ (slot.notes, c.before[(size_t) slot.spec.degree].notes) << "kept slots keep their notes";
}

// Makes a single slot that does not begin at beat 0, a gap laidOut cannot produce. It is the way
// to get a timeline in which nothing starts before the new end.
Timeline startingAt (double start, double length)
{
    auto timeline = laidOut ({ length });
    timeline[0].startBeat = start;
    return timeline;
}

// A bar is 4 beats here, so two bars end at beat 8. For { 6, 6, 4 } the slots start at 0, 6 and
// 12: the second is cut to 2 beats and the third goes. For { 4, 3.9375, 8.0625 } the third starts
// at 7.9375, only 0.0625 before the end, so it goes and the second grows to 4. At 7.875 the gap is
// 0.125, so the slot stays with that length.
INSTANTIATE_TEST_SUITE_P (Cases, ResizedShorter, ::testing::Values (
    ShortenCase { "OnASlotBoundary", laidOut ({ 4, 4, 4, 4 }), 4, 2, { { 0, 4, 0 }, { 4, 4, 1 } } },
    ShortenCase { "InsideASlot", laidOut ({ 6, 6, 4 }), 4, 2, { { 0, 6, 0 }, { 6, 2, 1 } } },
    ShortenCase { "ToOneBar", laidOut ({ 2, 2, 4, 8 }), 4, 1, { { 0, 2, 0 }, { 2, 2, 1 } } },
    // A slot starting within a tenth of a beat of the new end goes; the one before stretches to the end.
    ShortenCase { "ASlotJustBeforeTheEndGoes", laidOut ({ 4, 3.9375, 8.0625 }), 4, 2, { { 0, 4, 0 }, { 4, 4, 1 } } },
    ShortenCase { "ASlotATenthBeforeTheEndStays", laidOut ({ 4, 3.875, 8.125 }), 4, 2, { { 0, 4, 0 }, { 4, 3.875, 1 }, { 7.875, 0.125, 2 } } },
    // Nothing starts before the new end: the first slot stays, moved to the start.
    ShortenCase { "AlwaysKeepsTheFirstSlot", startingAt (8.0, 8.0), 4, 1, { { 0, 4, 0 } } }),
    [] (const ::testing::TestParamInfo<ShortenCase>& param) { return std::string (param.param.name); });

// The bar counts say 3 to 4, yet neither fill nor cut happens, because the timeline itself already
// ends at about beat 16. The spans must come back untouched, so an end of 15.995 is not rounded to
// 16.
TEST (ResizedToLength, AnEndWithinAHundredthOfABeatOnlyRenumbers)
{
    for (const double end : { 15.995, 16.0, 16.005 })
    {
        auto before = laidOut ({ 8, end - 8 });
        // Wrong indexes on purpose: without them expectWellFormed could not tell a renumbered
        // timeline from one returned as it was.
        before[0].index = 7;
        before[1].index = 3;
        const auto after = TimelineEdits::resizedToLength (before, 3, 4, noFill);
        ASSERT_EQ (after.size(), 2u) << end;
        EXPECT_EQ (spansOf (after), spansOf (before)) << end;
        expectWellFormed (after);
    }
}

//==============================================================================
/** Records what the fill gets and returns it with the slots of appended added after it. */
struct FillSpy
{
    std::vector<double> appended;  // lengths of fresh slots laid out after the skeleton
    int calls = 0;
    Timeline skeleton;
    bool layOutNewBars = false;

    // The returned callback captures this spy by pointer, so the spy must outlive every call made
    // through it.
    TimelineEdits::FillNewBars fill()
    {
        return [this] (Timeline received, bool layOut)
        {
            ++calls;
            // Copied before anything is appended, so the test sees exactly what the edit handed
            // over.
            skeleton = received;
            layOutNewBars = layOut;
            double start = received.empty() ? 0.0 : received.back().getEndBeat();
            for (const double length : appended)
            {
                ChordEvent fresh;
                // An invalid index, so the result is only well formed if the edit renumbers after
                // the fill returns.
                fresh.index = -1;
                // The size grows with each append, so fresh slots get distinct degrees well clear
                // of the old ones: after two old slots they are 52, 53 and 54.
                fresh.spec.degree = 50 + (int) received.size();
                fresh.startBeat = start;
                fresh.lengthBeats = length;
                fresh.locked = true;  // a locked fresh slot shows which locks are given back
                start += length;
                received.push_back (fresh);
            }
            return received;
        };
    }
};

struct LengthenCase
{
    const char* name;
    Timeline before;
    int oldBars, newBars;
    std::vector<double> filledLengths;   // what the spy's fill adds
    std::vector<Span> expectedSkeleton;  // what the fill receives
    // True when the fill has to lay out the new bars itself; false when the edit has already added
    // one slot for the fill to complete.
    bool expectedLayOut;
    std::vector<bool> expectedLocks;     // of the result
};

std::ostream& operator<< (std::ostream& out, const LengthenCase& c) { return out << c.name; }

class ResizedLonger : public ::testing::TestWithParam<LengthenCase> {};

// Old slots go to the fill locked, whatever their own state, and afterwards get their former locks
// back. Both ends are checked: the skeleton as the spy saw it, and the locks of the final
// timeline.
TEST_P (ResizedLonger, LocksTheOldSlotsForTheFillAndGivesTheirLocksBack)
{
    const auto& c = GetParam();
    FillSpy spy;
    spy.appended = c.filledLengths;
    const auto after = TimelineEdits::resizedToLength (c.before, c.oldBars, c.newBars, spy.fill());

    // Fatal on purpose, since the checks below index into a skeleton that only exists once the
    // fill has run.
    ASSERT_EQ (spy.calls, 1);
    EXPECT_EQ (spansOf (spy.skeleton), c.expectedSkeleton);
    EXPECT_EQ (spy.layOutNewBars, c.expectedLayOut);
    for (size_t i = 0; i < c.before.size(); ++i)
        EXPECT_TRUE (spy.skeleton[i].locked) << "old slot " << i << " is locked for the fill";
    // With no layout asked for, the last skeleton slot is the one the edit added. It must be
    // unlocked and without notes, unlike the old slots before it.
    if (! c.expectedLayOut && ! c.before.empty())
    {
        EXPECT_FALSE (spy.skeleton.back().locked);
        EXPECT_TRUE (spy.skeleton.back().notes.empty()) << "the new slot is empty";
    }

    // Locks set by the fill survive. In the two-to-four-bar case the result is false, true from
    // the old slots, then three times true from the spy's fresh ones.
    EXPECT_EQ (locksOf (after), c.expectedLocks);
    expectWellFormed (after);
    EXPECT_DOUBLE_EQ (after.back().getEndBeat(), 4.0 * c.newBars);
}

// In the short-end case the old phrase stops at 7.5 and three bars end at 12, so the new slot is
// 4.5 beats long. In the two-to-four-bar case the spy adds 4, 2 and 2 beats from beat 8, reaching
// 16. The empty phrase is filled even though its bar count falls from 2 to 1.
INSTANTIATE_TEST_SUITE_P (Cases, ResizedLonger, ::testing::Values (
    LengthenCase { "ByOneBarAddsOneSlot", laidOut ({ 4, 4 }, { true, false }), 2, 3, {},
                   { { 0, 4, 0 }, { 4, 4, 1 }, { 8, 4, 0 } }, false, { true, false, false } },
    // The new slot runs from wherever the old phrase ended.
    LengthenCase { "ByOneBarFromAShortEnd", laidOut ({ 4, 3.5 }, { false, true }), 2, 3, {},
                   { { 0, 4, 0 }, { 4, 3.5, 1 }, { 7.5, 4.5, 0 } }, false, { false, true, false } },
    LengthenCase { "ByMoreLeavesTheNewBarsToTheFill", laidOut ({ 4, 4 }, { false, true }), 2, 4, { 4, 2, 2 },
                   { { 0, 4, 0 }, { 4, 4, 1 } }, true, { false, true, true, true, true } },
    LengthenCase { "AnEmptyPhraseIsFilledWhole", {}, 2, 1, { 2, 2 }, {}, true, { true, true } }),
    [] (const ::testing::TestParamInfo<LengthenCase>& param) { return std::string (param.param.name); });

// The options hold beats per bar first and the minimum slot length second. At 3 beats per bar,
// three bars end at beat 9, so the added slot runs from 6 to 9; shortening to one bar ends at 3.
TEST (ResizedToLength, BeatsPerBarIsTheCallers)
{
    FillSpy spy;
    const auto after = TimelineEdits::resizedToLength (laidOut ({ 3, 3 }), 2, 3, spy.fill(), { 3.0, 0.5 });
    EXPECT_EQ (spansOf (after), (std::vector<Span> { { 0, 3, 0 }, { 3, 3, 1 }, { 6, 3, 0 } }));

    const auto shorter = TimelineEdits::resizedToLength (laidOut ({ 3, 3, 3 }), 3, 1, noFill, { 3.0, 0.5 });
    EXPECT_EQ (spansOf (shorter), (std::vector<Span> { { 0, 3, 0 } }));
}

//==============================================================================
struct SplitCase
{
    double length;
    // Length of the first half; the second half gets the rest.
    std::optional<double> first;  // none: refused
    double minSlotBeats = 0.5;
};

std::ostream& operator<< (std::ostream& out, const SplitCase& c) { return out << c.length << " min " << c.minSlotBeats; }

class SplitByLength : public ::testing::TestWithParam<SplitCase> {};

// The split slot sits between two others and starts at beat 4, so the test also shows that its
// neighbours keep their times. Only the first half inherits the lock.
TEST_P (SplitByLength, CutsOnTheHalfBeatGridOrRefusesASlotTooShort)
{
    const auto& c = GetParam();
    auto before = laidOut ({ 4, c.length, 4 }, { false, true, false });
    const auto after = TimelineEdits::withSlotSplit (before, 1, { 4.0, c.minSlotBeats });
    // Once both sides agree and the refused cases have returned, after and c.first are both known
    // to hold a value.
    ASSERT_EQ (after.has_value(), c.first.has_value());
    if (! after)
        return;

    const double first = *c.first;
    EXPECT_EQ (spansOf (*after), (std::vector<Span> { { 0, 4, 0 }, { 4, first, 1 }, { 4 + first, c.length - first, 1 },
                                                      { 4 + c.length, 4, 2 } }));
    expectWellFormed (*after);
    EXPECT_EQ (locksOf (*after), (std::vector<bool> { false, true, false, false })) << "the second half is unlocked";
    // The slot starts on whole beat 4, so the second half is off the beat exactly when the first
    // half's length is not whole.
    EXPECT_EQ ((*after)[2].anticipated, first != std::floor (first));
    EXPECT_EQ ((*after)[2].notes, before[1].notes) << "the caller voices the second half";
}

INSTANTIATE_TEST_SUITE_P (Lengths, SplitByLength, ::testing::Values (
    SplitCase { 4.0, 2.0 }, SplitCase { 3.0, 1.5 }, SplitCase { 2.5, 1.5 }, SplitCase { 1.5, 1.0 },
    SplitCase { 1.25, 0.5 }, SplitCase { 1.0, 0.5 }, SplitCase { 0.75, std::nullopt }, SplitCase { 0.5, std::nullopt },
    SplitCase { 2.0, 1.0, 1.0 }, SplitCase { 3.0, 1.5, 1.0 }, SplitCase { 2.5, 1.5, 1.0 }, SplitCase { 1.5, std::nullopt, 1.0 }));

// Covers an index below zero, one just past the end, one far past it, and slot 0 of an empty
// timeline.
TEST (SlotSplit, RefusesSlotsThatDoNotExist)
{
    const auto timeline = laidOut ({ 4, 4 });
    for (const int slot : { -1, 2, 100 })
        EXPECT_FALSE (TimelineEdits::withSlotSplit (timeline, slot).has_value()) << slot;
    EXPECT_FALSE (TimelineEdits::withSlotSplit ({}, 0).has_value());
}

//==============================================================================
struct DeleteCase
{
    std::vector<double> lengths;
    int slot;
    std::optional<std::vector<Span>> expected;  // none: refused
};

std::ostream& operator<< (std::ostream& out, const DeleteCase& c) { return out << "slot " << c.slot << " of " << c.lengths.size(); }

class WithSlotDeleted : public ::testing::TestWithParam<DeleteCase> {};

// The freed time goes to the slot before the deleted one, or to the next one when the first slot
// is deleted. The total length is therefore unchanged, and the last remaining slot cannot be
// deleted.
TEST_P (WithSlotDeleted, GivesTheTimeToANeighbour)
{
    const auto& c = GetParam();
    const auto before = laidOut (c.lengths);
    const auto after = TimelineEdits::withSlotDeleted (before, c.slot);
    ASSERT_EQ (after.has_value(), c.expected.has_value());
    if (! after)
        return;
    EXPECT_EQ (spansOf (*after), *c.expected);
    expectWellFormed (*after);
    for (const auto& slot : *after)
        EXPECT_EQ (slot.notes, before[(size_t) slot.spec.degree].notes) << "nothing is re-voiced";
    // Matters for { 1.5, 2.5, 4 } without slot 0: the slot that started at 1.5 was anticipated and
    // now opens the timeline at 0, so the flag has to be cleared.
    EXPECT_FALSE ((*after)[0].anticipated);
}

INSTANTIATE_TEST_SUITE_P (Cases, WithSlotDeleted, ::testing::Values (
    DeleteCase { { 4, 4, 4 }, 2, std::vector<Span> { { 0, 4, 0 }, { 4, 8, 1 } } },
    DeleteCase { { 4, 2, 6 }, 1, std::vector<Span> { { 0, 6, 0 }, { 6, 6, 2 } } },
    // The first slot's time goes to the next one, which moves to the start and is no longer pushed.
    DeleteCase { { 1.5, 2.5, 4 }, 0, std::vector<Span> { { 0, 4, 1 }, { 4, 4, 2 } } },
    DeleteCase { { 8 }, 0, std::nullopt },
    DeleteCase { { 4, 4 }, -1, std::nullopt },
    DeleteCase { { 4, 4 }, 2, std::nullopt }));

//==============================================================================
TEST (SlotMove, EveryInsertIndexKeepsTheLengthsAndTheOrderOfTheRest)
{
    // All lengths differ, so a slot that took another's length would show. They are binary
    // fractions adding up to 16, which keeps the sums exact, and several starts fall off the beat.
    const std::vector<double> lengths { 1.5, 4, 2, 0.5, 0.25, 7.75 };
    const auto before = laidOut (lengths);
    const int count = (int) before.size();
    const double total = std::accumulate (lengths.begin(), lengths.end(), 0.0);

    // Both ranges run past the valid indexes, so refused sources and clamped insert positions are
    // covered along with every real move.
    for (int from = -1; from <= count; ++from)
        for (int insert = -2; insert <= count + 2; ++insert)
        {
            SCOPED_TRACE (testing::Message() << "from " << from << " insert " << insert);
            const auto moved = TimelineEdits::withSlotMoved (before, from, insert);
            const int destination = std::clamp (insert, 0, count);
            // An insert index names the gap before that slot, counted before the removal. Gaps
            // from and from + 1 both touch the moved slot, so choosing either changes nothing and
            // is refused.
            const bool staysPut = from < 0 || from >= count || destination == from || destination == from + 1;
            ASSERT_EQ (moved.has_value(), ! staysPut);
            if (! moved)
                continue;

            const auto& after = moved->timeline;
            ASSERT_EQ (after.size(), before.size());
            expectWellFormed (after);
            EXPECT_DOUBLE_EQ (after.back().getEndBeat(), total);
            EXPECT_EQ (after[(size_t) moved->position].spec.degree, from);
            // Taking the slot out shifts later slots down by one. Moving slot 1 to insert index 4
            // therefore puts it at position 3, while moving it to 0 needs no correction.
            EXPECT_EQ (moved->position, destination > from ? destination - 1 : destination);

            int previous = -1;
            for (size_t i = 0; i < after.size(); ++i)
            {
                const int degree = after[i].spec.degree;
                EXPECT_EQ (after[i].lengthBeats, lengths[(size_t) degree]) << "each slot keeps its length";
                EXPECT_EQ (after[i].notes, before[(size_t) degree].notes);
                // The flag has to be worked out again from the new start, because a move can shift
                // the slots between the old and new place on or off the beat.
                EXPECT_EQ (after[i].anticipated, i > 0 && after[i].startBeat != std::floor (after[i].startBeat));
                if (degree != from)
                {
                    EXPECT_GT (degree, previous) << "the other slots keep their order";
                    previous = degree;
                }
            }
        }
}

struct MoveCase
{
    int from, insert;
    // Degrees in their expected order after the move, which are the original slot numbers.
    std::vector<int> order;
    int position;
};

std::ostream& operator<< (std::ostream& out, const MoveCase& c) { return out << c.from << " to " << c.insert; }

class MoveToIndex : public ::testing::TestWithParam<MoveCase> {};

TEST_P (MoveToIndex, PutsTheSlotBeforeTheInsertIndex)
{
    const auto& c = GetParam();
    const auto moved = TimelineEdits::withSlotMoved (laidOut ({ 4, 4, 4, 4 }), c.from, c.insert);
    ASSERT_TRUE (moved.has_value());
    std::vector<int> order;
    for (const auto& slot : moved->timeline)
        order.push_back (slot.spec.degree);
    EXPECT_EQ (order, c.order);
    EXPECT_EQ (moved->position, c.position);
}

// Moving 0 to 2 puts it before old slot 2, giving 1, 0, 2, 3 with the slot at position 1. Insert
// index 99 is clamped to 4 and -5 to 0.
INSTANTIATE_TEST_SUITE_P (Cases, MoveToIndex, ::testing::Values (
    MoveCase { 0, 4, { 1, 2, 3, 0 }, 3 }, MoveCase { 0, 2, { 1, 0, 2, 3 }, 1 }, MoveCase { 3, 0, { 3, 0, 1, 2 }, 0 },
    MoveCase { 2, 1, { 0, 2, 1, 3 }, 1 }, MoveCase { 1, 99, { 0, 2, 3, 1 }, 3 }, MoveCase { 2, -5, { 2, 0, 1, 3 }, 0 }));

//==============================================================================
struct BoundaryCase
{
    std::vector<double> lengths;
    // The boundary is the one between this slot and the next, so the last slot has none to move.
    int slot;
    // The target as an absolute beat in the timeline, not a distance from the old boundary.
    double drag;
    std::optional<double> boundary;  // none: refused
    double minSlotBeats = 0.5;
};

std::ostream& operator<< (std::ostream& out, const BoundaryCase& c)
{
    return out << "slot " << c.slot << " drag " << c.drag << " min " << c.minSlotBeats;
}

class WithBoundaryMoved : public ::testing::TestWithParam<BoundaryCase> {};

// The outer edges of the two slots stay fixed and only the beat between them moves, so what one
// slot gains the other loses.
TEST_P (WithBoundaryMoved, SnapsToHalfBeatsAndStopsAMinimumSlotShortOfTheNeighbours)
{
    const auto& c = GetParam();
    const auto before = laidOut (c.lengths);
    const auto after = TimelineEdits::withBoundaryMoved (before, c.slot, c.drag, { 4.0, c.minSlotBeats });
    ASSERT_EQ (after.has_value(), c.boundary.has_value());
    if (! after)
        return;

    // Converted only after refused cases have returned, so a slot of -1 is not turned into a huge
    // index, and slot + 1 exists.
    const auto slot = (size_t) c.slot;
    const double boundary = *c.boundary;
    auto expected = spansOf (before);
    const double start = before[slot].startBeat, end = before[slot + 1].getEndBeat();
    expected[slot] = Span { start, boundary - start, c.slot };
    expected[slot + 1] = Span { boundary, end - boundary, c.slot + 1 };
    EXPECT_EQ (spansOf (*after), expected) << "only the two slots change";
    EXPECT_EQ ((*after)[slot + 1].anticipated, boundary != std::floor (boundary));
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ ((*after)[i].notes, before[i].notes) << "only the times change";
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The drag is rounded to half beats, ties going up (2.75 gives 3.0), and kept a minimum slot
// inside the pair. For { 4, 2, 2, 4 } and slot 1 the pair spans 4 to 8, so a drag to 10 stops at
// 7.5. A drag to 4.02 rounds back to 4 and is refused as no move. A pair of 0.5 and 0.25 beats has
// no room for two halves of 0.5. Infinity is refused, although a huge finite 1e9 is clamped.
INSTANTIATE_TEST_SUITE_P (Drags, WithBoundaryMoved, ::testing::Values (
    BoundaryCase { { 4, 4 }, 0, 2.75, 3.0 }, BoundaryCase { { 4, 4 }, 0, 2.25, 2.5 }, BoundaryCase { { 4, 4 }, 0, 5.6, 5.5 },
    // Clamped half a beat inside both ends.
    BoundaryCase { { 4, 4 }, 0, 7.8, 7.5 }, BoundaryCase { { 4, 4 }, 0, 0.2, 0.5 },
    BoundaryCase { { 4, 4 }, 0, -20.0, 0.5 }, BoundaryCase { { 4, 4 }, 0, 1e9, 7.5 },
    BoundaryCase { { 4, 2, 2, 4 }, 1, 10.0, 7.5 }, BoundaryCase { { 4, 2, 2, 4 }, 1, 0.0, 4.5 },
    BoundaryCase { { 4, 4 }, 0, 7.8, 7.0, 1.0 }, BoundaryCase { { 4, 4 }, 0, 0.2, 1.0, 1.0 },
    // Refused: no move, no room, no following slot, no number.
    BoundaryCase { { 4, 4 }, 0, 4.02, std::nullopt }, BoundaryCase { { 4, 0.5, 0.25, 3.25 }, 1, 4.5, std::nullopt },
    BoundaryCase { { 4, 1, 0.5, 2.5 }, 1, 4.5, 4.5 }, BoundaryCase { { 4, 1, 0.5, 2.5 }, 1, 4.5, std::nullopt, 1.0 },
    BoundaryCase { { 4, 4 }, 1, 6.0, std::nullopt }, BoundaryCase { { 4, 4 }, -1, 2.0, std::nullopt },
    BoundaryCase { { 4, 4 }, 0, kNaN, std::nullopt }, BoundaryCase { { 4, 4 }, 0, kInf, std::nullopt }));
} // namespace
