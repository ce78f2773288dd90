/*
 * Tests undo and redo through the whole document, where edits, settings and the history work
 * together. Each test starts from a FreshDocument, whose first phrase is already step 1 of the
 * history. Edits that change the progression add a step, while locks, boundary drags and
 * re-voicing add none until the user steps away from them. Stepping brings back the slots, the
 * length and the seed, but leaves the other settings as they are.
 */
#include "DocumentFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Korvu;

namespace
{
TEST (History, KeepsTheLastThirtyProgressions)
{
    KorvuTest::FreshDocument document;
    // Index 0 holds the opening phrase, and index n the phrase made with seed n.
    std::vector<Timeline> generated { document.getEventsSnapshot() };
    for (std::uint32_t seed = 1; seed <= 30; ++seed)
    {
        document.generateNewPhrase (seed);
        generated.push_back (document.getEventsSnapshot());
    }

    // 31 generations: the first is gone.
    EXPECT_EQ (document.getHistoryPosition().count, 30);
    EXPECT_EQ (document.getHistoryPosition().oneBased, 30);
    EXPECT_FALSE (document.getHistoryPosition().canStepForward);

    // From step 30, 29 steps back reach step 1. The opening phrase was pushed out by the 31st
    // generation, so step 1 is now generated[1], made with seed 1.
    for (int i = 0; i < 29; ++i)
        document.stepHistoryBack();
    EXPECT_EQ (document.getHistoryPosition().oneBased, 1);
    EXPECT_FALSE (document.getHistoryPosition().canStepBack);
    EXPECT_EQ (document.getEventsSnapshot(), generated[1]);
    EXPECT_EQ (document.getCurrentSeed(), 1u);

    document.stepHistoryBack();  // nothing further back
    EXPECT_EQ (document.getEventsSnapshot(), generated[1]);

    document.stepHistoryForward();
    EXPECT_EQ (document.getEventsSnapshot(), generated[2]);
    // The performed notes are not just the last ones left over: they must match a rendering of the
    // phrase stepped to, with the current settings and that phrase's seed.
    EXPECT_EQ (document.getPerformedNotesSnapshot(),
               PerformanceEngine().renderPerformance (generated[2], document.settings().gatherPerformanceParams (document.getCurrentSeed())));
}

TEST (History, AnEditAfterSteppingBackDropsTheRedoBranch)
{
    KorvuTest::FreshDocument document;
    for (std::uint32_t seed = 1; seed <= 5; ++seed)
        document.generateNewPhrase (seed);
    // The opening phrase and five more make six steps.
    ASSERT_EQ (document.getHistoryPosition().oneBased, 6);

    document.stepHistoryBack();
    document.stepHistoryBack();
    EXPECT_TRUE (document.getHistoryPosition().canStepForward);
    // Two steps back lead from 6 to 4. The reroll drops steps 5 and 6 and becomes the new step 5.
    document.rerollChordSlot (1);

    EXPECT_EQ (document.getHistoryPosition().count, 6 - 2 + 1);
    EXPECT_EQ (document.getHistoryPosition().oneBased, 5);
    EXPECT_FALSE (document.getHistoryPosition().canStepForward);
}

TEST (History, SteppingRestoresTheLengthButNotTheOtherSettings)
{
    KorvuTest::FreshDocument document;
    const auto eightBars = document.getEventsSnapshot();
    // Changing the length records a step; the mood and key changes after it do not, which is why
    // the count at the end is 2.
    document.setSetting (SettingId::lengthBars, 3);
    document.setSetting (SettingId::mood, MoodType::JazzLateNight);
    document.setSetting (SettingId::key, KeyRoot::A);

    document.stepHistoryBack();
    EXPECT_EQ (document.settings().getLengthBars(), 8);
    EXPECT_EQ (document.getEventsSnapshot(), eightBars);
    EXPECT_EQ (document.settings().getMoodType(), MoodType::JazzLateNight);
    EXPECT_EQ (document.settings().getKeyRoot(), KeyRoot::A);

    document.stepHistoryForward();
    EXPECT_EQ (document.settings().getLengthBars(), 3);
    EXPECT_EQ (document.getHistoryPosition().count, 2) << "steps record nothing";
}

TEST (History, OnlyProgressionChangesAreRecorded)
{
    KorvuTest::FreshDocument document;
    document.setSetting (SettingId::playStyle, PlayStyle::GuitarStrum);
    document.setSetting (SettingId::bpm, 130.0);
    document.setSetting (SettingId::spread, 0.9f);
    document.setSetting (SettingId::preset, InstrumentPreset::FeltPiano);
    document.toggleSlotLock (0);
    document.resizeBoundaryBetweenSlots (0, 3.0);
    document.rerollPerformancePattern();
    // None of the seven changes above adds a step, so the opening phrase is still the only one.
    EXPECT_EQ (document.getHistoryPosition().count, 1);

    document.mutateCurrentPhrase();
    document.splitChordSlot (0);
    document.deleteChordSlot (1);
    document.moveChordSlot (0, 2);
    document.replaceChordSlot (0, {}, false);
    // Five edits on top of the opening phrase. The earlier lock and boundary drag get no step of
    // their own, since they were followed by an edit and not by a step back.
    EXPECT_EQ (document.getHistoryPosition().count, 6);
}

//==============================================================================
/** One kind of edit, as the window or the host makes it. */
struct EditKind
{
    const char* name;
    std::function<void (KorvuDocument&)> apply;
};

std::ostream& operator<< (std::ostream& out, const EditKind& e) { return out << e.name; }

class UndoRedo : public testing::TestWithParam<EditKind>
{
};

// Stepping back and forward again returns exactly what the user had, whether
// or not the edit made a snapshot of its own (locks, boundary drags and
// re-voicing do not).
TEST_P (UndoRedo, ReturnsToExactlyWhatTheUserHad)
{
    KorvuTest::FreshDocument document;
    document.generateNewPhrase (4242u);
    document.generateNewPhrase (777u);
    const auto before = document.getEventsSnapshot();

    GetParam().apply (document);
    const auto edited = document.getEventsSnapshot();
    const auto editedSeed = document.getCurrentSeed();
    // An edit that did nothing would let the rest pass without testing anything, so the test stops
    // here.
    ASSERT_NE (edited, before) << "the edit should change the progression";

    // An edit without its own snapshot is recorded at this point, before the step is taken.
    // Without that, stepping back would skip past the 777 phrase to the 4242 one, and the edit
    // would be lost.
    document.stepHistoryBack();
    EXPECT_EQ (document.getEventsSnapshot(), before);
    document.stepHistoryForward();
    EXPECT_EQ (document.getEventsSnapshot(), edited);  // slots, chords, notes and locks
    EXPECT_EQ (document.getCurrentSeed(), editedSeed);
}

// The boundary drag ends slot 0 half a beat earlier. Revoice jumps to the far side of the spread
// range, from 0.6 to 0.1 or from 0.3 to 0.95, so that the voicing is sure to move. The names
// become part of the test names, where GoogleTest accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (EditKinds, UndoRedo,
    testing::Values (EditKind { "Generate", [] (auto& p) { p.generateNewPhrase (99u); } },
                     EditKind { "Mutate", [] (auto& p) { p.mutateCurrentPhrase(); } },
                     EditKind { "Reroll", [] (auto& p) { p.rerollChordSlot (1); } },
                     EditKind { "Replace", [] (auto& p) { p.replaceChordSlot (0, { 4, 11, ChordQuality::Minor11, -1, false }, true); } },
                     EditKind { "Split", [] (auto& p) { p.splitChordSlot (0); } },
                     EditKind { "Delete", [] (auto& p) { p.deleteChordSlot (1); } },
                     EditKind { "Move", [] (auto& p) { p.moveChordSlot (0, 3); } },
                     EditKind { "Resize", [] (auto& p) { p.setSetting (SettingId::lengthBars, 5); } },
                     EditKind { "BoundaryDrag", [] (auto& p) { p.resizeBoundaryBetweenSlots (0, p.getEventsSnapshot()[0].getEndBeat() - 0.5); } },
                     EditKind { "Lock", [] (auto& p) { p.toggleSlotLock (2); } },
                     EditKind { "Revoice", [] (auto& p) { p.setSetting (SettingId::spread, p.settings().getSpread() > 0.5f ? 0.1f : 0.95f); } }),
    [] (const testing::TestParamInfo<EditKind>& param) { return std::string (param.param.name); });
} // namespace
