/*
 * Checks how VoiceLeader turns chord specs into notes, first stage by stage and then as a whole. A
 * spec is reduced to its upper pitch classes, these are expanded into candidate voicings, each is
 * scored, the cheapest wins, and a bass note is placed below it. voiceSequence runs this over a
 * timeline, with neighbouring chords influencing the choice. Expected costs are worked out by
 * hand, so a change to a scoring weight shows up here as a changed number. Candidate order matters
 * too, because the first of equally cheap voicings is chosen.
 */
#include "phrase/VoiceLeader.h"

#include <gtest/gtest.h>

using namespace Korvu;
using Voicing = VoiceLeader::Voicing;

namespace
{
// A bass of -100 means the root is also the bass. Small negative numbers cannot serve as that
// marker, because values such as -3 are used as real pitch classes.
ChordSpec chord (int root, ChordQuality quality, int bass = -100)
{
    return { root, bass == -100 ? root : bass, quality, 0, false };
}

// Skips notes[0], where voiceSequence puts the bass. A slot without notes gives an empty list.
std::vector<int> upperPitches (const ChordEvent& e)
{
    std::vector<int> pitches;
    for (size_t i = 1; i < e.notes.size(); ++i)
        pitches.push_back (e.notes[i].pitch);
    return pitches;
}

// Leaves the notes empty, so the slot has to be voiced by the code under test unless a test fills
// them in.
ChordEvent slotWith (const ChordSpec& spec, double start)
{
    ChordEvent e;
    e.spec = spec;
    e.startBeat = start;
    e.lengthBeats = 4.0;
    return e;
}

//==============================================================================
struct UpperCase
{
    ChordSpec spec;
    std::vector<int> expected;
};

class UpperPitchClasses : public ::testing::TestWithParam<UpperCase> {};

TEST_P (UpperPitchClasses, KeepTheColourTonesInOrder)
{
    VoiceLeader leader;
    EXPECT_EQ (leader.extractUpperPitchClasses (GetParam().spec), GetParam().expected);
}

// Results are wrapped to 0..11 but not sorted: A minor seventh gives 9, then 9 + 3 = 12 as 0, then
// 4 and 7. Minor11 on 2 yields third, fifth, seventh and ninth, without the eleventh, while the
// Lydian chord gives its last voice to the raised eleventh, 5 + 6 = 11. A root of -3 counts as 9.
INSTANTIATE_TEST_SUITE_P (Qualities, UpperPitchClasses, ::testing::Values (
    UpperCase { chord (0, ChordQuality::Major), { 0, 4, 7 } },
    UpperCase { chord (9, ChordQuality::Minor7), { 9, 0, 4, 7 } },
    // Ninth chords leave the root to the bass: third, fifth, seventh, ninth.
    UpperCase { chord (0, ChordQuality::Major9), { 4, 7, 11, 2 } },
    UpperCase { chord (2, ChordQuality::Minor11), { 5, 9, 0, 4 } },
    UpperCase { chord (5, ChordQuality::LydianMajor7Sharp11), { 9, 0, 4, 11 } },
    // A power chord doubles its root to fill three voices.
    UpperCase { chord (7, ChordQuality::Power), { 7, 2, 7 } },
    UpperCase { chord (-3, ChordQuality::Diminished7), { 9, 0, 3, 6 } }));

//==============================================================================
TEST (CandidateVoicings, AreBuiltInTieBreakingOrder)
{
    VoiceLeader leader;
    const auto candidates = leader.buildCandidateVoicings ({ 0, 4, 7 });
    ASSERT_GE (candidates.size(), 6u);
    // Start pitch 53, rotation 0: close, second up, third up; then rotation 1.
    EXPECT_EQ (candidates[0], (Voicing { 60, 64, 67 }));
    EXPECT_EQ (candidates[1], (Voicing { 60, 67, 76 }));
    EXPECT_EQ (candidates[2], (Voicing { 60, 64, 79 }));
    EXPECT_EQ (candidates[3], (Voicing { 64, 67, 72 }));
    EXPECT_EQ (candidates[4], (Voicing { 64, 72, 79 }));
    EXPECT_EQ (candidates[5], (Voicing { 64, 67, 84 }));
    // An upper bound from 15 start pitches, 3 rotations and 3 variants; fewer are allowed, since
    // voicings that repeat a pitch are left out.
    EXPECT_LE (candidates.size(), 15u * 3u * 3u);
}

TEST (CandidateVoicings, FourNotesGetFiveVariantsAndDuplicatesAreDropped)
{
    VoiceLeader leader;
    // An exact count of 300: with four different pitch classes nothing is dropped.
    EXPECT_EQ (leader.buildCandidateVoicings ({ 4, 7, 11, 2 }).size(), 15u * 4u * 5u);
    // The doubled 7 can land on the same pitch twice. Such a voicing must not appear, and since
    // candidates are sorted, comparing neighbours is enough to find one.
    for (const auto& candidate : leader.buildCandidateVoicings ({ 7, 2, 7 }))
        EXPECT_TRUE (std::adjacent_find (candidate.begin(), candidate.end()) == candidate.end());
    EXPECT_TRUE (leader.buildCandidateVoicings ({}).empty());
}

//==============================================================================
struct VoicingExample
{
    const char* name;
    ChordSpec spec;
    // Empty means there is no previous chord, which the test passes on as a null pointer.
    Voicing previous;
    float spread;
    Voicing expectedUpper;
    double expectedCost;
    int expectedBass;
};

void PrintTo (const VoicingExample& e, std::ostream* os) { *os << e.name; }

class VoicingExamples : public ::testing::TestWithParam<VoicingExample> {};

// Runs the stages in the order voiceSequence needs them: the bass depends on the lowest upper
// note, so it comes last. Scoring the winner again tells a wrong cost apart from a wrong choice.
TEST_P (VoicingExamples, ChooseTheCheapestVoicingAndPlaceTheBassBelow)
{
    const auto& e = GetParam();
    VoiceLeader leader;
    const Voicing* previous = e.previous.empty() ? nullptr : &e.previous;

    const auto upper = leader.chooseBestUpperVoicing (leader.extractUpperPitchClasses (e.spec), e.spec.root, previous, nullptr, e.spread);
    EXPECT_EQ (upper, e.expectedUpper);
    EXPECT_NEAR (leader.scoreVoicing (upper, e.spec.root, previous, nullptr, e.spread), e.expectedCost, 0.001);
    EXPECT_EQ (leader.computeBassNote (e.spec.bass, upper.front(), e.spread), e.expectedBass);
}

// The A minor cost can be traced: mean 64.33 against a centre of 64.2 costs 0.113, and span 15
// against a target of 14.1 costs 1.44. Moving from 55, 64, 72 adds 2.3 * 2 and takes off 3.5 for
// each of the two common tones, so the total is -0.847.
INSTANTIATE_TEST_SUITE_P (WorkedExamples, VoicingExamples, ::testing::Values (
    VoicingExample { "cMajorNarrow", chord (0, ChordQuality::Major), {}, 0.0f, { 55, 60, 64 }, 3.633, 48 },
    VoicingExample { "cMajorDefaultSpread", chord (0, ChordQuality::Major), {}, 0.4f, { 55, 64, 72 }, 5.093, 36 },
    VoicingExample { "cMajorWide", chord (0, ChordQuality::Major), {}, 1.0f, { 55, 60, 76 }, 1.983, 36 },
    VoicingExample { "aMinorKeepsTwoCommonTones", chord (9, ChordQuality::Minor), { 55, 64, 72 }, 0.4f, { 57, 64, 72 }, -0.847, 45 }));

struct CostCase
{
    Voicing voicing;
    int root;
    float spread;
    double expected;
};

class VoicingCost : public ::testing::TestWithParam<CostCase> {};

TEST_P (VoicingCost, PenalisesClustersRoughIntervalsAndANarrowRootPosition)
{
    VoiceLeader leader;
    const auto& c = GetParam();
    EXPECT_NEAR (leader.scoreVoicing (c.voicing, c.root, nullptr, nullptr, c.spread), c.expected, 0.001);
}

// Two terms appear throughout: 0.85 per semitone between the mean pitch and a centre of 63 + 3 *
// spread, and 1.6 per semitone between the span and a target of 9.5 + 11.5 * spread. For 60, 64,
// 67 at spread 0 the mean is 63.67, off by 2/3, and the span of 7 is 2.5 short. Roots of 2 keep
// the root position penalty out of the other cases.
INSTANTIATE_TEST_SUITE_P (HandComputed, VoicingCost, ::testing::Values (
    // Close C major: root lowest with a span of 7 adds 24.
    CostCase { { 60, 64, 67 }, 0, 0.0f, 24.0 + 0.85 * (2.0 / 3.0) + 1.6 * 2.5 },
    CostCase { { 55, 60, 64 }, 0, 0.0f, 0.85 * (10.0 / 3.0) + 1.6 * 0.5 },
    // Root lowest with a span of 10 or 11 adds 7.
    CostCase { { 60, 64, 70 }, 0, 0.0f, 7.0 + 0.85 * (5.0 / 3.0) + 1.6 * 0.5 },
    // A semitone between neighbours adds 85; a low whole tone below 58 adds 14.
    CostCase { { 60, 64, 65 }, 2, 0.5f, 85.0 + 0.85 * 1.5 + 1.6 * 10.25 },
    CostCase { { 55, 57, 64 }, 2, 0.5f, 14.0 + 0.85 * (17.5 / 3.0) + 1.6 * 6.25 },
    // Notes 13 apart add 40 even when they are not neighbours.
    CostCase { { 55, 60, 68 }, 2, 0.5f, 40.0 + 0.85 * 3.5 + 1.6 * 2.25 },
    // Spread is clamped to 0..1.
    CostCase { { 55, 60, 76 }, 0, 7.0f, 0.85 * (7.0 / 3.0) } ));

// Both scores contain the same costs for the candidate itself, so their difference is just the
// pull. It comes to 0.75 * (6.9 - 3.5) = 2.55, where the 3.5 rewards the shared 60.
TEST (VoicingCost, AFollowingLockedVoicingPullsAtThreeQuarterWeight)
{
    VoiceLeader leader;
    const Voicing candidate { 55, 60, 64 };
    const Voicing following { 57, 60, 65 };
    const double alone = leader.scoreVoicing (candidate, 0, nullptr, nullptr, 0.4f);
    const double pulled = leader.scoreVoicing (candidate, 0, nullptr, &following, 0.4f);
    // Following notes 57, 60, 65: distances 2, 0, 1 -> 2.3 * 3 - 3.5 * 1, at 0.75.
    EXPECT_NEAR (pulled - alone, 0.75 * (2.3 * 3 - 3.5), 1e-9);
}

//==============================================================================
struct BassCase
{
    int pitchClass;
    int lowestUpper;
    float spread;
    int expected;
};

class BassNote : public ::testing::TestWithParam<BassCase> {};

TEST_P (BassNote, SitsBelowTheUpperVoicesNearTheSpreadTarget)
{
    VoiceLeader leader;
    EXPECT_EQ (leader.computeBassNote (GetParam().pitchClass, GetParam().lowestUpper, GetParam().spread), GetParam().expected);
}

// The bass should lie at least 7 semitones below the lowest upper note. Under 55 the choices for C
// are 36 and 48, and at spread 0.4 both are equally far from the target, so the lower one wins.
// Under 40 the limit would be 33, which no C from 33 up meets, so 36 is used although it is only 4
// below. Under 45 the F at 41 is over the limit of 38, and the result drops to 29.
INSTANTIATE_TEST_SUITE_P (Examples, BassNote, ::testing::Values (
    BassCase { 9, 52, 0.0f, 45 },   // 45 is nearer the target 40 than 33
    BassCase { 0, 55, 0.0f, 48 },
    BassCase { 0, 55, 0.4f, 36 },   // a tie keeps the first candidate
    BassCase { 21, 55, 0.0f, 45 },  // pitch classes wrap
    BassCase { -3, 55, 0.0f, 45 },
    // Nothing fits under the fifth: the lowest pitch from 33 up, or an octave lower.
    BassCase { 0, 40, 0.0f, 36 },
    BassCase { 11, 40, 0.0f, 35 },
    BassCase { 5, 45, 0.0f, 29 }));

//==============================================================================
TEST (VoiceSequence, EverySlotGetsABassFirstAndAscendingUpperVoices)
{
    VoiceLeader leader;
    Timeline timeline { slotWith (chord (0, ChordQuality::Major), 0), slotWith (chord (9, ChordQuality::Minor), 4),
                        slotWith (chord (2, ChordQuality::Minor, 11), 8), slotWith (chord (7, ChordQuality::Dominant9), 12) };
    leader.voiceSequence (timeline, 0.4f);

    // The first two slots repeat the worked examples above: C major with no previous chord, then A
    // minor led from 55, 64, 72.
    EXPECT_EQ (upperPitches (timeline[0]), (std::vector<int> { 55, 64, 72 }));
    EXPECT_EQ (upperPitches (timeline[1]), (std::vector<int> { 57, 64, 72 }));
    EXPECT_EQ (timeline[1].notes[0].pitch, 45);
    EXPECT_EQ (timeline[2].notes[0].pitch % 12, 11) << "a slash chord's bass follows the bass pitch class";

    for (const auto& e : timeline)
    {
        ASSERT_GE (e.notes.size(), 4u);
        EXPECT_TRUE (e.notes[0].isBass);
        EXPECT_EQ (e.notes[0].velocity, 92);
        EXPECT_LE (e.notes[0].pitch, e.notes[1].pitch - 7);
        for (size_t i = 1; i < e.notes.size(); ++i)
        {
            EXPECT_FALSE (e.notes[i].isBass);
            EXPECT_EQ (e.notes[i].velocity, 80);
            EXPECT_EQ (e.notes[i].offsetBeats, 0.0);
            // The note before the first upper voice is the bass, whose distance is checked above,
            // so the ascending check starts one note later.
            if (i > 1)
            {
                EXPECT_GT (e.notes[i].pitch, e.notes[i - 1].pitch);
            }
        }
    }
}

// The locked chord acts in both directions: as the following voicing for the slot before it and as
// the previous voicing for the slot after it. Each neighbour is compared with a direct call that
// passes the locked upper notes in that role.
TEST (VoiceSequence, LockedChordKeepsItsNotesAndItsNeighboursLeanOnIt)
{
    VoiceLeader leader;
    auto locked = slotWith (chord (5, ChordQuality::Major7), 4);
    locked.locked = true;
    // Velocities and offsets differ from the 92, 80 and 0.0 that voiceSequence writes, so any
    // rewriting of the locked slot breaks the equality check.
    locked.notes = { { 41, 90, 0.0, true }, { 69, 81, 0.01, false }, { 72, 82, 0.02, false }, { 76, 83, 0.03, false }, { 77, 84, 0.04, false } };
    const Voicing lockedUpper { 69, 72, 76, 77 };

    Timeline timeline { slotWith (chord (0, ChordQuality::Major), 0), locked, slotWith (chord (7, ChordQuality::Major), 8) };
    leader.voiceSequence (timeline, 0.4f);

    EXPECT_EQ (timeline[1], locked);

    const auto before = leader.chooseBestUpperVoicing ({ 0, 4, 7 }, 0, nullptr, &lockedUpper, 0.4f);
    const auto unpulled = leader.chooseBestUpperVoicing ({ 0, 4, 7 }, 0, nullptr, nullptr, 0.4f);
    EXPECT_EQ (upperPitches (timeline[0]), before);
    // Guards the fixture: if both calls gave the same voicing, the check on slot 0 would pass even
    // when the locked chord was ignored.
    EXPECT_NE (before, unpulled) << "the locked chord should pull its neighbour in this fixture";

    const auto after = leader.chooseBestUpperVoicing ({ 7, 11, 2 }, 7, &lockedUpper, nullptr, 0.4f);
    EXPECT_EQ (upperPitches (timeline[2]), after);
}

// A lock protects existing notes only. With none to keep, the slot gets the same voicing and bass
// as the narrow C major example.
TEST (VoiceSequence, LockedSlotWithoutNotesIsVoiced)
{
    VoiceLeader leader;
    Timeline timeline { slotWith (chord (0, ChordQuality::Major), 0) };
    timeline[0].locked = true;
    leader.voiceSequence (timeline, 0.0f);
    EXPECT_EQ (upperPitches (timeline[0]), (std::vector<int> { 55, 60, 64 }));
    EXPECT_EQ (timeline[0].notes[0].pitch, 48);
}
} // namespace

