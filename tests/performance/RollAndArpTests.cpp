/*
 * Pins down how a roll is built: a pattern and tone order are chosen, a planner turns them into
 * timed steps, and a player turns the steps into notes. Many tests look ahead at the random
 * generator's coming outputs, work out the result from them, and only then run the code on the
 * same generator state. The number of draws is checked along with the result in many places,
 * because one draw more or less would shift each later random choice. The thresholds and the order
 * of draws in the expectations therefore mirror the renderer and must change together with it. The
 * last tests run the roll as a whole, on a slot too short to play and on full random timelines.
 */
#include "PerformanceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

using namespace Korvu;
using namespace Korvu::PerformanceDetail;
using namespace Korvu::PerformanceTesting;

namespace
{
using Order = std::vector<int>;

/** What the generator is about to give, as floats and as raw outputs. */
struct Peek
{
    // Index i means the same upcoming draw in both vectors, so an expectation may read u[0] for a
    // threshold and raw[1] for the modulo choice that follows it.
    std::vector<float> u;
    std::vector<std::uint32_t> raw;
};

// Takes the generator by const reference, so looking ahead leaves it where it was. Forty outputs
// are ample for the orders: the longest, a drift, uses at most 1 + 12 * 2 = 25.
Peek peek (const RandomGenerator& rng) { return { peekUniforms (rng, 40), peekRaw (rng, 40) }; }

struct OrderOutcome
{
    Order order;
    // How many outputs building the order must consume, including draws whose value has no effect
    // on the order.
    int draws;
};

// One pattern setup together with a model that predicts its order from the upcoming draws, so a
// single test body can cover all the patterns.
struct OrderCase
{
    const char* name;
    ArpPattern pattern;
    int toneCount;
    int position;
    // Gets the outputs as they stand before the call, so it must consume them in the same sequence
    // as buildArpOrder does.
    std::function<OrderOutcome (const Peek&)> expect;
    size_t variants;  // distinct orders the seeds must at least reach, so every branch is exercised
};

// GoogleTest finds this overload by argument lookup and prints the case name in failures instead
// of a dump of the object's bytes.
void PrintTo (const OrderCase& c, std::ostream* os) { *os << c.name; }

class ArpOrder : public ::testing::TestWithParam<OrderCase> {};

// Runs the model and the real builder from the same generator state for 300 seeds, comparing the
// order and the draw count, then checks that the seeds reached enough different orders.
TEST_P (ArpOrder, VisitsTheChordTonesInThePatternsOrder)
{
    const auto& c = GetParam();
    std::set<Order> seen;
    for (std::uint32_t seed = 1; seed <= 300; ++seed)
    {
        auto ctx = makeContext ({}, seed);
        const auto expected = c.expect (peek (ctx.rng));
        // The copy must be taken before the call, as drawsBetween counts from this state to the
        // one the builder leaves behind.
        const auto before = ctx.rng;

        const auto order = buildArpOrder (ctx, c.pattern, c.toneCount, c.position);
        EXPECT_EQ (order, expected.order) << "seed " << seed;
        EXPECT_EQ (drawsBetween (before, ctx.rng), expected.draws) << "seed " << seed;
        seen.insert (order);
    }
    EXPECT_GE (seen.size(), c.variants);
}

OrderOutcome fixed (Order order, int draws) { return { std::move (order), draws }; }

// An odd position gets an extra chance of starting from the top. If u[0] is below 0.55 the choice
// is made with one draw; otherwise a second draw applies the usual 0.35 threshold. Top first thus
// comes up in about 0.55 + 0.45 * 0.35 = 71% of odd slots against 35% of even ones.
OrderOutcome insideOut (const Peek& p, int position, Order bottomFirst, Order topFirst)
{
    if (position % 2 == 1 && p.u[0] < 0.55f)
        return fixed (topFirst, 1);
    // The deciding draw is u[1] on odd positions, where u[0] has been spent on the extra chance,
    // and u[0] on even ones.
    const int d = position % 2 == 1 ? 1 : 0;
    return fixed (p.u[(size_t) d] < 0.35f ? topFirst : bottomFirst, d + 1);
}

// Models a random walk of twelve tones that never stays on the same tone when there are at least
// two. A draw that repeats the current tone is replaced by a further draw of an offset from 1 to n
// - 1. With n = 4, c = 2 and an offset draw of 2 modulo 3, the next tone is (2 + 2 + 1) % 4 = 1.
OrderOutcome drift (const Peek& p, int n)
{
    size_t i = 0;
    Order order;
    int c = (int) (p.raw[i++] % (std::uint32_t) n);
    for (int k = 0; k < 12; ++k)
    {
        order.push_back (c);
        // The next tone is drawn even after the twelfth entry, where it is not used. That is why a
        // single tone costs 1 + 12 = 13 draws.
        int q = (int) (p.raw[i++] % (std::uint32_t) n);
        if (n > 1 && q == c)
            q = (c + (int) (p.raw[i++] % (std::uint32_t) (n - 1)) + 1) % n;
        c = q;
    }
    return fixed (order, (int) i);
}

// The lists pair the outermost tones inwards, then append the middle tone (count / 2) and the top
// one. Five voices give 0 4 1 3 2 followed by 2 and 4. Starting from the top swaps the pairs but
// keeps the same appended tail, and two voices get no tail.
INSTANTIATE_TEST_SUITE_P (InsideOut, ArpOrder, ::testing::Values (
    OrderCase { "fourVoicesEvenSlot", ArpPattern::InsideOut, 4, 0,
                [] (const Peek& p) { return insideOut (p, 0, { 0, 3, 1, 2, 2, 3 }, { 3, 0, 2, 1, 2, 3 }); }, 2 },
    OrderCase { "fourVoicesOddSlotLeansTopFirst", ArpPattern::InsideOut, 4, 3,
                [] (const Peek& p) { return insideOut (p, 3, { 0, 3, 1, 2, 2, 3 }, { 3, 0, 2, 1, 2, 3 }); }, 2 },
    OrderCase { "triadAppendsMiddleAndTop", ArpPattern::InsideOut, 3, 2,
                [] (const Peek& p) { return insideOut (p, 2, { 0, 2, 1, 1, 2 }, { 2, 0, 1, 1, 2 }); }, 2 },
    OrderCase { "fiveVoices", ArpPattern::InsideOut, 5, 1,
                [] (const Peek& p) { return insideOut (p, 1, { 0, 4, 1, 3, 2, 2, 4 }, { 4, 0, 3, 1, 2, 2, 4 }); }, 2 },
    OrderCase { "twoVoicesAppendNothing", ArpPattern::InsideOut, 2, 0,
                [] (const Peek& p) { return insideOut (p, 0, { 0, 1 }, { 1, 0 }); }, 2 }));

// Below 0.8 each lower tone is followed by the top one; otherwise each upper tone is followed by
// the bottom one. A single tone leaves nothing to choose, yet the draw is still made, so the
// generator moves on equally for any of these tone counts.
INSTANTIATE_TEST_SUITE_P (TopPivot, ArpOrder, ::testing::Values (
    OrderCase { "triadPivotsOnTheTopMostly", ArpPattern::TopPivot, 3, 0,
                [] (const Peek& p) { return fixed (p.u[0] < 0.8f ? Order { 0, 2, 1, 2 } : Order { 1, 0, 2, 0 }, 1); }, 2 },
    OrderCase { "fourVoices", ArpPattern::TopPivot, 4, 1,
                [] (const Peek& p) { return fixed (p.u[0] < 0.8f ? Order { 0, 3, 1, 3, 2, 3 } : Order { 1, 0, 2, 0, 3, 0 }, 1); }, 2 },
    OrderCase { "singleToneStillDraws", ArpPattern::TopPivot, 1, 0,
                [] (const Peek&) { return fixed ({ 0 }, 1); }, 1 }));

// The order is four entries long whatever the tone count here, down to a single tone that is
// simply repeated. The one draw decides whether the second entry is the top tone or the next one
// up.
INSTANTIATE_TEST_SUITE_P (DyadRoll, ArpOrder, ::testing::Values (
    OrderCase { "singleToneRepeats", ArpPattern::DyadRoll, 1, 0, [] (const Peek&) { return fixed ({ 0, 0, 0, 0 }, 1); }, 1 },
    OrderCase { "triad", ArpPattern::DyadRoll, 3, 0,
                [] (const Peek& p) { return fixed (p.u[0] < 0.4f ? Order { 0, 2, 1, 2 } : Order { 0, 1, 2, 2 }, 1); }, 2 },
    OrderCase { "fiveVoices", ArpPattern::DyadRoll, 5, 0,
                [] (const Peek& p) { return fixed (p.u[0] < 0.4f ? Order { 0, 4, 1, 2 } : Order { 0, 1, 4, 2 }, 1); }, 2 }));

// Two independent draws give the five-voice case four outcomes: five or three entries, each
// forwards or reversed.
INSTANTIATE_TEST_SUITE_P (Poly34, ArpOrder, ::testing::Values (
    OrderCase { "fiveVoicesThreeOrFiveLong", ArpPattern::Poly34, 5, 0,
                [] (const Peek& p) {
                    // The length draw comes first and the reversal draw second; exchanging them
                    // would give other orders for the same seed. The triad has no length to
                    // choose, so there the reversal is draw 0, and { 1, 2, 0 } is { 0, 2, 1 }
                    // backwards.
                    Order order = p.u[0] < 0.45f ? Order { 0, 4, 1, 3, 2 } : Order { 0, 2, 1 };
                    if (p.u[1] < 0.45f)
                        std::reverse (order.begin(), order.end());
                    return fixed (order, 2);
                }, 4 },
    OrderCase { "triadSkipsTheLengthDraw", ArpPattern::Poly34, 3, 0,
                [] (const Peek& p) { return fixed (p.u[0] < 0.45f ? Order { 1, 2, 0 } : Order { 0, 2, 1 }, 1); }, 2 }));

// Four voices allow 4 * 3^11 drift orders and three allow 3 * 2^11 = 6144, so 300 seeds rarely
// collide and 250 distinct ones is a loose bound. Two voices can only alternate, which leaves two
// orders. A value outside the handled patterns drifts as well, while Cascade gives an empty order
// and makes no draw.
INSTANTIATE_TEST_SUITE_P (Drift, ArpOrder, ::testing::Values (
    OrderCase { "fourVoicesNeverRepeatATone", ArpPattern::OrganicDrift, 4, 0,
                [] (const Peek& p) { return drift (p, 4); }, 250 },
    OrderCase { "twoVoicesAlternate", ArpPattern::OrganicDrift, 2, 0,
                [] (const Peek& p) { return drift (p, 2); }, 2 },
    OrderCase { "singleToneDrawsThirteenTimes", ArpPattern::OrganicDrift, 1, 0,
                [] (const Peek&) { return fixed (Order (12, 0), 13); }, 1 },
    OrderCase { "strayPatternDrifts", (ArpPattern) 9, 3, 0, [] (const Peek& p) { return drift (p, 3); }, 250 },
    OrderCase { "cascadeHasNoOrder", ArpPattern::Cascade, 4, 0, [] (const Peek&) { return fixed ({}, 0); }, 1 }));

// Checks the no-repeat rule on the output itself, so it holds even if the model of the draws above
// were changed together with the builder.
TEST (ArpOrder, DriftNeverPlaysTheSameToneTwiceInARow)
{
    for (std::uint32_t seed = 1; seed <= 200; ++seed)
    {
        auto ctx = makeContext ({}, seed);
        const auto order = buildArpOrder (ctx, ArpPattern::OrganicDrift, 3, 0);
        ASSERT_EQ (order.size(), 12u);
        for (size_t i = 1; i < order.size(); ++i)
            EXPECT_NE (order[i], order[i - 1]) << "seed " << seed;
    }
}

//==============================================================================
TEST (AutoEvolve, StartsFromTheVariantAndSometimesJumpsAfterTheFirstSlot)
{
    std::set<int> jumps;
    for (std::uint32_t seed = 1; seed <= 300; ++seed)
    {
        auto ctx = makeContext ({}, seed);
        // Variant 3 must map to DyadRoll, which is the pattern expected below whenever no jump
        // happens.
        ctx.variant = 3;
        const auto before = ctx.rng;
        // The first slot takes the variant's pattern without a draw, so the look-ahead taken after
        // this call still starts from the state saved in before.
        EXPECT_EQ (chooseArpPattern (ctx, 0), ArpPattern::DyadRoll);
        EXPECT_EQ (ctx.rng, before);

        const auto p = peek (ctx.rng);
        const auto pattern = chooseArpPattern (ctx, 2);
        // A jump needs a first draw of at least 0.62 and then spends a second one on the new
        // pattern, 1 + raw % 6. The result lies in 1 to 6 and may be DyadRoll again, so a jump is
        // recognised by its draw count and not by a changed pattern.
        if (p.u[0] >= 0.62f)
        {
            EXPECT_EQ ((int) pattern, 1 + (int) (p.raw[1] % 6));
            EXPECT_EQ (drawsBetween (before, ctx.rng), 2);
            jumps.insert ((int) pattern);
        }
        else
        {
            EXPECT_EQ (pattern, ArpPattern::DyadRoll);
            EXPECT_EQ (drawsBetween (before, ctx.rng), 1);
        }

        // A pattern set in the parameters wins at any position and must not touch the generator.
        PerformanceParams fixedPattern;
        fixedPattern.arpPattern = ArpPattern::TopPivot;
        auto fixedCtx = makeContext (fixedPattern, seed);
        const auto fixedBefore = fixedCtx.rng;
        EXPECT_EQ (chooseArpPattern (fixedCtx, 5), ArpPattern::TopPivot);
        EXPECT_EQ (fixedCtx.rng, fixedBefore);
    }
    EXPECT_EQ (jumps, (std::set<int> { 1, 2, 3, 4, 5, 6 }));
}

// Predicts the evolved order from two draws: the first decides whether to swap, the second where.
// The remaining cases check that the order and the generator both stay untouched.
TEST (AutoEvolve, SwapsTwoNeighbouringEntriesOnlyWhenEvolvingALaterSlot)
{
    const Order original { 0, 3, 1, 2, 2, 3 };
    int swaps = 0;
    for (std::uint32_t seed = 1; seed <= 200; ++seed)
    {
        auto ctx = makeContext ({}, seed);
        const auto p = peek (ctx.rng);
        const auto before = ctx.rng;

        auto order = original;
        evolveArpOrder (ctx, order, 1);
        auto expected = original;
        if (p.u[0] < 0.65f)
        {
            // The partner wraps round, so i = 5 swaps the last entry with the first and gives 3 3
            // 1 2 2 0. With i = 3 both entries are 2 and nothing visibly changes, which is why
            // swaps are counted by the draw and not by comparing orders.
            const size_t i = p.raw[1] % 6;
            std::swap (expected[i], expected[(i + 1) % 6]);
            ++swaps;
        }
        EXPECT_EQ (order, expected) << "seed " << seed;
        EXPECT_EQ (drawsBetween (before, ctx.rng), p.u[0] < 0.65f ? 2 : 1);
    }
    EXPECT_GT (swaps, 0);

    // No evolution on the first slot, for short orders, or for a chosen pattern.
    PerformanceParams chosen;
    chosen.arpPattern = ArpPattern::InsideOut;
    // In turn: the first position, an order of only two entries, and a pattern set by the user.
    // Each case breaks just one of the conditions for evolving.
    for (auto [params, position, size] : { std::tuple { PerformanceParams {}, 0, 6 },
                                           std::tuple { PerformanceParams {}, 1, 2 },
                                           std::tuple { chosen, 1, 6 } })
    {
        auto ctx = makeContext (params, 7);
        const auto before = ctx.rng;
        Order order (original.begin(), original.begin() + size);
        const auto copy = order;
        evolveArpOrder (ctx, order, position);
        EXPECT_EQ (order, copy);
        EXPECT_EQ (ctx.rng, before);
    }
}

//==============================================================================
/** The times the grid's steps reach: grid slot m starts at times[m]. */
std::vector<double> gridTimes (const std::vector<double>& grid, double length)
{
    std::vector<double> times;
    double t = 0.0;
    // Slots stop 0.12 beats before the end, but slot 0 exists however short the length is. The
    // grid repeats as often as needed: { 1.0, 0.5, 0.5 } over 4 beats gives 0, 1, 1.5, 2, 3 and
    // 3.5.
    for (size_t m = 0; t < length - 0.12 || m == 0; ++m)
    {
        times.push_back (t);
        t += grid[m % grid.size()];
    }
    return times;
}

/** Every step sits on its grid slot with that slot's step length; returns the slot numbers. */
std::vector<size_t> gridSlotsOf (const std::vector<RollStep>& steps, const std::vector<double>& grid, double length)
{
    const auto times = gridTimes (grid, length);
    std::vector<size_t> slots;
    for (const auto& s : steps)
    {
        // Looks the step up by time, because skipped slots leave gaps and a step's place in the
        // list does not tell its grid slot.
        const auto it = std::find_if (times.begin(), times.end(), [&s] (double t) { return std::abs (t - s.time) < 1e-9; });
        EXPECT_NE (it, times.end()) << "step at " << s.time << " is off the grid";
        // An unmatched step is reported but not added, so the result can be shorter than steps;
        // callers must not assume equal sizes.
        if (it == times.end())
            continue;
        const auto m = (size_t) (it - times.begin());
        EXPECT_DOUBLE_EQ (s.step, grid[m % grid.size()]);
        slots.push_back (m);
    }
    return slots;
}

// The sequence matters, as the tests select a grid by its index. Each grid fills two beats, so it
// repeats twice in a four-beat chord.
const std::vector<std::vector<double>> kGrids {
    { 0.5, 0.5, 0.5, 0.5 }, { 0.75, 0.25, 0.5, 0.5 }, { 0.5, 0.25, 0.25, 1.0 }, { 1.0, 0.5, 0.25, 0.25 }, { 0.5, 0.5, 0.75, 0.25 }
};

// Recomputes which grid the planner should pick from its first draw, then checks that the steps
// fit that grid, with the tone and accent belonging to each grid slot.
TEST (RollSteps, MidMotionDrawsAGridShiftedBySlotPosition)
{
    std::set<size_t> gridsSeen;
    for (std::uint32_t seed = 1; seed <= 200; ++seed)
    {
        PerformanceParams params;
        params.motion = 0.5f;
        params.feel = 0.0f;
        auto ctx = makeContext (params, seed);
        const int position = (int) (seed % 5);
        const auto raw = peekRaw (ctx.rng, 1);
        // The draw picks one of three neighbouring grids and the slot position moves that window
        // round all five. A remainder of 2 at position 4 gives grid (2 + 4) % 5 = 1.
        const size_t gridIndex = (raw[0] % 3 + (size_t) position) % 5;
        gridsSeen.insert (gridIndex);

        const auto steps = planRollSteps (ctx, ArpPattern::TopPivot, { 0, 2, 1, 2 }, 3, 4.0, position, false);
        ASSERT_FALSE (steps.empty());
        EXPECT_DOUBLE_EQ (steps[0].time, 0.0);
        EXPECT_TRUE (steps[0].accent);
        const auto slots = gridSlotsOf (steps, kGrids[gridIndex], 4.0);
        for (size_t i = 0; i < steps.size() && i < slots.size(); ++i)
        {
            // A skipped grid slot still uses up its entry in the order, so the tone follows the
            // slot number and not the count of steps played.
            EXPECT_EQ (steps[i].index, (Order { 0, 2, 1, 2 })[slots[i] % 4]);
            EXPECT_EQ (steps[i].accent, slots[i] == 0);
        }
    }
    EXPECT_EQ (gridsSeen.size(), 5u);
}

// For these patterns and motions the grid follows from the settings alone. If a grid draw were
// made, the skip decision for the second slot would no longer match the first upcoming output.
TEST (RollSteps, FixedGridsNeedNoDraw)
{
    struct Case { const char* name; ArpPattern pattern; float motion; bool detached; std::vector<double> grid; };
    // The two Poly34 rows lie on either side of its switch from half-beat to quarter-beat steps,
    // at motion 0.68 and 0.7.
    const Case cases[] {
        { "calmSlowGrid", ArpPattern::InsideOut, 0.2f, false, { 1.0, 0.5, 0.5 } },
        { "busyDetachedSixteenths", ArpPattern::InsideOut, 0.8f, true, { 0.25, 0.25, 0.5, 0.25, 0.25, 0.5 } },
        { "calmDyadRollSlowGrid", ArpPattern::DyadRoll, 0.3f, false, { 1.0, 0.5, 0.5 } },
        { "poly34Sixteenths", ArpPattern::Poly34, 0.7f, false, { 0.25, 0.25, 0.25 } },
        { "poly34Eighths", ArpPattern::Poly34, 0.68f, false, { 0.5, 0.5, 0.5 } },
    };

    for (const auto& c : cases)
    {
        for (std::uint32_t seed = 1; seed <= 50; ++seed)
        {
            PerformanceParams params;
            params.motion = c.motion;
            params.feel = 0.0f;
            auto ctx = makeContext (params, seed);
            // The first grid slot makes no draw; the second starts with the skip draw.
            const float secondSkip = peekUniforms (ctx.rng, 1)[0];
            const Order order { 0, 2, 1 };
            const auto steps = planRollSteps (ctx, c.pattern, order, 3, 4.0, 1, c.detached);

            const auto slots = gridSlotsOf (steps, c.grid, 4.0);
            ASSERT_FALSE (slots.empty()) << c.name;
            EXPECT_EQ (slots[0], 0u) << c.name;
            // If slot 1 was skipped, the second entry names a later slot or is absent, so both the
            // size and the value have to be tested.
            const bool secondPlayed = slots.size() > 1 && slots[1] == 1;
            // The chance of a skip falls as motion rises. At motion 0.2 an ordinary roll skips
            // with 0.22 - 0.03 = 0.19, and Poly34 at 0.7 with 0.3 * 0.12 = 0.036.
            const float skip = c.pattern == ArpPattern::Poly34 ? std::max (0.0f, (1.0f - c.motion) * 0.12f)
                                                               : std::max (0.0f, 0.22f - 0.15f * c.motion);
            EXPECT_EQ (secondPlayed, ! (secondSkip < skip)) << c.name << " seed " << seed;

            for (size_t i = 0; i < steps.size(); ++i)
            {
                EXPECT_EQ (steps[i].index, order[slots[i] % 3]) << c.name;
                // Poly34 accents the start of each group of three grid slots, the others just slot
                // 0. If an accented slot is skipped, its accent is not passed on to the next step.
                const bool accent = c.pattern == ArpPattern::Poly34 ? slots[i] % 3 == 0 : slots[i] == 0;
                EXPECT_EQ (steps[i].accent, accent) << c.name;
            }
        }
    }
}

// Runs combinations that permit second notes and ones that forbid them, and requires each second
// note found to come from a permitted one.
TEST (RollSteps, SecondNotesAreTheNextToneUpAndNeverOnDetachedRollsOrTheFirstStep)
{
    int dyads = 0;
    for (std::uint32_t seed = 1; seed <= 100; ++seed)
    {
        for (auto [pattern, detached, feel] : { std::tuple { ArpPattern::DyadRoll, true, 0.0f },
                                                std::tuple { ArpPattern::InsideOut, false, 0.8f },
                                                std::tuple { ArpPattern::InsideOut, true, 0.8f },
                                                std::tuple { ArpPattern::TopPivot, false, 0.3f } })
        {
            PerformanceParams params;
            params.motion = 0.6f;
            params.feel = feel;
            auto ctx = makeContext (params, seed);
            const auto steps = planRollSteps (ctx, pattern, { 0, 3, 1, 2, 2, 3 }, 4, 4.0, 0, detached);
            ASSERT_FALSE (steps.empty());
            EXPECT_EQ (steps[0].secondIndex, -1);
            // DyadRoll may add second notes even when detached. Other patterns need a ringing roll
            // and a feel above 0.3, so the TopPivot row at exactly 0.3 must give none.
            const bool allowed = pattern == ArpPattern::DyadRoll || (! detached && feel > 0.3f);
            for (const auto& s : steps)
            {
                if (s.secondIndex < 0)
                    continue;
                EXPECT_TRUE (allowed) << "seed " << seed;
                // The next tone wraps round the four tones, so index 3 is paired with 0. A step
                // never carries both a second note and a neighbour.
                EXPECT_EQ (s.secondIndex, (s.index + 1) % 4);
                EXPECT_FALSE (s.neighbour);
                ++dyads;
            }
        }
    }
    EXPECT_GT (dyads, 100);

    // Fewer than three tones never get a second note, whatever the pattern says.
    for (std::uint32_t seed = 1; seed <= 50; ++seed)
    {
        auto ctx = makeContext ({}, seed);
        for (const auto& s : planRollSteps (ctx, ArpPattern::DyadRoll, { 0, 0, 0, 0 }, 1, 4.0, 0, false))
            EXPECT_EQ (s.secondIndex, -1);
    }
}

TEST (RollSteps, OctaveJumpsOnlyAfterTheFirstPassAndWithEnoughMotion)
{
    for (float motion : { 0.45f, 0.9f })
    {
        int jumps = 0;
        for (std::uint32_t seed = 1; seed <= 100; ++seed)
        {
            PerformanceParams params;
            params.motion = motion;
            auto ctx = makeContext (params, seed);
            const auto steps = planRollSteps (ctx, ArpPattern::Poly34, { 0, 2, 1 }, 3, 4.0, 0, false);
            for (const auto& s : steps)
            {
                if (! s.octaveUp)
                    continue;
                ++jumps;
                // At motion 0.9 this pattern moves in quarter beats and its order has three
                // entries. The first pass fills 0, 0.25 and 0.5, so 0.75 is the earliest time for
                // a jump.
                EXPECT_GE (s.time, 3 * 0.25 - 1e-9) << "before grid slot 3";
            }
        }
        if (motion > 0.45f)
        {
            EXPECT_GT (jumps, 0);
        }
        else
        {
            EXPECT_EQ (jumps, 0);
        }
    }
}

//==============================================================================
TEST (Cascade, RunsThroughTheChordThenWalksDownFromTheTopOnTheNextHalfBeat)
{
    // Four voices over four beats, motion 0.5, feel 0.3: run steps of 0.22, a tail
    // from 1.23 (0.88 + 0.35 is later than the half beat 1.0) while before 3.8.
    std::set<bool> directions;
    for (std::uint32_t seed = 1; seed <= 200; ++seed)
    {
        PerformanceParams params;
        params.motion = 0.5f;
        params.feel = 0.3f;
        auto ctx = makeContext (params, seed);
        const auto u = peekUniforms (ctx.rng, 40);
        const auto before = ctx.rng;
        const auto steps = planCascadeSteps (ctx, 4, 4.0);

        const bool down = u[0] < 0.3f;
        directions.insert (down);
        // Four run steps plus at least three from the tail: even with the longest step of 1.0 the
        // tail reaches 1.23, 2.23 and 3.23 before the 3.8 limit.
        ASSERT_GE (steps.size(), 4u + 3u);
        for (int k = 0; k < 4; ++k)
        {
            const auto& s = steps[(size_t) k];
            EXPECT_NEAR (s.time, 0.22 * k, 1e-9);
            EXPECT_DOUBLE_EQ (s.step, 0.22);
            EXPECT_EQ (s.index, down ? 3 - k : k);
            EXPECT_EQ (s.accent, k == 0);
            EXPECT_EQ (s.secondIndex, -1);
        }

        // Draw 0 chose the direction of the run. Each tail step then takes its length draw
        // followed by its octave draw, and this index has to follow that sequence.
        size_t draw = 1;
        double t2 = 1.23;
        int g = 3;
        for (size_t i = 4; i < steps.size(); ++i)
        {
            const auto& s = steps[i];
            EXPECT_NEAR (s.time, t2, 1e-9) << "seed " << seed;
            EXPECT_LT (s.time, 3.8);
            EXPECT_DOUBLE_EQ (s.step, u[draw++] < 0.55f ? 1.0 : 0.75);
            EXPECT_EQ (s.octaveUp, u[draw++] < 0.28f);
            EXPECT_EQ (s.index, g);
            EXPECT_EQ (s.secondIndex, -1);
            EXPECT_FALSE (s.accent);
            t2 += s.step;
            // Adding 3 modulo 4 moves down one tone and returns from the bottom to the top: 3, 2,
            // 1, 0, 3. The tail begins at the top whichever way the run went.
            g = (g + 3) % 4;
        }
        EXPECT_GE (t2, 3.8) << "the tail stops only past 3.8";
        EXPECT_EQ (drawsBetween (before, ctx.rng), (int) draw);
    }
    EXPECT_EQ (directions.size(), 2u);
}

TEST (Cascade, BusyTailUsesHalfBeatsAndLooseFeelAddsSecondNotes)
{
    int seconds = 0;
    for (std::uint32_t seed = 1; seed <= 200; ++seed)
    {
        PerformanceParams params;
        params.motion = 0.7f;  // run steps 0.16, tail steps 0.5 or 0.75
        params.feel = 0.5f;
        auto ctx = makeContext (params, seed);
        const auto u = peekUniforms (ctx.rng, 40);
        const auto before = ctx.rng;
        const auto steps = planCascadeSteps (ctx, 3, 4.0);

        ASSERT_GE (steps.size(), 4u);
        EXPECT_NEAR (steps[2].time, 0.32, 1e-9);
        size_t draw = 1;
        // Three run steps of 0.16 end at 0.48, and the tail waits a further 0.35 beats, so it
        // starts at 0.83.
        double t2 = 0.48 + 0.35;
        int g = 2;
        for (size_t i = 3; i < steps.size(); ++i)
        {
            const auto& s = steps[i];
            EXPECT_NEAR (s.time, t2, 1e-9);
            EXPECT_DOUBLE_EQ (s.step, u[draw++] < 0.5f ? 0.5 : 0.75);
            EXPECT_EQ (s.octaveUp, u[draw++] < 0.28f);
            // At this looser feel each tail step makes a third draw for the second note, after the
            // octave draw. In the test above, at feel 0.3, that draw is not made at all.
            EXPECT_EQ (s.secondIndex, u[draw++] < 0.25f ? (g + 1) % 3 : -1);
            seconds += s.secondIndex >= 0 ? 1 : 0;
            EXPECT_EQ (s.index, g);
            t2 += s.step;
            g = (g + 2) % 3;
        }
        EXPECT_EQ (drawsBetween (before, ctx.rng), (int) draw);
    }
    EXPECT_GT (seconds, 0);
}

TEST (Cascade, ShortSlotStopsTheRunEarlyAndHasNoTail)
{
    PerformanceParams params;
    params.motion = 0.5f;
    auto ctx = makeContext (params, 11);
    const auto before = ctx.rng;
    const auto steps = planCascadeSteps (ctx, 4, 0.5);
    ASSERT_EQ (steps.size(), 2u);  // 0 and 0.22; 0.44 is past 0.5 - 0.12
    EXPECT_NEAR (steps[1].time, 0.22, 1e-12);
    // The direction of the run is drawn even when the run is cut short; with no tail there are no
    // further draws.
    EXPECT_EQ (drawsBetween (before, ctx.rng), 1);
}

//==============================================================================
TEST (RollChordTones, BusyBrightArpeggiosDoubleTheLowestVoiceUpAnOctave)
{
    struct Case { const char* name; float motion; bool detached; EnergyArc arc; std::vector<int> upper; std::vector<int> expected; };
    // The added tone is the lowest voice plus 12 and is kept even when that pitch is already
    // there, so 55 yields a second 67. A lowest voice of 74 still qualifies and adds 86, while 75
    // does not.
    const Case cases[] {
        { "busyBrightDetachedAddsTheOctave", 0.6f, true, EnergyArc::Flat, { 55, 60, 64, 67 }, { 55, 60, 64, 67, 67 } },
        { "ringingRollDoesNot", 0.6f, false, EnergyArc::Flat, { 55, 60, 64, 67 }, { 55, 60, 64, 67 } },
        { "motionAt052DoesNot", 0.52f, true, EnergyArc::Flat, { 55, 60, 64 }, { 55, 60, 64 } },
        { "quietStartDoesNot", 0.9f, true, EnergyArc::Swell, { 55, 60, 64 }, { 55, 60, 64 } },
        { "highLowestVoiceDoesNot", 0.9f, true, EnergyArc::Flat, { 75, 79, 82 }, { 75, 79, 82 } },
        { "lowestVoiceAt74Does", 0.9f, true, EnergyArc::Flat, { 74, 79, 83 }, { 74, 79, 83, 86 } },
        { "tonesAreSortedEvenIfTheVoicingIsNot", 0.2f, false, EnergyArc::Flat, { 64, 55, 60 }, { 55, 60, 64 } },
    };

    for (const auto& c : cases)
    {
        PerformanceParams params;
        params.motion = c.motion;
        params.energyArc = c.arc;
        const RenderContext ctx (params);
        // The slot starts at beat 0, so the Swell row is judged at the very beginning of its arc
        // and gets no octave despite a motion of 0.9.
        const auto slot = makeSlotView (ctx, makeSlot (0, 0.0, 4.0, 40, c.upper), 0);
        EXPECT_EQ (rollChordTones (ctx, slot, c.detached), c.expected) << c.name;
    }
}

//==============================================================================
struct ExpectedRollNote
{
    int pitch;
    double start;
    double length;
    // The velocity before the slot's energy factor and the random variation are applied; the test
    // does both before comparing.
    float base;
    size_t draw;  // which upcoming draw gives its velocity
};

// One planned step and the notes it must become. The expectation is a fixed list unless the pitch
// itself depends on a draw.
struct PlayCase
{
    const char* name;
    bool detached;
    float feel;
    std::vector<int> tones;
    RollStep step;
    std::vector<ExpectedRollNote> expected;
    int draws;
    // When set, this replaces expected, which is then left empty. The null default lets the other
    // cases leave it out.
    std::function<std::vector<ExpectedRollNote> (const std::vector<float>&)> expectFromDraws = nullptr;
};

void PrintTo (const PlayCase& c, std::ostream* os) { *os << c.name; }

class RollStepPlaying : public ::testing::TestWithParam<PlayCase> {};

// Plays a single step on a four-beat chord and compares the pitch, timing, velocity and draw count
// of what comes out, so a step that must stay silent is also shown to make no draw.
TEST_P (RollStepPlaying, TurnsAPlannedStepIntoNotes)
{
    const auto& c = GetParam();
    PerformanceParams params;
    params.feel = c.feel;
    params.bpm = 120.0;
    for (std::uint32_t seed = 1; seed <= 40; ++seed)
    {
        auto ctx = makeContext (params, seed);
        const auto slot = makeSlotView (ctx, makeSlot (0, 0.0, 4.0, 40, { 60, 64, 67 }), 0);
        const auto u = peekUniforms (ctx.rng, 4);
        const auto before = ctx.rng;

        playRollSteps (ctx, slot, c.tones, { c.step }, c.detached);

        const auto expected = c.expectFromDraws ? c.expectFromDraws (u) : c.expected;
        ASSERT_EQ (ctx.notes.size(), expected.size()) << "seed " << seed;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const auto& n = ctx.notes[i];
            const auto& e = expected[i];
            EXPECT_EQ (n.pitch, e.pitch) << "note " << i;
            EXPECT_NEAR (n.startBeat, e.start, 1e-9) << "note " << i;
            EXPECT_NEAR (n.lengthBeats, e.length, 1e-9) << "note " << i;
            // The slot's energy scales the base by 0.96 in all these cases, so 74 becomes 71.04
            // before the note's own draw and the feel are applied.
            EXPECT_EQ (n.velocity, expectedVelocity (e.base * 0.96f, u[e.draw], c.feel)) << "note " << i;
        }
        EXPECT_EQ (drawsBetween (before, ctx.rng), c.draws);
    }
}

