#include "PerformanceTestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace Korvu;
using namespace Korvu::PerformanceTesting;

namespace
{
// Every style, pattern, bass, topline and arc (and one stray value of each, as a
// saved state from a later version could hold), on random voiced timelines with
// random settings: every rendered note must keep the renderer's promises.
TEST (RenderProperties, EveryNoteStaysInRangeInItsSlotAndTheListIsSorted)
{
    PerformanceEngine engine;
    std::uint32_t caseNumber = 0;
    std::map<int, int> notesPerStem;

    for (int style = 0; style <= kNumPlayStyles; ++style)
    for (int pattern = 0; pattern <= kNumArpPatterns; ++pattern)
    for (int bass = 0; bass <= kNumBassStyles; ++bass)
    for (int topline = 0; topline <= kNumToplineModes; ++topline)
    for (int arc = 0; arc <= kNumEnergyArcs; ++arc)
    {
        ++caseNumber;
        const int bars = 1 + (int) (caseNumber * 7 % 16);
        const auto timeline = makeRandomTimeline (caseNumber, bars);

        PerformanceParams params;
        params.playStyle = (PlayStyle) style;
        params.arpPattern = (ArpPattern) pattern;
        params.bassStyle = (BassStyle) bass;
        params.toplineMode = (ToplineMode) topline;
        params.energyArc = (EnergyArc) arc;
        params.motion = (float) (caseNumber * 37 % 121) / 100.0f - 0.1f;   // -0.1..1.1, clamped
        params.feel = (float) (caseNumber * 53 % 121) / 100.0f - 0.1f;
        params.octaveShift = (int) (caseNumber % 7) - 3;
        params.key = (KeyRoot) (caseNumber % 12);
        params.scale = (ScaleType) (caseNumber % 6);
        params.mood = (MoodType) (caseNumber % 12);
        params.lengthBars = caseNumber % 5 == 0 ? std::max (1, bars / 2) : bars;  // sometimes the phrase ends early
        params.bpm = 30.0 + (double) (caseNumber * 13 % 231);
        params.patternSeed = caseNumber * 2654435761u;

        const double L = 4.0 * params.lengthBars;
        const auto notes = engine.renderPerformance (timeline, params);
        const auto context = ::testing::Message() << "case " << caseNumber << " style " << style << " pattern " << pattern
                                                  << " bass " << bass << " topline " << topline << " arc " << arc;

        for (size_t i = 0; i < notes.size(); ++i)
        {
            const auto& n = notes[i];
            ASSERT_GE (n.pitch, 24) << context;
            ASSERT_LE (n.pitch, 108) << context;
            ASSERT_GE (n.velocity, 24) << context;
            ASSERT_LE (n.velocity, 125) << context;
            ASSERT_GE (n.startBeat, 0.0) << context;
            ASSERT_LT (n.startBeat, L - 0.01) << context;
            const double end = n.startBeat + n.lengthBeats;
            const bool minimumLength = std::abs (n.lengthBeats - 0.04) < 1e-9;
            ASSERT_TRUE (end <= L - 0.005 + 1e-9 || minimumLength) << context << " end " << end;
            ASSERT_GT (n.lengthBeats, 0.0) << context;
            ASSERT_GE ((int) n.stem, 1) << context;
            ASSERT_LE ((int) n.stem, 3) << context;

            // The slot index names the slot that played the note: it starts within
            // the slot (a strum's sweep may run a little past its end).
            ASSERT_GE (n.slotIndex, 0) << context;
            ASSERT_LT (n.slotIndex, (int) timeline.size()) << context;
            const auto& slot = timeline[(size_t) n.slotIndex];
            ASSERT_GE (n.startBeat, slot.startBeat - 1e-9) << context;
            ASSERT_LT (n.startBeat, slot.getEndBeat() + 0.1) << context;

            if (i > 0)
            {
                const auto& previous = notes[i - 1];
                ASSERT_GE (n.startBeat, previous.startBeat) << context;
                if (n.startBeat - previous.startBeat < 1e-6)
                {
                    ASSERT_LE (previous.pitch, n.pitch) << context;
                }
            }
            ++notesPerStem[(int) n.stem];
        }

        if (topline == 0 || topline == kNumToplineModes)
        {
            for (const auto& n : notes)
            {
                ASSERT_NE (n.stem, StemType::Topline) << context;
            }
        }
    }

    // Every stem actually played, so the checks above were not vacuous.
    EXPECT_GT (notesPerStem[1], 10000);
    EXPECT_GT (notesPerStem[2], 10000);
    EXPECT_GT (notesPerStem[3], 1000);
}
} // namespace
