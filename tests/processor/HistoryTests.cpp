/*
 * Exercises the document's undo history through a full processor: how many progressions it keeps,
 * which edits add an entry, what a new edit does to the entries ahead, and what a step restores.
 * The tests compare whole timeline snapshots taken before and after each step, along with the
 * history's count and one-based position. A parameterised suite at the end runs the same
 * back-and-forward round trip over many kinds of edit.
 */
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Korvu;

namespace
{
// The processor starts with one progression and 30 more follow, so generated[0] falls off and
// generated[n] sits at one-based position n. Seeds run from 1 to 30, which makes generated[1] the
// phrase of seed 1.
TEST (History, KeepsTheLastThirtyProgressions)
{
    KorvuAudioProcessor processor;
    std::vector<Timeline> generated { processor.getDocument().getEventsSnapshot() };
    for (std::uint32_t seed = 1; seed <= 30; ++seed)
    {
        processor.getDocument().generateNewPhrase (seed);
        generated.push_back (processor.getDocument().getEventsSnapshot());
    }

    // 31 generations: the first is gone.
    EXPECT_EQ (processor.getDocument().getHistoryPosition().count, 30);
    EXPECT_EQ (processor.getDocument().getHistoryPosition().oneBased, 30);
    EXPECT_FALSE (processor.getDocument().getHistoryPosition().canStepForward);

    // From position 30, 29 steps reach position 1, the oldest entry still kept.
    for (int i = 0; i < 29; ++i)
        processor.getDocument().stepHistoryBack();
    EXPECT_EQ (processor.getDocument().getHistoryPosition().oneBased, 1);
    EXPECT_FALSE (processor.getDocument().getHistoryPosition().canStepBack);
    EXPECT_EQ (processor.getDocument().getEventsSnapshot(), generated[1]);
    EXPECT_EQ (processor.getDocument().getCurrentSeed(), 1u);

    processor.getDocument().stepHistoryBack();  // nothing further back
    EXPECT_EQ (processor.getDocument().getEventsSnapshot(), generated[1]);

    processor.getDocument().stepHistoryForward();
    EXPECT_EQ (processor.getDocument().getEventsSnapshot(), generated[2]);
    // The notes to be played must follow the restored timeline too, so they are compared with a
    // fresh render of it that uses the restored seed and the current settings.
    EXPECT_EQ (processor.getDocument().getPerformedNotesSnapshot(),
               PerformanceEngine().renderPerformance (generated[2], processor.getDocument().settings().gatherPerformanceParams (processor.getDocument().getCurrentSeed())));
}

// One initial progression and five generated ones give position 6. Two steps back lead to position
// 4 with two entries ahead; the reroll discards those two and adds its own, giving 6 - 2 + 1 = 5
// entries with the position on the last.
TEST (History, AnEditAfterSteppingBackDropsTheRedoBranch)
{
    KorvuAudioProcessor processor;
    for (std::uint32_t seed = 1; seed <= 5; ++seed)
        processor.getDocument().generateNewPhrase (seed);
    ASSERT_EQ (processor.getDocument().getHistoryPosition().oneBased, 6);

    processor.getDocument().stepHistoryBack();
    processor.getDocument().stepHistoryBack();
    EXPECT_TRUE (processor.getDocument().getHistoryPosition().canStepForward);
    processor.getDocument().rerollChordSlot (1);

    EXPECT_EQ (processor.getDocument().getHistoryPosition().count, 6 - 2 + 1);
    EXPECT_EQ (processor.getDocument().getHistoryPosition().oneBased, 5);
    EXPECT_FALSE (processor.getDocument().getHistoryPosition().canStepForward);
}

// The length belongs to the progression, since a timeline of eight bars makes no sense under a
// setting of three, so it travels with each entry. Mood and key stay as the user last set them,
// even when the restored progression was made before they changed.
TEST (History, SteppingRestoresTheLengthButNotTheOtherSettings)
{
    KorvuAudioProcessor processor;
    const auto eightBars = processor.getDocument().getEventsSnapshot();
    processor.getDocument().setSetting (SettingId::lengthBars, 3);
    processor.getDocument().setSetting (SettingId::mood, MoodType::JazzLateNight);
    processor.getDocument().setSetting (SettingId::key, KeyRoot::A);

    processor.getDocument().stepHistoryBack();
    EXPECT_EQ (processor.getDocument().settings().getLengthBars(), 8);
    EXPECT_EQ (processor.getDocument().getEventsSnapshot(), eightBars);
    EXPECT_EQ (processor.getDocument().settings().getMoodType(), MoodType::JazzLateNight);
    EXPECT_EQ (processor.getDocument().settings().getKeyRoot(), KeyRoot::A);

    processor.getDocument().stepHistoryForward();
    EXPECT_EQ (processor.getDocument().settings().getLengthBars(), 3);
    // The two entries are the initial progression and the one made by the length change; setting
    // mood and key added none.
    EXPECT_EQ (processor.getDocument().getHistoryPosition().count, 2) << "steps record nothing";
}

// The first group of calls changes sound, locks, slot boundaries or the performance pattern and
// must leave the count at 1. The second group makes five changes to the chords themselves, one
// entry each, so the count ends at 1 + 5 = 6.
TEST (History, OnlyProgressionChangesAreRecorded)
{
    KorvuAudioProcessor processor;
    processor.getDocument().setSetting (SettingId::playStyle, PlayStyle::GuitarStrum);
    processor.getDocument().setSetting (SettingId::bpm, 130.0);
    processor.getDocument().setSetting (SettingId::spread, 0.9f);
    processor.getDocument().setSetting (SettingId::preset, InstrumentPreset::FeltPiano);
    processor.getDocument().toggleSlotLock (0);
    processor.getDocument().resizeBoundaryBetweenSlots (0, 3.0);
    processor.getDocument().rerollPerformancePattern();
    EXPECT_EQ (processor.getDocument().getHistoryPosition().count, 1);

    processor.getDocument().mutateCurrentPhrase();
    processor.getDocument().splitChordSlot (0);
    processor.getDocument().deleteChordSlot (1);
    processor.getDocument().moveChordSlot (0, 2);
    processor.getDocument().replaceChordSlot (0, {}, false);
    EXPECT_EQ (processor.getDocument().getHistoryPosition().count, 6);
}

//==============================================================================
/** One kind of edit, as the window or the host makes it. */
struct EditKind
{
    const char* name;
    std::function<void (KorvuAudioProcessor&)> apply;
};

// GoogleTest prints parameters through this operator, so a failure shows the edit's name instead
// of raw bytes.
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
    // Two phrases are generated so that one step too many would be noticed: the step back must
    // land on the 777 phrase, not on the 4242 phrase before it, even for an edit that added no
    // entry.
    processor.getDocument().generateNewPhrase (4242u);
    processor.getDocument().generateNewPhrase (777u);
    const auto before = processor.getDocument().getEventsSnapshot();

