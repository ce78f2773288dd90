/*
 * Covers the edits made to a progression that already has chords: rerolling one slot, mutating a
 * few, and listing replacement chords. The edit tests build a populated timeline, copy it, apply
 * the edit and compare the two. Placeholder notes make the difference between the edits visible,
 * since a reroll keeps a slot's notes while a mutation empties them, and an empty note list is how
 * the mutation tests find the slots that changed.
 */
#include "harmony/HarmonyEngine.h"

#include <gtest/gtest.h>

#include <set>

using namespace Korvu;

namespace
{
// lengthBars stays at 8 however many slots a test builds. The default seed 0 makes the engine draw
// its own seed.
GenerationParams makeParams (MoodType mood, float spice, std::uint32_t seed = 0, KeyRoot key = KeyRoot::C)
{
    GenerationParams params;
    params.key = key;
    params.mood = mood;
    params.spice = spice;
    params.lengthBars = 8;
    params.seed = seed;
    return params;
}

/** A populated progression of one-bar slots, each with a placeholder voicing. */
Timeline progression (int slots, const GenerationParams& params)
{
    Timeline timeline;
    for (int i = 0; i < slots; ++i)
    {
        ChordEvent e;
        e.startBeat = 4.0 * i;
        e.lengthBeats = 4.0;
        // The notes go in before populating and must survive it. If they were cleared, the
        // mutation tests would count untouched slots as mutated.
        e.notes.push_back ({ 40, 92, 0.0, true });
        e.notes.push_back ({ 60, 80, 0.0, false });
        timeline.push_back (e);
    }
    HarmonyEngine().populateHarmony (timeline, params);
    return timeline;
}

//==============================================================================
TEST (Reroll, ChangesTheChordButNotTheLockOrTheTiming)
{
    HarmonyEngine engine;
    const auto params = makeParams (MoodType::UpliftingIndie, 0.5f, 0);
    int changed = 0;
    for (int run = 0; run < 60; ++run)
    {
        auto events = progression (8, makeParams (MoodType::UpliftingIndie, 0.5f, (std::uint32_t) run + 1));
        // Half the runs lock the slot, because a reroll names its slot directly and changes it
        // even when locked. The lock itself must stay as it was.
        events[3].locked = run % 2 == 0;
        const auto before = events;

        engine.rerollSingleSlot (events, 3, params);

        changed += isSameChord (events[3].spec, before[3].spec) ? 0 : 1;
        EXPECT_EQ (events[3].locked, before[3].locked);
        EXPECT_EQ (events[3].startBeat, before[3].startBeat);
        EXPECT_EQ (events[3].lengthBeats, before[3].lengthBeats);
        // The old notes stay in place, unlike after mutateSequence.
        EXPECT_EQ (events[3].notes, before[3].notes);
        for (size_t i = 0; i < events.size(); ++i)
            if (i != 3)
            {
                EXPECT_EQ (events[i], before[i]);
            }
    }
    // The new chord must differ in all 60 runs, not just usually, although seed 0 makes the
    // rerolls vary between test runs.
    EXPECT_EQ (changed, 60);
}

TEST (Reroll, RerollingTwiceGivesDifferentResults)
{
    HarmonyEngine engine;
    const auto params = makeParams (MoodType::JazzLateNight, 0.8f, 7);
    std::set<std::tuple<int, int, int>> results;
    for (int run = 0; run < 20; ++run)
    {
        // Seed 7 rebuilds the same progression on each pass, and the reroll gets the same params
        // too. Different results therefore show that a reroll doesn't depend on params.seed alone.
        auto events = progression (4, params);
        engine.rerollSingleSlot (events, 1, params);
        results.insert ({ events[1].spec.root, events[1].spec.bass, (int) events[1].spec.quality });
    }
    EXPECT_GT (results.size(), 2u);
}

TEST (Reroll, CustomChordFallsBackToAScaleDegree)
{
    HarmonyEngine engine;
    const auto params = makeParams (MoodType::UpliftingIndie, 0.3f);
    for (int run = 0; run < 40; ++run)
    {
        auto events = progression (2, makeParams (MoodType::UpliftingIndie, 0.3f, 5));
        // Degree -1 marks a custom chord, so the reroll has no scale degree to start from and must
        // choose one.
        events[1].spec = { 1, 1, ChordQuality::Augmented, -1, false };
        engine.rerollSingleSlot (events, 1, params);
        // The range leaves out -1, which would still be custom, and 6, the diminished degree in
        // this major key.
        EXPECT_TRUE (events[1].spec.degree >= 0 && events[1].spec.degree <= 5);
        EXPECT_NE (events[1].spec.quality, ChordQuality::Augmented);
    }
}

TEST (Reroll, PassingSlotGetsAnotherApproachToTheNextChord)
{
    HarmonyEngine engine;
    const auto params = makeParams (MoodType::UpliftingIndie, 0.7f);
    for (int run = 0; run < 30; ++run)
    {
        auto events = progression (3, makeParams (MoodType::UpliftingIndie, 0.7f, 9));
        // The flag is set after populating, so the slot still holds a regular chord. The reroll
        // has to follow the flag and aim at slot 2.
        events[1].passing = true;
        engine.rerollSingleSlot (events, 1, params);
        const int interval = ((events[1].spec.root - events[2].spec.root) % 12 + 12) % 12;
        // A fifth above the target or a semitone below it, the same two approaches that populating
        // uses for this mood and spice.
        EXPECT_TRUE (interval == 7 || interval == 11) << interval;
        EXPECT_EQ (events[1].spec.degree, -1);
    }
}

TEST (Reroll, InvalidSlotChangesNothing)
{
    HarmonyEngine engine;
    const auto params = makeParams (MoodType::UpliftingIndie, 0.5f, 3);
    auto events = progression (4, params);
    const auto before = events;
    // Covers a negative slot, the first one past the end and one far beyond it.
    for (int slot : { -1, 4, 1000 })
        engine.rerollSingleSlot (events, slot, params);
    EXPECT_EQ (events, before);

    Timeline empty;
    engine.rerollSingleSlot (empty, 0, params);
    EXPECT_TRUE (empty.empty());
}

//==============================================================================
struct MutationCountCase
{
    int slots;
    // Number of slots to lock, spread over the even positions from 0.
    int locked;
    int expectedChanges;
};

class MutationCount : public ::testing::TestWithParam<MutationCountCase> {};

// Checks how many slots change, that none of them was locked, and that the others stay equal in
// every compared field.
TEST_P (MutationCount, ChangesOneTwoOrThreeUnlockedSlots)
{
    const auto& c = GetParam();
    HarmonyEngine engine;
    for (std::uint32_t seed = 1; seed <= 30; ++seed)
    {
        auto events = progression (c.slots, makeParams (MoodType::NeoSoulLush, 0.6f, seed));
        // Two locks in five slots land on 0 and 2 and leave three unlocked. The positions stay
        // distinct as long as i * 2 is below the slot count.
        for (int i = 0; i < c.locked; ++i)
            events[(size_t) (i * 2) % events.size()].locked = true;
        const auto before = events;

        engine.mutateSequence (events, makeParams (MoodType::NeoSoulLush, 0.6f, seed + 100));

        int mutated = 0;
        for (size_t i = 0; i < events.size(); ++i)
        {
            if (events[i].notes.empty())
            {
                ++mutated;
                EXPECT_FALSE (events[i].locked);
            }
            else
            {
                EXPECT_EQ (events[i], before[i]);
            }
        }
        EXPECT_EQ (mutated, c.expectedChanges) << "seed " << seed;
    }
}

// The count depends on unlocked slots, not on the total: 1 and 3 give one change, 4 and 7 give
// two, 8 and 16 give three. The rows sit on both sides of the steps at 4 and 8.
INSTANTIATE_TEST_SUITE_P (CountRule, MutationCount, ::testing::Values (
    MutationCountCase { 1, 0, 1 },
    MutationCountCase { 5, 2, 1 },   // three unlocked
    MutationCountCase { 4, 0, 2 },
    MutationCountCase { 8, 1, 2 },   // seven unlocked
    MutationCountCase { 8, 0, 3 },
    MutationCountCase { 16, 0, 3 }));

TEST (Mutation, AllLockedChangesNothing)
{
    // The minimum of one change doesn't apply when there is nothing to choose from.
    HarmonyEngine engine;
    auto events = progression (6, makeParams (MoodType::DarkCinematic, 0.6f, 4));
    for (auto& e : events)
        e.locked = true;
    const auto before = events;
    engine.mutateSequence (events, makeParams (MoodType::DarkCinematic, 0.6f, 4));
    EXPECT_EQ (events, before);
}

TEST (Mutation, ChosenSlotsFollowTheSeededShuffle)
{
    // The first slots of a Fisher-Yates shuffle that draws each index from the
    // low bits of one output, redrawn while out of range.
    HarmonyEngine engine;
    for (std::uint32_t seed = 1; seed <= 40; ++seed)
    {
        // Replays the engine's draws from the same seed. This works only while choosing slots is
        // the first thing mutateSequence does with its generator; an extra draw before it would
        // shift the whole sequence.
        RandomGenerator probe (seed);
        std::vector<int> order { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
        for (size_t i = 0; i + 1 < order.size(); ++i)
        {
            const auto range = (std::uint32_t) (order.size() - i);
            std::uint32_t bits = 0;
            // Finds the smallest power of two that covers the range. For 10 that is 4 bits, giving
            // 0 to 15, and 10 to 15 are drawn again; for 8 it is 3 bits and nothing is rejected.
            // Redrawing keeps the choice even, which a plain modulo would not.
            while ((1u << bits) < range)
                ++bits;
            std::uint32_t k = 0;
            do
                k = probe() & ((1u << bits) - 1u);
            while (k >= range);
            std::swap (order[i], order[i + k]);
        }
        // Ten unlocked slots give three changes. The first three positions are final after three
        // steps, because later swaps only touch higher ones.
        const std::set<int> expected { order[0], order[1], order[2] };

        auto events = progression (10, makeParams (MoodType::UpliftingIndie, 0.5f, 3));
        engine.mutateSequence (events, makeParams (MoodType::UpliftingIndie, 0.5f, seed));
        std::set<int> mutated;
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i].notes.empty())
                mutated.insert ((int) i);
        EXPECT_EQ (mutated, expected) << "seed " << seed;
    }
}