// Leaves the second note, octave and neighbour settings at the defaults of RollStep. The helpers
// below take a step by value and return the changed copy, so they can be nested.
RollStep stepAt (double time, double step, int index, bool accent = false)
{
    RollStep s;
    s.time = time;
    s.step = step;
    s.index = index;
    s.accent = accent;
    return s;
}

RollStep withSecond (RollStep s, int second) { s.secondIndex = second; return s; }
RollStep withOctave (RollStep s) { s.octaveUp = true; return s; }
RollStep withNeighbour (RollStep s) { s.neighbour = true; return s; }

// The delay is 3.5 + 3.25 = 6.75 milliseconds, turned into beats by bpm / 60000, which makes
// 0.0135 beats.
const double kDyadDelay = (3.5 + 6.5 * 0.5) * 120.0 / 60000.0;  // feel 0.5 at 120 bpm

// A ringing note ends 0.02 before the chord does, so a start at 1.0 lasts 4.0 - 1.0 - 0.02 = 2.98.
// A detached note lasts its step times the feel factor unless less room is left: swung to 3.5275,
// it gets 0.4525 instead of 0.675. The bases are 74 normally, 86 when accented, 68 for a second
// note and 64 for a neighbour. An octave jump from 70 gives 82, but 77 stays where it is.
INSTANTIATE_TEST_SUITE_P (Notes, RollStepPlaying, ::testing::Values (
    PlayCase { "ringingNoteLastsToTheChordEnd", false, 0.0f, { 60, 64, 67 }, stepAt (1.0, 0.5, 1),
               { { 64, 1.0, 2.98, 74.0f, 0 } }, 1 },
    PlayCase { "ringingNoteOfALongStepStillEndsInTheChord", false, 0.0f, { 60, 64, 67 }, stepAt (3.0, 1.0, 0),
               { { 60, 3.0, 0.98, 74.0f, 0 } }, 1 },
    PlayCase { "accentedFirstStep", false, 0.0f, { 60, 64, 67 }, stepAt (0.0, 0.5, 2, true),
               { { 67, 0.0, 3.98, 86.0f, 0 } }, 1 },
    PlayCase { "detachedNoteLastsItsStepTimesFeelFactor", true, 0.5f, { 60, 64, 67 }, stepAt (1.0, 0.5, 0),
               { { 60, 1.0, 0.5 * 1.35, 74.0f, 0 } }, 1 },
    PlayCase { "detachedOffBeatIsSwungAndCutByTheRoomLeft", true, 0.5f, { 60, 64, 67 }, stepAt (3.5, 0.5, 0),
               { { 60, 3.5275, 4.0 - 3.5275 - 0.02, 74.0f, 0 } }, 1 },
    PlayCase { "stepTooCloseToTheChordEndIsSkippedWithoutADraw", false, 0.0f, { 60, 64, 67 }, stepAt (3.97, 0.5, 0),
               {}, 0 },
    PlayCase { "octaveUpBelow77", false, 0.0f, { 60, 64, 70 }, withOctave (stepAt (1.0, 0.5, 2)),
               { { 82, 1.0, 2.98, 74.0f, 0 } }, 1 },
    PlayCase { "noOctaveUpFrom77", false, 0.0f, { 60, 64, 77 }, withOctave (stepAt (1.0, 0.5, 2)),
               { { 77, 1.0, 2.98, 74.0f, 0 } }, 1 },
    PlayCase { "indexWrapsAroundTheTones", false, 0.0f, { 60, 64, 67 }, stepAt (1.0, 0.5, 4),
               { { 64, 1.0, 2.98, 74.0f, 0 } }, 1 },
    PlayCase { "secondNoteFollowsAfterTheDyadDelaySofter", false, 0.5f, { 60, 64, 67 }, withSecond (stepAt (1.0, 0.5, 0), 1),
               { { 60, 1.0, 2.98, 74.0f, 0 }, { 64, 1.0 + kDyadDelay, 2.98 - kDyadDelay, 68.0f, 1 } }, 2 },
    PlayCase { "secondNoteOnTheSamePitchIsNotPlayed", false, 0.0f, { 60, 72 }, withSecond (withOctave (stepAt (1.0, 0.5, 0)), 1),
               { { 72, 1.0, 2.98, 74.0f, 0 } }, 1 },
    PlayCase { "shortDetachedNoteKeepsItsSecondAtLeast012", true, 0.5f, { 60, 64, 67 }, withSecond (stepAt (3.0, 0.0625, 0), 1),
               { { 60, 3.0, 0.0625 * 1.35, 74.0f, 0 }, { 64, 3.0 + kDyadDelay, 0.12, 68.0f, 1 } }, 2 },
    PlayCase { "neighbourStepsToAScaleNeighbourSofter", false, 0.0f, { 60, 64, 67 }, withNeighbour (stepAt (1.0, 0.5, 1)),
               {}, 2,
               [] (const std::vector<float>& u) {
                   // The first draw picks the direction, 64 up to 65 or down to 62, so the
                   // velocity comes from draw 1 and not draw 0.
                   return std::vector<ExpectedRollNote> { { u[0] < 0.5f ? 65 : 62, 1.0, 2.98, 64.0f, 1 } };
               } }));