    GetParam().apply (processor);
    const auto edited = processor.getDocument().getEventsSnapshot();
    const auto editedSeed = processor.getDocument().getCurrentSeed();
    // An edit that changed nothing would let the round trip below pass without proving anything,
    // so the test stops here.
    ASSERT_NE (edited, before) << "the edit should change the progression";

    processor.getDocument().stepHistoryBack();
    EXPECT_EQ (processor.getDocument().getEventsSnapshot(), before);
    processor.getDocument().stepHistoryForward();
    EXPECT_EQ (processor.getDocument().getEventsSnapshot(), edited);  // slots, chords, notes and locks
    EXPECT_EQ (processor.getDocument().getCurrentSeed(), editedSeed);
}

// Some edits derive their value from the current state so that they are sure to change something.
// The boundary drag moves the first slot's end half a beat earlier, and the revoicing jumps to the
// far side of the spread range: a spread of 0.6 becomes 0.1, one of 0.4 becomes 0.95. The names
// become test names, so they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P (EditKinds, UndoRedo,
    testing::Values (EditKind { "Generate", [] (auto& p) { p.getDocument().generateNewPhrase (99u); } },
                     EditKind { "Mutate", [] (auto& p) { p.getDocument().mutateCurrentPhrase(); } },
                     EditKind { "Reroll", [] (auto& p) { p.getDocument().rerollChordSlot (1); } },
                     EditKind { "Replace", [] (auto& p) { p.getDocument().replaceChordSlot (0, { 4, 11, ChordQuality::Minor11, -1, false }, true); } },
                     EditKind { "Split", [] (auto& p) { p.getDocument().splitChordSlot (0); } },
                     EditKind { "Delete", [] (auto& p) { p.getDocument().deleteChordSlot (1); } },
                     EditKind { "Move", [] (auto& p) { p.getDocument().moveChordSlot (0, 3); } },
                     EditKind { "Resize", [] (auto& p) { p.getDocument().setSetting (SettingId::lengthBars, 5); } },
                     EditKind { "BoundaryDrag", [] (auto& p) { p.getDocument().resizeBoundaryBetweenSlots (0, p.getDocument().getEventsSnapshot()[0].getEndBeat() - 0.5); } },
                     EditKind { "Lock", [] (auto& p) { p.getDocument().toggleSlotLock (2); } },
                     EditKind { "Revoice", [] (auto& p) { p.getDocument().setSetting (SettingId::spread, p.getDocument().settings().getSpread() > 0.5f ? 0.1f : 0.95f); } }),
    [] (const testing::TestParamInfo<EditKind>& param) { return std::string (param.param.name); });
} // namespace