TEST (Mutation, MutatedSlotsGetADifferentChord)
{
    HarmonyEngine engine;
    int same = 0;
    for (std::uint32_t seed = 1; seed <= 40; ++seed)
    {
        auto events = progression (8, makeParams (MoodType::MelancholicAmbient, 0.5f, seed, KeyRoot::A));
        const auto before = events;
        // Populating and mutating share the same params and seed, so repeated draws could lead
        // back to the old chord. Not one mutated slot may keep it.
        engine.mutateSequence (events, makeParams (MoodType::MelancholicAmbient, 0.5f, seed, KeyRoot::A));
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i].notes.empty() && isSameChord (events[i].spec, before[i].spec))
                ++same;
    }
    EXPECT_EQ (same, 0);
}

//==============================================================================
TEST (Suggestions, CMajorListsTheKeyThenSixBorrowedChords)
{
    HarmonyEngine engine;
    // Both values must give the same list, because spice is raised to at least 0.25 for
    // suggestions.
    for (float spice : { 0.0f, 0.25f })
    {
        const auto list = engine.getSuggestedReplacements (makeParams (MoodType::UpliftingIndie, spice));
        ASSERT_EQ (list.size(), 13u);

        // The last entry keeps degree 6 but has root 2, D, rather than the leading tone 11.
        const int expectedRoots[] { 0, 2, 4, 5, 7, 9, 2 };
        for (int d = 0; d < 7; ++d)
        {
            EXPECT_EQ (list[(size_t) d].root, expectedRoots[d]) << d;
            EXPECT_EQ (list[(size_t) d].bass, list[(size_t) d].root) << "no slash chords in the list";
            EXPECT_EQ (list[(size_t) d].degree, d);
            EXPECT_FALSE (list[(size_t) d].borrowed);
        }

        const char* borrowedNames[] { "Fm9", "Abmaj7", "Bb9", "Dbmaj7", "E7", "D9" };
        // Chromatic roots are filed under the degree whose letter they share, so Ab is 5 and Db is
        // 1. Db and D9 therefore both have degree 1.
        const int borrowedDegrees[] { 3, 5, 6, 1, 2, 1 };
        for (size_t i = 0; i < 6; ++i)
        {
            EXPECT_EQ (list[7 + i].getDisplayName (true), borrowedNames[i]);
            EXPECT_EQ (list[7 + i].degree, borrowedDegrees[i]);
            EXPECT_TRUE (list[7 + i].borrowed);
        }
    }
}

TEST (Suggestions, EqualParamsGiveEqualListsAndTheSpiceFloorColoursThem)
{
    HarmonyEngine engine;
    const auto params = makeParams (MoodType::JazzLateNight, 0.1f, 0, KeyRoot::EFlat);
    // The seed is 0 here, so equal lists show that no random draw is involved.
    EXPECT_EQ (engine.getSuggestedReplacements (params), engine.getSuggestedReplacements (params));

    // Spice is floored at 0.25, so jazz still offers sevenths.
    const auto list = engine.getSuggestedReplacements (params);
    EXPECT_EQ (list[1].quality, ChordQuality::Minor7);
    EXPECT_EQ (list[0].root, 3);
    // Entry 7 is the first borrowed chord, the minor four: five semitones above E flat, 3 + 5 = 8.
    EXPECT_EQ (list[7].root, 8);
}
} // namespace
