#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Korvu;

namespace
{
TEST (History, KeepsTheLastThirtyProgressions)
{
    KorvuAudioProcessor processor;
    std::vector<Timeline> generated { processor.getEventsSnapshot() };
    for (std::uint32_t seed = 1; seed <= 30; ++seed)
    {
        processor.generateNewPhrase (seed);
        generated.push_back (processor.getEventsSnapshot());
    }

    // 31 generations: the first is gone.
    EXPECT_EQ (processor.getHistoryCount(), 30);
    EXPECT_EQ (processor.getHistoryPositionOneBased(), 30);
    EXPECT_FALSE (processor.canStepHistoryForward());

    for (int i = 0; i < 29; ++i)
        processor.stepHistoryBack();
    EXPECT_EQ (processor.getHistoryPositionOneBased(), 1);
    EXPECT_FALSE (processor.canStepHistoryBack());
    EXPECT_EQ (processor.getEventsSnapshot(), generated[1]);
    EXPECT_EQ (processor.getCurrentSeed(), 1u);

    processor.stepHistoryBack();  // nothing further back
    EXPECT_EQ (processor.getEventsSnapshot(), generated[1]);

    processor.stepHistoryForward();
    EXPECT_EQ (processor.getEventsSnapshot(), generated[2]);
    EXPECT_EQ (processor.getPerformedNotesSnapshot(),
               PerformanceEngine().renderPerformance (generated[2], processor.gatherPerformanceParams()));
}

TEST (History, AnEditAfterSteppingBackDropsTheRedoBranch)
{
    KorvuAudioProcessor processor;
    for (std::uint32_t seed = 1; seed <= 5; ++seed)
        processor.generateNewPhrase (seed);
    ASSERT_EQ (processor.getHistoryPositionOneBased(), 6);

    processor.stepHistoryBack();
    processor.stepHistoryBack();
    EXPECT_TRUE (processor.canStepHistoryForward());
    processor.rerollChordSlot (1);

    EXPECT_EQ (processor.getHistoryCount(), 6 - 2 + 1);
    EXPECT_EQ (processor.getHistoryPositionOneBased(), 5);
    EXPECT_FALSE (processor.canStepHistoryForward());
}

TEST (History, SteppingRestoresTheLengthButNotTheOtherSettings)
{
    KorvuAudioProcessor processor;
    const auto eightBars = processor.getEventsSnapshot();
    processor.setLengthBars (3);
    processor.setMoodType (MoodType::JazzLateNight);
    processor.setKeyRoot (KeyRoot::A);

    processor.stepHistoryBack();
    EXPECT_EQ (processor.getLengthBars(), 8);
    EXPECT_EQ (processor.getEventsSnapshot(), eightBars);
    EXPECT_EQ (processor.getMoodType(), MoodType::JazzLateNight);
    EXPECT_EQ (processor.getKeyRoot(), KeyRoot::A);

    processor.stepHistoryForward();
    EXPECT_EQ (processor.getLengthBars(), 3);
    EXPECT_EQ (processor.getHistoryCount(), 2) << "steps record nothing";
}

TEST (History, OnlyProgressionChangesAreRecorded)
{
    KorvuAudioProcessor processor;
    processor.setPlayStyle (PlayStyle::GuitarStrum);
    processor.setBpm (130.0);
    processor.setSpread (0.9f);
    processor.setInstrumentPreset (InstrumentPreset::FeltPiano);
    processor.toggleSlotLock (0);
    processor.resizeBoundaryBetweenSlots (0, 3.0);
    processor.rerollPerformancePattern();
    EXPECT_EQ (processor.getHistoryCount(), 1);

    processor.mutateCurrentPhrase();
    processor.splitChordSlot (0);
    processor.deleteChordSlot (1);
    processor.moveChordSlot (0, 2);
    processor.replaceChordSlot (0, {}, false);
    EXPECT_EQ (processor.getHistoryCount(), 6);
}

//==============================================================================
/** One kind of edit, as the window or the host makes it. */
struct EditKind
{
    const char* name;
    std::function<void (KorvuAudioProcessor&)> apply;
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
    KorvuAudioProcessor processor;
    processor.generateNewPhrase (4242u);
    processor.generateNewPhrase (777u);
    const auto before = processor.getEventsSnapshot();

    GetParam().apply (processor);
    const auto edited = processor.getEventsSnapshot();
    const auto editedSeed = processor.getCurrentSeed();
    ASSERT_NE (edited, before) << "the edit should change the progression";

    processor.stepHistoryBack();
    EXPECT_EQ (processor.getEventsSnapshot(), before);
    processor.stepHistoryForward();
    EXPECT_EQ (processor.getEventsSnapshot(), edited);  // slots, chords, notes and locks
    EXPECT_EQ (processor.getCurrentSeed(), editedSeed);
}

INSTANTIATE_TEST_SUITE_P (EditKinds, UndoRedo,
    testing::Values (EditKind { "Generate", [] (auto& p) { p.generateNewPhrase (99u); } },
                     EditKind { "Mutate", [] (auto& p) { p.mutateCurrentPhrase(); } },
                     EditKind { "Reroll", [] (auto& p) { p.rerollChordSlot (1); } },
                     EditKind { "Replace", [] (auto& p) { p.replaceChordSlot (0, { 4, 11, ChordQuality::Minor11, -1, false }, true); } },
                     EditKind { "Split", [] (auto& p) { p.splitChordSlot (0); } },
                     EditKind { "Delete", [] (auto& p) { p.deleteChordSlot (1); } },
                     EditKind { "Move", [] (auto& p) { p.moveChordSlot (0, 3); } },
                     EditKind { "Resize", [] (auto& p) { p.setLengthBars (5); } },
                     EditKind { "BoundaryDrag", [] (auto& p) { p.resizeBoundaryBetweenSlots (0, p.getEventsSnapshot()[0].getEndBeat() - 0.5); } },
                     EditKind { "Lock", [] (auto& p) { p.toggleSlotLock (2); } },
                     EditKind { "Revoice", [] (auto& p) { p.setSpread (p.getSpread() > 0.5f ? 0.1f : 0.95f); } }),
    [] (const testing::TestParamInfo<EditKind>& param) { return std::string (param.param.name); });
} // namespace