// Both articulations run on one context, so a draw or note from either call would show in the
// final checks. An early return must come before the choice of pattern, which may itself draw.
TEST (Roll, SlotShorterThanAQuarterBeatRendersNothingAndDrawsNothing)
{
    for (auto pattern : { ArpPattern::AutoEvolve, ArpPattern::Cascade, ArpPattern::OrganicDrift })
    {
        PerformanceParams params;
        params.arpPattern = pattern;
        auto ctx = makeContext (params, 4);
        const auto slot = makeSlotView (ctx, makeSlot (1, 2.0, 0.2, 40, { 52, 55, 60 }), 1);
        const auto before = ctx.rng;
        renderRoll (ctx, slot, false);
        renderRoll (ctx, slot, true);
        EXPECT_TRUE (ctx.notes.empty());
        EXPECT_EQ (ctx.rng, before);
    }
}

TEST (Roll, BrokenRollNotesRingToJustBeforeTheChordEnd)
{
    // Feel 0.05: no swing, no second notes, no neighbours, so every note rings on.
    PerformanceEngine engine;
    for (std::uint32_t seed = 1; seed <= 30; ++seed)
    {
        const auto timeline = makeRandomTimeline (seed, 4);
        PerformanceParams params;
        params.playStyle = PlayStyle::BrokenRoll;
        // Cycles through the patterns with the seed, so the ringing rule is checked for each of
        // them, Cascade included.
        params.arpPattern = (ArpPattern) (seed % kNumArpPatterns);
        params.feel = 0.05f;
        params.motion = 0.6f;
        params.patternSeed = seed;
        for (const auto& n : notesOfStem (engine.renderPerformance (timeline, params), StemType::Chords))
        {
            const auto& slot = timeline[(size_t) n.slotIndex];
            // A chord that runs past the four-bar phrase is cut at beat 16, and its notes must end
            // by that point instead of the chord's own end.
            const double chordEnd = std::min (slot.getEndBeat(), 16.0);
            // Notes that start too near the chord end are left out, since with 0.12 beats or less
            // to ring a minimum length could decide where they stop.
            if (chordEnd - n.startBeat - 0.02 > 0.12)
            {
                EXPECT_NEAR (n.startBeat + n.lengthBeats, std::min (chordEnd - 0.02, 15.995), 1e-9) << "seed " << seed;
            }
        }
    }
}
} // namespace