namespace
{
TEST (VoiceSequence, ChosenVoicingIsTheFirstCheapestOfAllCandidates)
{
    // The search may skip repeated candidates for speed; it must still return
    // exactly what scoring every candidate in order would.
    VoiceLeader leader;
    // Carried from one chord to the next, so the first search runs without a previous voicing and
    // the later ones include the cost of moving from the last choice.
    Voicing previous;
    for (int root = 0; root < 12; ++root)
        for (int quality = 0; quality < kNumChordQualities; quality += 3)
            for (float spread : { 0.0f, 0.35f, 0.8f })
            {
                const auto spec = chord (root, static_cast<ChordQuality> (quality));
                const auto pitchClasses = leader.extractUpperPitchClasses (spec);
                const Voicing* previousPtr = previous.empty() ? nullptr : &previous;

                Voicing expected;
                double bestCost = 0.0;
                for (const auto& candidate : leader.buildCandidateVoicings (pitchClasses))
                {
                    // The search admits only voicings that lie within 52..83, so the reference
                    // loop has to leave out the same ones or it could pick a cheaper voicing out
                    // of range.
                    if (candidate.front() < 52 || candidate.back() > 83)
                        continue;
                    const double cost = leader.scoreVoicing (candidate, root, previousPtr, nullptr, spread);
                    // Strictly less, so a tie keeps the earlier candidate; with <= the last of
                    // equals would win and disagree with the search. The empty check takes the
                    // first admitted candidate whatever its cost, as costs can be negative.
                    if (expected.empty() || cost < bestCost)
                    {
                        expected = candidate;
                        bestCost = cost;
                    }
                }

                const auto chosen = leader.chooseBestUpperVoicing (pitchClasses, root, previousPtr, nullptr, spread);
                EXPECT_EQ (chosen, expected) << "root " << root << " quality " << quality;
                previous = chosen;
            }
}
} // namespace
