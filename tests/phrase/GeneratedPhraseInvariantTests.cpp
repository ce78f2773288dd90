/*
 * Runs the whole generation pipeline over many settings and checks that the resulting timelines
 * keep the same structural rules whatever was drawn. generate passes one timeline through four
 * stages, each building on what the one before wrote, and expectTimelineInvariants inspects the
 * result. A second test locks some slots of a finished phrase, feeds it back in with another seed
 * and length, and checks that the locked chords survive.
 */
#include "harmony/HarmonyEngine.h"
#include "phrase/PhraseEngine.h"
#include "phrase/VoiceLeader.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Korvu;

namespace
{
/** The generation pipeline: rhythm, chords, voicing, humanisation. */
Timeline generate (const Timeline& previous, const GenerationParams& params)
{
    // The order matters: chords are filled into existing slots, voicing turns chords into notes,
    // and humanisation adjusts the velocity and offset of notes that are already there.
    PhraseEngine phrase;
    HarmonyEngine harmony;
    VoiceLeader voicing;
    auto timeline = phrase.buildRhythmTimeline (previous, params);
    harmony.populateHarmony (timeline, params);
    voicing.voiceSequence (timeline, params.spread);
    phrase.applyHumanization (timeline, params);
    return timeline;
}

// A failed ASSERT here leaves just this helper, so the calling test carries on with its next
// combination.
void expectTimelineInvariants (const Timeline& timeline, int bars, const std::string& context)
{
    ASSERT_FALSE (timeline.empty()) << context;
    EXPECT_NEAR (timeline.front().startBeat, 0.0, 1e-9) << context;
    // The slack of 0.01 beats admits a phrase that ends a hair short, as happens when a kept slot
    // stops just before the bar line.
    EXPECT_NEAR (timeline.back().getEndBeat(), 4.0 * std::clamp (bars, 1, 16), 0.01) << context;

    for (size_t i = 0; i < timeline.size(); ++i)
    {
        const auto& e = timeline[i];
        EXPECT_EQ (e.index, (int) i) << context;
        EXPECT_GT (e.lengthBeats, 0.0) << context << " slot " << i;
        if (i > 0)
        {
            // Starts must rise and slots must not overlap beyond rounding. Gaps between slots are
            // not checked here.
            EXPECT_GT (e.startBeat, timeline[i - 1].startBeat) << context << " slot " << i;
            EXPECT_GE (e.startBeat, timeline[i - 1].getEndBeat() - 1e-9) << context << " overlap at slot " << i;
        }

        ASSERT_GE (e.notes.size(), 4u) << context << " slot " << i;
        ASSERT_LE (e.notes.size(), 5u) << context << " slot " << i;
        EXPECT_TRUE (e.notes[0].isBass) << context;
        EXPECT_EQ (e.notes[0].offsetBeats, 0.0) << context;
        // The bass comes first and the upper voices follow in strictly rising pitch, so no pitch
        // is doubled among them. The lowest upper voice is not compared with the bass.
        for (size_t n = 1; n < e.notes.size(); ++n)
        {
            EXPECT_FALSE (e.notes[n].isBass) << context;
            if (n > 1)
            {
                EXPECT_GT (e.notes[n].pitch, e.notes[n - 1].pitch) << context << " slot " << i;
            }
        }
        for (const auto& note : e.notes)
        {
            EXPECT_TRUE (note.velocity >= 45 && note.velocity <= 118) << context;
            // The widest strum is 20 ms, which at 240 bpm is 20 * 240 / 60000 = 0.08 beats; the
            // rest is slack.
            EXPECT_TRUE (note.offsetBeats >= 0.0 && note.offsetBeats <= 0.081) << context;
            EXPECT_TRUE (note.pitch >= 21 && note.pitch <= 96) << context;
        }
    }
}

TEST (GeneratedPhrase, InvariantsHoldForEveryModeSpiceLengthAndMood)
{
    for (int mode = 0; mode < kNumPhrasingModes; ++mode)
        for (float spice : { 0.0f, 0.2f, 0.46f, 0.75f, 1.0f })
            for (int bars : { 1, 2, 3, 4, 5, 6, 8, 11, 12, 13, 16 })
                for (std::uint32_t seed = 1; seed <= 6; ++seed)
                {
                    GenerationParams params;
                    params.phrasing = static_cast<PhrasingMode> (mode);
                    // Mood, key and spread are derived from the loop counters, which varies them
                    // without further nested loops. Seed 1 with one bar gives mood 6 and key 7;
                    // seed 6 gives a spread of 0.
                    params.mood = static_cast<MoodType> ((seed * 5 + (std::uint32_t) bars) % 13);
                    params.key = static_cast<KeyRoot> ((seed * 7) % 12);
                    params.spice = spice;
                    params.spread = 0.2f * (float) (seed % 6);
                    params.lengthBars = bars;
                    params.seed = seed;

                    const std::string context = "mode " + std::to_string (mode) + " spice " + std::to_string (spice)
                                              + " bars " + std::to_string (bars) + " seed " + std::to_string (seed);
                    expectTimelineInvariants (generate ({}, params), bars, context);
                }
}

TEST (GeneratedPhrase, RegeneratingKeepsLockedSlotsAndTheInvariants)
{
    for (std::uint32_t seed = 1; seed <= 60; ++seed)
    {
        GenerationParams params;
        params.phrasing = static_cast<PhrasingMode> (seed % 4);
        params.mood = static_cast<MoodType> (seed % 12);
        params.spice = 0.7f;
        params.lengthBars = 8;
        params.seed = seed;
        auto first = generate ({}, params);

        // Lock every third slot, then regenerate at another length.
        for (size_t i = 0; i < first.size(); i += 3)
            first[i].locked = true;

        params.seed = seed + 1000;
        // Lengths run from 4 to 16 bars, so the 8-bar phrase is shortened as well as extended:
        // seed 13 gives 4 bars, seed 5 gives 9. The new seed makes the unlocked slots draw afresh.
        params.lengthBars = 4 + (int) (seed % 13);
        const auto second = generate (first, params);
        const std::string context = "seed " + std::to_string (seed);
        expectTimelineInvariants (second, params.lengthBars, context);

        const double total = 4.0 * params.lengthBars;
        for (const auto& kept : first)
        {
            // Locked slots that start at or within 0.01 beats of the new end are dropped by the
            // rebuild, so there is nothing to find for them.
            if (! kept.locked || kept.startBeat >= total - 0.01)
                continue;
            // Exact equality of the starts is intended, since a locked slot must not move at all.
            // Its length is not compared, because a slot that reaches past the new end is cut.
            const auto match = std::find_if (second.begin(), second.end(),
                                             [&] (const ChordEvent& e) { return e.locked && e.startBeat == kept.startBeat; });
            ASSERT_NE (match, second.end()) << context;
            EXPECT_TRUE (isSameChord (match->spec, kept.spec)) << context;
            EXPECT_EQ (match->spec.degree, kept.spec.degree) << context;
            // Kept voicings stay; humanisation may redraw velocities and offsets.
            ASSERT_EQ (match->notes.size(), kept.notes.size()) << context;
            for (size_t n = 0; n < kept.notes.size(); ++n)
                EXPECT_EQ (match->notes[n].pitch, kept.notes[n].pitch) << context;
        }
    }
}
} // namespace
