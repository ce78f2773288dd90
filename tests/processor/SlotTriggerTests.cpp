// Chord slots played from a MIDI keyboard: the trigger notes do what holding
// a card does, and every other note passes as before.

#include "ProcessorHarness.h"

#include "playback/SlotTriggerKeys.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Korvu;
using KorvuTest::EmittedNote;
using KorvuTest::ProcessorHarness;

namespace
{
// The tests count time in blocks of this many samples, so 40 blocks cover 20480 samples.
constexpr int kBlock = 512;
constexpr int kFirstTrigger = 36;  // the default range starts at C1

using Input = std::vector<std::pair<juce::MidiMessage, int>>;

// Slot n sits n semitones above the first trigger, so slot 2 is note 38. The note goes out on
// channel 1, at full velocity unless a test asks for less.
juce::MidiMessage triggerOn (int slot, int velocity = 127) { return juce::MidiMessage::noteOn (1, kFirstTrigger + slot, (juce::uint8) velocity); }
juce::MidiMessage triggerOff (int slot) { return juce::MidiMessage::noteOff (1, kFirstTrigger + slot); }

// Only the first block gets the input; the later ones run empty, so a key pressed in it stays down
// until another call sends its release. Calls on the same harness carry on where the last one
// stopped, which is how tests press in one call and release in the next.
std::vector<EmittedNote> runBlocks (ProcessorHarness& harness, int blocks, const Input& firstBlockInput = {})
{
    auto notes = harness.run (kBlock, firstBlockInput);
    for (int i = 1; i < blocks; ++i)
    {
        const auto more = harness.run (kBlock);
        notes.insert (notes.end(), more.begin(), more.end());
    }
    return notes;
}

// Puts notes into one fixed order before two runs are compared. Notes on the same sample, such as
// those of one chord, may be emitted in a different order by the two ways of playing, and that
// must not count as a difference. All five fields take part, so notes that tie are the same in
// each field compared here.
std::vector<EmittedNote> sorted (std::vector<EmittedNote> notes)
{
    std::sort (notes.begin(), notes.end(), [] (const EmittedNote& a, const EmittedNote& b)
    {
        return std::tie (a.sample, a.pitch, a.isOn, a.velocity, a.channel) < std::tie (b.sample, b.pitch, b.isOn, b.velocity, b.channel);
    });
    return notes;
}

struct Performance
{
    const char* name;
    bool staticChord;
    bool playing;
};

const Performance kPerformances[] {
    { "a looped slot, stopped", false, false },
    { "a looped slot, while the phrase plays", false, true },
    { "a held chord, stopped", true, false },
    { "a held chord, while the phrase plays", true, true },
};

// Sets one processor up for a row of the table. The sustained performance is applied only where
// the row asks for it; otherwise the processor keeps the one it starts with, so this expects a
// fresh processor.
void prepare (KorvuAudioProcessor& processor, const Performance& performance)
{
    if (performance.staticChord)
        KorvuTest::useStaticSustainedPerformance (processor);
    processor.getPlayer().setPlaying (performance.playing);
}
} // namespace

TEST (SlotTriggers, ANoteInTheRangePlaysItsSlotAsHoldingTheCardDoes)
{
    for (const auto& performance : kPerformances)
    {
        SCOPED_TRACE (performance.name);
        // Two fresh processors with the same set-up: the card's output is the reference, and the
        // note's output has to match it.
        ProcessorHarness byCard, byNote;
        prepare (byCard.processor, performance);
        prepare (byNote.processor, performance);

        // The card is held from the block's first sample; the note arrives there at full velocity.
        byCard.processor.getPlayer().noteOnChordSlot (2);
        const auto cardNotes = runBlocks (byCard, 40);
        const auto triggerNotes = runBlocks (byNote, 40, { { triggerOn (2), 0 } });
        EXPECT_EQ (byNote.processor.getPlayer().getHeldSlot(), 2);
        // The preview synth plays the very buffer the output carries, so
        // neither of them may see the trigger note itself.
        EXPECT_EQ (sorted (triggerNotes), sorted (cardNotes));

        // Both harnesses have run 40 blocks by now, so letting go of the card before the next
        // block and sending the note-off at that block's sample 0 release at the same moment.
        byCard.processor.getPlayer().noteOffChordSlot (false);
        const auto cardRelease = runBlocks (byCard, 4);
        const auto noteRelease = runBlocks (byNote, 4, { { triggerOff (2), 0 } });
        // With nothing held the player reports -1.
        EXPECT_EQ (byNote.processor.getPlayer().getHeldSlot(), -1);
        EXPECT_EQ (sorted (noteRelease), sorted (cardRelease));
    }
}

