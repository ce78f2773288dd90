/*
 * Checks that rerolling a chord highlights its slot at once and sounds the new voicing in the next
 * processed block.
 */
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace Korvu;

namespace
{
TEST (ChordEdits, ARerolledChordIsHighlightedAndHeardAtTheNextBlockAsVoiced)
{
    KorvuTest::ProcessorHarness harness;
    auto& document = harness.processor.getDocument();
    document.setSetting (SettingId::phrasing, PhrasingMode::Simple);
    document.setSetting (SettingId::lengthBars, 4);
    document.generateNewPhrase (21);
    // The slot is locked, yet an explicit reroll is still expected to sound it.
    document.toggleSlotLock (2);

    document.rerollChordSlot (2);
    EXPECT_EQ (harness.processor.getPlayer().getHighlightedSlot(), 2);

    // The test starts no playback, so these note-ons should come from the reroll alone.
    const auto emitted = harness.run (4096);
    std::vector<int> pitches;
    for (const auto& n : emitted)
        if (n.isOn)
            pitches.push_back (n.pitch);
    const auto after = document.getEventsSnapshot();
    std::vector<int> expected;
    for (const auto& note : after[2].notes)
        expected.push_back (note.pitch);
    EXPECT_EQ (pitches, expected);
}
} // namespace
