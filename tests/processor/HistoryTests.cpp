#include "ProcessorHarness.h"

#include <gtest/gtest.h>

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
} // namespace
