#include "ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace Korvu;
using KorvuTest::FakePlayHead;
using KorvuTest::ProcessorHarness;

namespace
{
// Random transport changes, jumps, edits, tempo changes, holds and releases:
// every note the processor starts must be stopped by the time playback stops.
TEST (NoStuckNotes, RandomSessionsEndInSilence)
{
    for (std::uint32_t session = 1; session <= 60; ++session)
    {
        ProcessorHarness harness (44100.0, 4096);
        auto& processor = harness.processor;
        FakePlayHead host;
        RandomGenerator rng (session);
        const auto pick = [&rng] (int n) { return (int) (rng() % (std::uint32_t) n); };

        KorvuTest::SoundingNotes sounding;
        double hostPpq = 0.0;
        bool hostPlaying = false;

        for (int step = 0; step < 400; ++step)
        {
            switch (pick (19))
            {
                case 16: processor.getDocument().rerollChordSlot (pick (10)); break;  // auditions the new chord
                case 17: processor.getDocument().setStemChannel (static_cast<StemType> (1 + pick (3)), 1 + pick (3)); break;
                case 18: processor.getDocument().setSetting (SettingId::octaveShift, pick (5) - 2); break;
                case 0: processor.getPlayer().setPlaying (pick (3) != 0); break;
                case 1: processor.getPlayer().triggerPlayFromSlot (pick (12) - 1); break;
                case 2: processor.getDocument().setSetting (SettingId::bpm, 40.0 + pick (200)); break;
                case 3: processor.getDocument().generateNewPhrase ((std::uint32_t) pick (100000)); break;
                case 4: processor.getDocument().mutateCurrentPhrase(); break;
                case 5: processor.getDocument().setSetting (SettingId::playStyle, static_cast<PlayStyle> (pick (kNumPlayStyles))); break;
                case 6: processor.getPlayer().noteOnChordSlot (pick (10)); break;
                case 7: processor.getPlayer().noteOffChordSlot (pick (2) == 0); break;
                case 8: processor.getPlayer().setLooping (pick (2) == 0); break;
                case 9: processor.getDocument().setSetting (SettingId::lengthBars, 1 + pick (16)); break;
                case 10: processor.getDocument().setSetting (SettingId::bassStyle, static_cast<BassStyle> (pick (kNumBassStyles))); break;
                case 11:
                    processor.setPlayHead (pick (2) == 0 ? &host : nullptr);
                    break;
                case 12:
                    hostPlaying = pick (3) != 0;
                    hostPpq = pick (4) == 0 ? (double) pick (80) - 8.0 : hostPpq;  // sometimes a locate or loop
                    break;
                case 13: processor.getDocument().setSetting (SettingId::hostSync, pick (4) != 0); break;
                case 14: processor.getDocument().stepHistoryBack(); break;
                default: processor.getDocument().setSetting (SettingId::toplineMode, static_cast<ToplineMode> (pick (kNumToplineModes))); break;
            }

            const int blockSize = 1 + pick (1500);
            if (pick (5) == 0)
                host.position = {};
            else if (hostPlaying)
                host.setPlaying (hostPpq, processor.getDocument().settings().getBpm());
            else
                host.setStopped (processor.getDocument().settings().getBpm());

            sounding.apply (harness.run (blockSize));
            hostPpq += blockSize * processor.getDocument().settings().getBpm() / 60.0 / 44100.0;
        }

        // Stop everything the way a user would, then let the tails run out.
        host.setStopped (processor.getDocument().settings().getBpm());
        processor.getPlayer().setPlaying (false);
        processor.getPlayer().noteOffChordSlot (false);
        processor.getDocument().setSetting (SettingId::hostSync, false);
        for (int i = 0; i < 200; ++i)
            sounding.apply (harness.run (512));

        EXPECT_EQ (sounding.count(), 0) << "session " << session;
    }
}

/** Runs blocks and returns whether anything is left sounding once everything has stopped. */
int soundingAfterStop (ProcessorHarness& harness, KorvuTest::SoundingNotes& sounding)
{
    harness.processor.getPlayer().setPlaying (false);
    harness.processor.getPlayer().noteOffChordSlot (false);
    for (int i = 0; i < 100; ++i)
        sounding.apply (harness.run (512));
    return sounding.count();
}

// Each of these once left a note on: an event ended notes at a sample before
// notes the same block had already started.
TEST (NoStuckNotes, ATappedSlotReleasedInsideABlockEndsEverythingItStarted)
{
    ProcessorHarness harness (44100.0, 4096);
    auto& processor = harness.processor;
    processor.getDocument().setSetting (SettingId::bpm, 400.0);
    processor.getDocument().setSetting (SettingId::playStyle, PlayStyle::GuitarStrum);
    KorvuTest::SoundingNotes sounding;

    processor.getPlayer().noteOnChordSlot (2);
    for (int i = 0; i < 3; ++i)
        sounding.apply (harness.run (4096));
    processor.getPlayer().noteOffChordSlot (true);  // a tap rings on for 0.85 s, then stops mid-block
    for (int i = 0; i < 12; ++i)
        sounding.apply (harness.run (4096));
    EXPECT_EQ (sounding.count(), 0);
    EXPECT_EQ (soundingAfterStop (harness, sounding), 0);
}

// A held slot's notes started in the block where the phrase wraps, after the
// wrap's sample, and are released right after it: nothing else would end them.
TEST (NoStuckNotes, ASlotHeldAcrossThePhraseLoopEndsOnRelease)
{
    struct Case { PlayStyle style; int slot; int holdFromBlock; };
    for (const auto& c : { Case { PlayStyle::Sustained, 1, 0 }, Case { PlayStyle::BrokenRoll, 1, 3 },
                           Case { PlayStyle::GuitarStrum, 1, 12 }, Case { PlayStyle::MorphingArp, 0, 9 } })
    {
        ProcessorHarness harness (44100.0, 4096);
        auto& processor = harness.processor;
        processor.getDocument().setSetting (SettingId::bpm, 240.0);
        processor.getDocument().setSetting (SettingId::playStyle, c.style);
        processor.getDocument().setSetting (SettingId::lengthBars, 2);
        processor.getPlayer().setPlaying (true);
        KorvuTest::SoundingNotes sounding;

        const int wrapBlock = 8 * 11025 / 4096;  // 8 beats of 11025 samples
        for (int block = 0; block <= wrapBlock; ++block)
        {
            if (block == c.holdFromBlock)
                processor.getPlayer().noteOnChordSlot (c.slot);
            sounding.apply (harness.run (4096));
        }
        processor.getPlayer().noteOffChordSlot (false);
        EXPECT_EQ (soundingAfterStop (harness, sounding), 0) << "play style " << (int) c.style << ", slot " << c.slot;
    }
}

// The audition starts in the block where a queued jump lands, its strummed
// notes after the jump's sample, and playback stops right after.
TEST (NoStuckNotes, AnAuditionSurvivesAQueuedSlotJump)
{
    for (int slot : { 1, 2, 4 })
    {
        ProcessorHarness harness (44100.0, 4096);
        auto& processor = harness.processor;
        processor.getDocument().setSetting (SettingId::bpm, 120.0);
        processor.getPlayer().setPlaying (true);
        KorvuTest::SoundingNotes sounding;
        for (int block : { 4096, 4096, 4096, 4096, 4096, 1520 })  // the next beat is 50 samples into the next block
            sounding.apply (harness.run (block));

        processor.getPlayer().triggerPlayFromSlot (slot);
        processor.getDocument().rerollChordSlot (0);
        sounding.apply (harness.run (4096));
        EXPECT_EQ (soundingAfterStop (harness, sounding), 0) << "jump to slot " << slot;
    }
}
} // namespace
