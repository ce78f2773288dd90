/*
 * Checks how applyHumanization turns a voiced chord into a played one: the velocity depends on a
 * note's role plus a small jitter, and upper voices are delayed like a strum. Delays are set in
 * milliseconds and stored in beats, so they depend on the tempo. Most tests run many seeds and
 * check bounds; the others compare two runs that must agree or differ.
 */
#include "phrase/PhraseEngine.h"

#include <gtest/gtest.h>

#include <set>

using namespace Korvu;

namespace
{
// The three upper voices start at the same velocity of 80, so the different results for inner and
// top voices must come from their place in the chord.
ChordEvent fourNoteChord (bool anticipated = false, bool passing = false)
{
    ChordEvent e;
    e.lengthBeats = 4.0;
    e.anticipated = anticipated;
    e.passing = passing;
    e.notes = { { 36, 92, 0.0, true }, { 55, 80, 0.0, false }, { 60, 80, 0.0, false }, { 64, 80, 0.0, false } };
    return e;
}

GenerationParams paramsAt (double bpm, std::uint32_t seed)
{
    GenerationParams p;
    p.bpm = bpm;
    p.seed = seed;
    return p;
}

// The bases are the centres of the jitter. Being anticipated adds 4 and passing takes off 5, and
// the two add up: a bass at 92 becomes 92 + 4 - 5 = 91.
struct RoleCase
{
    bool anticipated;
    bool passing;
    int bassBase;
    int innerBase;
    int topBase;
};

class VelocityByRole : public ::testing::TestWithParam<RoleCase> {};

TEST_P (VelocityByRole, BassLoudestTopVoiceNextWithinNineStepsOfJitter)
{
    const auto& c = GetParam();
    PhraseEngine engine;
    std::set<int> bassJitters;

    for (std::uint32_t seed = 1; seed <= 300; ++seed)
    {
        Timeline timeline { fourNoteChord (c.anticipated, c.passing) };
        engine.applyHumanization (timeline, paramsAt (92.0, seed));
        const auto& notes = timeline[0].notes;

        EXPECT_LE (std::abs (notes[0].velocity - c.bassBase), 4);
        EXPECT_LE (std::abs (notes[1].velocity - c.innerBase), 4);
        EXPECT_LE (std::abs (notes[2].velocity - c.innerBase), 4);
        EXPECT_LE (std::abs (notes[3].velocity - c.topBase), 4);
        bassJitters.insert (notes[0].velocity - c.bassBase);
    }
    // The bounds above would also hold with no jitter at all; counting nine distinct values shows
    // that the full range is used.
    EXPECT_EQ (bassJitters.size(), 9u) << "every jitter from -4 to +4 appears";
}

INSTANTIATE_TEST_SUITE_P (Roles, VelocityByRole, ::testing::Values (
    RoleCase { false, false, 92, 73, 88 },
    RoleCase { true, false, 96, 77, 92 },
    RoleCase { false, true, 87, 68, 83 },
    RoleCase { true, true, 91, 72, 87 }));

TEST (Humanization, StrumOffsetsGrowPerVoiceAndFollowTheTempo)
{
    PhraseEngine engine;
    // At 120 bpm a millisecond is 0.002 beats, so the 5 ms bound is 0.01 beats. The upper bound of
    // 6.8 ms doubles to 13.6 for the second voice; three times would be 20.4, but the top voice
    // stops at 20 ms, or 0.04 beats.
    const double beatsPerMs = 120.0 / 60000.0;
    for (std::uint32_t seed = 1; seed <= 300; ++seed)
    {
        Timeline timeline { fourNoteChord() };
        engine.applyHumanization (timeline, paramsAt (120.0, seed));
        const auto& notes = timeline[0].notes;

        EXPECT_EQ (notes[0].offsetBeats, 0.0);
        EXPECT_GE (notes[1].offsetBeats, 5.0 * beatsPerMs - 1e-12);
        EXPECT_LT (notes[1].offsetBeats, 6.8 * beatsPerMs);
        EXPECT_GE (notes[2].offsetBeats, 9.0 * beatsPerMs - 1e-12);
        EXPECT_LT (notes[2].offsetBeats, 13.6 * beatsPerMs);
        EXPECT_GE (notes[3].offsetBeats, 13.5 * beatsPerMs - 1e-12);
        EXPECT_LE (notes[3].offsetBeats, 0.04 + 1e-12);
    }
}

TEST (Humanization, TempoIsClampedToFortyAndTwoHundredForty)
{
    PhraseEngine engine;
    // The seed is fixed, so the tempo is the one thing that can change the result. Whole notes are
    // compared, velocities included.
    const auto offsetsAt = [&] (double bpm)
    {
        Timeline timeline { fourNoteChord() };
        engine.applyHumanization (timeline, paramsAt (bpm, 77u));
        return timeline[0].notes;
    };

    EXPECT_EQ (offsetsAt (20.0), offsetsAt (40.0));
    EXPECT_EQ (offsetsAt (300.0), offsetsAt (240.0));
    // NaN compares false with everything, so it needs a defined way through the clamp; it must end
    // at the lower limit.
    EXPECT_EQ (offsetsAt (std::numeric_limits<double>::quiet_NaN()), offsetsAt (40.0));
    EXPECT_NE (offsetsAt (100.0), offsetsAt (40.0));

    // Same milliseconds, so the beat offsets scale with the tempo.
    EXPECT_NEAR (offsetsAt (240.0)[2].offsetBeats, 6.0 * offsetsAt (40.0)[2].offsetBeats, 1e-12);
}

TEST (Humanization, ABassNoteAnywhereIsNeverStrummed)
{
    PhraseEngine engine;
    ChordEvent e = fourNoteChord();
    // Sets the flag on a middle voice to show that isBass, not the position in the list, decides:
    // the note gets the bass base of 92 instead of 73 and no delay.
    e.notes[2].isBass = true;
    Timeline timeline { e };
    engine.applyHumanization (timeline, paramsAt (92.0, 5u));
    EXPECT_EQ (timeline[0].notes[2].offsetBeats, 0.0);
    EXPECT_LE (std::abs (timeline[0].notes[2].velocity - 92), 4);
}

TEST (Humanization, EventsWithoutNotesConsumeNoDraws)
{
    PhraseEngine engine;
    ChordEvent empty;
    empty.lengthBeats = 2.0;

    // The last chord is the probe. If the empty event took even one draw, that chord would read
    // later draws than its twin in the timeline without a gap.
    Timeline withGap { fourNoteChord(), empty, fourNoteChord (true) };
    Timeline withoutGap { fourNoteChord(), fourNoteChord (true) };
    engine.applyHumanization (withGap, paramsAt (92.0, 31u));
    engine.applyHumanization (withoutGap, paramsAt (92.0, 31u));

    EXPECT_TRUE (withGap[1].notes.empty());
    EXPECT_EQ (withGap[2].notes, withoutGap[1].notes);
}

TEST (Humanization, FixedSeedRepeatsAndRhythmSeedIsNotReused)
{
    PhraseEngine engine;
    Timeline a { fourNoteChord(), fourNoteChord() };
    Timeline b = a;
    engine.applyHumanization (a, paramsAt (92.0, 8u));
    engine.applyHumanization (b, paramsAt (92.0, 8u));
    EXPECT_EQ (a, b);
    // Two identical chords come out different because the generator runs on from one event to the
    // next instead of starting again.
    EXPECT_NE (a[0].notes, a[1].notes);
}
} // namespace
