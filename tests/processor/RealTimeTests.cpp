/*
 * Drives the audio callback through playback, slot changes, MIDI input, host transport and
 * parameter automation, and fails if a heap allocation is counted on the way. A counting scope
 * opens for each measured block once its buffer and MIDI list are ready, and its count joins a
 * running total that must end at zero. The first two tests run half a second unmeasured before
 * they count. The last one checks the counter itself, because a counter that saw nothing would let
 * the others pass.
 */
#include "AllocationCounter.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace Korvu;
using KorvuTest::FakePlayHead;
using KorvuTest::ProcessorHarness;

namespace
{
TEST (RealTime, ProcessBlockNeverAllocates)
{
    ProcessorHarness harness (48000.0, 2048);
    auto& processor = harness.processor;
    FakePlayHead host;
    processor.getDocument().setSetting (SettingId::playStyle, PlayStyle::MorphingArp);
    processor.getDocument().setSetting (SettingId::motion, 1.0f);
    processor.getDocument().setSetting (SettingId::toplineMode, ToplineMode::Melodic);
    processor.getDocument().setSetting (SettingId::bassStyle, BassStyle::Pulse);

    // Warm up once: the first blocks may start voices and fill the echo.
    processor.getPlayer().setPlaying (true);
    harness.runSeconds (0.5, 512);

    long allocations = 0;
    const auto countBlocks = [&] (int blocks, int size, const std::vector<std::pair<juce::MidiMessage, int>>& input = {})
    {
        for (int i = 0; i < blocks; ++i)
        {
            // Resizing and filling the MIDI list may allocate, so both come before the scope opens
            // and stay out of the count.
            harness.buffer.setSize (2, size, false, false, true);
            harness.midi.clear();
            for (const auto& [message, sample] : input)
                harness.midi.addEvent (message, sample);
            KorvuTest::AllocationCounter::Scope scope;
            processor.processBlock (harness.buffer, harness.midi);
            allocations += scope.count();
        }
    };

    processor.getPlayer().toggleRecording();     // recording what plays, all the way through
    // 400 blocks of 512 samples are 204,800 samples, about 4.3 seconds at 48 kHz.
    countBlocks (400, 512);              // playing the phrase, through loop wraps
    processor.getPlayer().triggerPlayFromSlot (3);   // a jump
    countBlocks (50, 2048);
    processor.getPlayer().noteOnChordSlot (2);       // a held slot loop
    countBlocks (100, 256);
    processor.getPlayer().noteOffChordSlot (true);
    countBlocks (200, 256);
    // Slots played from a keyboard, with other notes passing through.
    countBlocks (20, 512, { { juce::MidiMessage::noteOn (1, 38, (juce::uint8) 90), 10 }, { juce::MidiMessage::noteOn (1, 72, (juce::uint8) 90), 20 },
                            { juce::MidiMessage::noteOn (1, 40, (juce::uint8) 60), 200 }, { juce::MidiMessage::noteOff (1, 40), 400 },
                            { juce::MidiMessage::noteOff (1, 38), 500 }, { juce::MidiMessage::noteOff (1, 72), 501 } });
    KorvuTest::useStaticSustainedPerformance (processor);
    processor.getPlayer().noteOnChordSlot (1);       // an audition
    countBlocks (50, 512);
    processor.getPlayer().noteOffChordSlot (false);
    processor.setPlayHead (&host);       // the host drives, jumps and stops
    host.setPlaying (17.0, 133.0);
    countBlocks (30, 512);
    host.setPlaying (3.0, 133.0);
    countBlocks (30, 512);
    host.position = {};
    countBlocks (10, 512);
    host.setStopped (133.0);
    countBlocks (10, 512);
    processor.getDocument().setSetting (SettingId::preset, InstrumentPreset::BowedStrings);
    processor.getPlayer().setPlaying (true);
    // Blocks of a single sample, right after a preset change and a restart, take the per-block
    // work to its smallest size.
    countBlocks (100, 1);
    processor.getPlayer().toggleRecording();
    // A take shows that the recorder really stored notes during the counted blocks, so the zero
    // below does not come from an idle recorder.
    EXPECT_TRUE (processor.getPlayer().getRecorder().hasTake());

    EXPECT_EQ (allocations, 0);
}

// Automation arrives on the audio thread: every parameter moves every block,
// and the audio thread only stores and marks what the message thread renders.
TEST (RealTime, AutomatingEveryParameterOnTheAudioThreadNeverAllocates)
{
    ProcessorHarness harness (48000.0, 512);
    auto& processor = harness.processor;
    processor.getPlayer().setPlaying (true);
    harness.runSeconds (0.5, 512);
    // Reference copies from before the automation, compared once it has been followed.
    const auto events = processor.getDocument().getEventsSnapshot();
    const auto notes = processor.getDocument().getPerformedNotesSnapshot();
    const int historyCount = processor.getDocument().getHistoryPosition().count;

    juce::Random random (99);
    long allocations = 0;
    for (int block = 0; block < 300; ++block)
    {
        harness.buffer.setSize (2, 512, false, false, true);
        harness.midi.clear();
        // Opened before the parameters move, so whatever setValueNotifyingHost triggers is counted
        // along with the block.
        KorvuTest::AllocationCounter::Scope scope;
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());
        processor.processBlock (harness.buffer, harness.midi);
        allocations += scope.count();
    }
    EXPECT_EQ (allocations, 0);

    // Runs after the last count, so rendering the new performance may allocate. It must change the
    // performed notes but add no history entry and leave each chord's spec, start and length
    // alone.
    processor.followHostChanges();
    EXPECT_NE (processor.getDocument().getPerformedNotesSnapshot(), notes) << "the performance follows";
    EXPECT_EQ (processor.getDocument().getHistoryPosition().count, historyCount);
    const auto after = processor.getDocument().getEventsSnapshot();
    // Stops the test on a size mismatch, which would let the loop index past the end of events.
    ASSERT_EQ (after.size(), events.size());
    for (size_t i = 0; i < after.size(); ++i)
    {
        EXPECT_EQ (after[i].spec, events[i].spec);
        EXPECT_EQ (after[i].startBeat, events[i].startBeat);
        EXPECT_EQ (after[i].lengthBeats, events[i].lengthBeats);
    }
}

TEST (RealTime, TheCounterSeesAllocations)
{
    KorvuTest::AllocationCounter::Scope scope;
    void* fromMalloc = std::malloc (1000);
    int* fromNew = new int[1000];
    // Keep the compiler from removing the unused allocations.
    asm volatile ("" : : "g"(fromMalloc), "g"(fromNew) : "memory");
    std::free (fromMalloc);
    delete[] fromNew;
    // One for malloc and one for new[]: an array new is not counted a second time for memory it
    // may get from malloc, and the two releases add nothing.
    EXPECT_EQ (scope.count(), 2);
}

} // namespace