TEST (SlotTriggers, ATriggerTakesEffectAtItsOwnSample)
{
    ProcessorHarness harness;
    // Sample 300 lies inside the 512-sample block, so a trigger handled only at block boundaries
    // would show up here as notes at sample 0 or none at all.
    const auto notes = harness.run (kBlock, { { triggerOn (1), 300 } });
    // Without this an empty result would pass the loop below.
    ASSERT_FALSE (notes.empty());
    for (const auto& note : notes)
        EXPECT_GE (note.sample, 300) << "nothing of the slot before its note";
    EXPECT_TRUE (std::any_of (notes.begin(), notes.end(), [] (const EmittedNote& n) { return n.isOn && n.sample == 300; }));
}

TEST (SlotTriggers, OtherNotesPassAndTheRangeCanBeMovedOrTurnedOff)
{
    // A row's note either lies in the range or not, and separately either plays a slot or not.
    // Both answers are needed because the last note of the range is taken as a trigger although no
    // slot answers to it.
    struct Case
    {
        const char* name;
        int choice;
        int note;
        bool playsASlot;
    };
    const Case cases[] {
        { "below the default range", SlotTriggerRange::kDefaultChoice, kFirstTrigger - 1, false },
        { "just above the default range", SlotTriggerRange::kDefaultChoice, kFirstTrigger + 16, false },
        { "the default range's last note", SlotTriggerRange::kDefaultChoice, kFirstTrigger + 15, false },  // slot 16 of an 8-slot phrase
        { "triggers off", 0, kFirstTrigger, false },
        { "the range moved to C3", 4, 60, true },
        { "C1 after the range moved to C3", 4, kFirstTrigger, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorHarness harness;
        harness.processor.getDocument().setSetting (SettingId::slotTriggers, c.choice);
        // Guards the last-note row: note 51 is slot index 51 - 36 = 15, which has no chord only
        // while the phrase has at most 15 slots.
        ASSERT_LE (harness.processor.getDocument().getEventsSnapshot().size(), 15u);

        // Channel 3, velocity 99 and sample 7 mark the incoming note, so a note that a slot plays
        // at the same pitch is not taken for it.
        const auto notes = harness.run (kBlock, { { juce::MidiMessage::noteOn (3, c.note, (juce::uint8) 99), 7 } });
        const bool passed = std::any_of (notes.begin(), notes.end(), [&] (const EmittedNote& n)
        {
            return n.isOn && n.pitch == c.note && n.sample == 7 && n.velocity == 99 && n.channel == 3;
        });
        // The range alone decides whether a note is consumed. For note 51 this gives slot 15, so
        // the note must not pass even though the check below expects no slot to be held.
        const bool inRange = SlotTriggerRange::slotForNote (c.choice, c.note) >= 0;
        EXPECT_EQ (passed, ! inRange) << "a trigger is consumed; every other note passes as it came";
        EXPECT_EQ (harness.processor.getPlayer().getHeldSlot() >= 0, c.playsASlot);
    }
}

// The same slot is struck at 127 and at 40 on two fresh processors, and the two results are
// compared note by note.
TEST (SlotTriggers, TheNoteVelocityScalesTheSlotsVelocities)
{
    ProcessorHarness full, soft;
    const auto loud = runBlocks (full, 20, { { triggerOn (0, 127), 0 } });
    const auto quiet = runBlocks (soft, 20, { { triggerOn (0, 40), 0 } });
    // The loop indexes both lists together, so their sizes have to agree first.
    ASSERT_EQ (loud.size(), quiet.size());
    ASSERT_FALSE (loud.empty());
    for (size_t i = 0; i < loud.size(); ++i)
    {
        EXPECT_EQ (loud[i].pitch, quiet[i].pitch);
        if (loud[i].isOn)
        {
            // A slot note of 100 becomes 100 * 40 / 127 = 31.5, rounded to 31. A note of 1 would
            // round to 0, which MIDI reads as a note-off, hence the floor of 1.
            EXPECT_EQ (quiet[i].velocity, std::max (1, juce::roundToInt (loud[i].velocity * 40.0f / 127.0f)));
        }
    }
}

TEST (SlotTriggers, ReleasingTheLatestKeyFallsBackToOneStillHeld)
{
    ProcessorHarness harness;
    auto& processor = harness.processor;
    // Gathers the notes of each run below, so the count at the end covers the whole sequence of
    // presses and releases.
    KorvuTest::SoundingNotes sounding;

    sounding.apply (runBlocks (harness, 4, { { triggerOn (1), 0 }, { triggerOn (3), 100 } }));
    EXPECT_EQ (processor.getPlayer().getHeldSlot(), 3) << "the latest key wins";

    sounding.apply (runBlocks (harness, 4, { { triggerOff (1), 0 } }));
    EXPECT_EQ (processor.getPlayer().getHeldSlot(), 3) << "releasing an earlier key changes nothing";

    // Slot 3 is still down from the first step, so the press order is now 3, 1, 5. Letting go of 5
    // has to return to 1 and not to 3.
    sounding.apply (runBlocks (harness, 4, { { triggerOn (1), 0 }, { triggerOn (5), 10 } }));
    sounding.apply (runBlocks (harness, 4, { { triggerOff (5), 0 } }));
    EXPECT_EQ (processor.getPlayer().getHeldSlot(), 1) << "the latest key still held plays again";

    // A note-on at velocity zero is a release too.
    sounding.apply (runBlocks (harness, 4, { { triggerOff (3), 0 }, { juce::MidiMessage::noteOn (1, kFirstTrigger + 1, (juce::uint8) 0), 5 } }));
    EXPECT_EQ (processor.getPlayer().getHeldSlot(), -1);
    // Forty more blocks give the remaining notes time to end before they are counted.
    sounding.apply (runBlocks (harness, 40));
    EXPECT_EQ (sounding.count(), 0) << "releasing the last key stops the slot";
}

TEST (SlotTriggers, MovingTheRangeUnderAHeldKeyStopsItsSlot)
{
    ProcessorHarness harness;
    KorvuTest::SoundingNotes sounding;
    sounding.apply (runBlocks (harness, 4, { { triggerOn (2), 0 } }));
    ASSERT_EQ (harness.processor.getPlayer().getHeldSlot(), 2);

    // Choice 0 turns the triggers off while the key for slot 2 is down. From then on its note-off
    // is an ordinary note, so the player has to let go of the slot because the setting changed.
    harness.processor.getDocument().setSetting (SettingId::slotTriggers, 0);
    sounding.apply (runBlocks (harness, 40));
    EXPECT_EQ (harness.processor.getPlayer().getHeldSlot(), -1);
    EXPECT_EQ (sounding.count(), 0) << "its note-off will no longer come as a trigger";
}

TEST (SlotTriggers, WhatATriggerPlaysGoesIntoALiveTake)
{
    ProcessorHarness byCard, byNote;
    // Both takes use the same tempo and begin before anything is played, so their beat positions
    // can be compared directly.
    for (auto* harness : { &byCard, &byNote })
    {
        harness->processor.getDocument().setSetting (SettingId::bpm, 120.0);
        harness->processor.getPlayer().toggleRecording();
    }

    byCard.processor.getPlayer().noteOnChordSlot (4);
    runBlocks (byCard, 30);
    runBlocks (byNote, 30, { { triggerOn (4), 0 } });
    byCard.processor.getPlayer().noteOffChordSlot (false);
    // The release has to be played out before the recording is switched off below, so both
    // processors run two more blocks first.
    runBlocks (byCard, 2);
    runBlocks (byNote, 2, { { triggerOff (4), 0 } });
    for (auto* harness : { &byCard, &byNote })
        harness->processor.getPlayer().toggleRecording();

    const auto cardTake = byCard.processor.getPlayer().getRecorder().getTakeNotesSnapshot();
    const auto noteTake = byNote.processor.getPlayer().getRecorder().getTakeNotesSnapshot();
    ASSERT_FALSE (cardTake.empty());
    ASSERT_EQ (noteTake.size(), cardTake.size()) << "the trigger note itself is not part of the take";
    for (size_t i = 0; i < cardTake.size(); ++i)
    {
        EXPECT_EQ (noteTake[i].pitch, cardTake[i].pitch);
        EXPECT_DOUBLE_EQ (noteTake[i].startBeat, cardTake[i].startBeat);
        EXPECT_DOUBLE_EQ (noteTake[i].lengthBeats, cardTake[i].lengthBeats);
    }
}

TEST (SlotTriggers, ARangeIsSavedAndOlderSessionsKeepEveryIncomingNote)
{
    KorvuAudioProcessor fresh;
    EXPECT_EQ ((int) fresh.getDocument().settings().get (SettingId::slotTriggers), SlotTriggerRange::kDefaultChoice) << "a new instance starts at C1";

    fresh.getDocument().setSetting (SettingId::slotTriggers, 4);
    fresh.getDocument().startNewProgression();
    EXPECT_EQ ((int) fresh.getDocument().settings().get (SettingId::slotTriggers), 4) << "the keyboard set-up stays through New Progression";
    juce::MemoryBlock saved;
    fresh.getStateInformation (saved);
    KorvuAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ ((int) restored.getDocument().settings().get (SettingId::slotTriggers), 4);

    // A session saved before triggers existed: its notes 36 to 51 were plain notes then.
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    // If the attribute were missing already, removing it would prove nothing.
    ASSERT_TRUE (xml->hasAttribute ("slotTriggers"));
    xml->removeAttribute ("slotTriggers");
    juce::MemoryBlock older;
    juce::AudioProcessor::copyXmlToBinary (*xml, older);
    KorvuAudioProcessor reopened;
    reopened.setStateInformation (older.getData(), (int) older.getSize());
    // A missing attribute reads as 0, triggers off, and not as the choice a new instance starts
    // with. Otherwise reopening such a session would swallow its notes 36 to 51.
    EXPECT_EQ ((int) reopened.getDocument().settings().get (SettingId::slotTriggers), 0);
}

TEST (SlotTriggerKeys, PressOrderDecidesWhatPlays)
{
    SlotTriggerKeys keys;
    EXPECT_FALSE (keys.playing().has_value());
    keys.press (2, 90);
    keys.press (7, 60);
    keys.press (2, 30);  // struck again: the latest now, with its new velocity
    ASSERT_TRUE (keys.playing().has_value());
    EXPECT_EQ (keys.playing()->slot, 2);
    EXPECT_EQ (keys.playing()->velocity, 30);
    // The return value tells whether the slot was among the held keys. Slot 7 was pressed before
    // the second strike of 2 and is still down, so it takes over.
    EXPECT_TRUE (keys.release (2));
    EXPECT_EQ (keys.playing()->slot, 7);
    EXPECT_FALSE (keys.release (11)) << "never pressed";

    // More keys than slots: the oldest is forgotten, nothing overflows.
    for (int i = 0; i < 40; ++i)
        keys.press (i % 16, 100);
    // Releases each slot that was pressed above, whichever of them are still remembered, so
    // nothing may be left afterwards.
    for (int slot = 0; slot < 16; ++slot)
        keys.release (slot);
    EXPECT_FALSE (keys.anyHeld());
}

// A keyboard part quantised to the beat releases a key exactly where the
// slot's loop starts again. The restart belongs after the release: before,
// its first notes landed on the sample before it and were cut at once, a
// one-sample blip of the slot just let go.
TEST (SlotTriggers, AKeyReleasedWhereTheLoopStartsAgainPlaysNothingOfTheRestart)
{
    // A beat of 24000 samples is a whole number of blocks at 64, 100, 480 and 1000 samples, but
    // not at 256 or 512. The release can therefore fall on a block's first sample as well as
    // inside a block.
    for (const int block : { 64, 100, 256, 480, 512, 1000 })
    {
        ProcessorHarness harness;
        auto& processor = harness.processor;
        processor.getDocument().setSetting (SettingId::bpm, 120.0);  // 24000 samples a beat: the loop ends on a whole sample
        const auto slots = processor.getDocument().getEventsSnapshot();
        // Takes the first slot that lasts a whole number of beats. If there is none, the distance
        // equals the number of slots and the assertion below stops the test.
        const auto slot = (int) std::distance (slots.begin(), std::find_if (slots.begin(), slots.end(), [] (const ChordEvent& e)
        {
            return e.lengthBeats >= 1.0 && e.lengthBeats == std::floor (e.lengthBeats);
        }));
        ASSERT_LT (slot, (int) slots.size());
        // The loop's end in samples, counted from the key press at sample 0: a slot of 4 beats
        // gives 96000.
        const int release = (int) slots[(size_t) slot].lengthBeats * 24000;

        std::vector<EmittedNote> notes;
        for (int start = 0; start < release + 4 * block; start += block)
        {
            Input input;
            if (start == 0)
                input.push_back ({ triggerOn (slot), 0 });
            // True for exactly one block. With 512-sample blocks and a release at 96000 it is the
            // block starting at 95744, at offset 256; a release on a boundary goes to offset 0 of
            // the later block.
            if (start <= release && release < start + block)
                input.push_back ({ triggerOff (slot), release - start });
            const auto more = harness.run (block, input);
            notes.insert (notes.end(), more.begin(), more.end());
        }

        SCOPED_TRACE ("blocks of " + std::to_string (block) + " samples");
        // The slot has to have sounded at all, or the check below would pass on silence.
        EXPECT_TRUE (std::any_of (notes.begin(), notes.end(), [] (const EmittedNote& n) { return n.isOn && n.sample == 0; }));
        // The limit starts two samples before the release so that it also catches first notes
        // placed on the sample just ahead of the restart.
        for (const auto& n : notes)
            EXPECT_FALSE (n.isOn && n.sample >= release - 2) << "pitch " << n.pitch << " starts at sample " << n.sample;
    }
}
