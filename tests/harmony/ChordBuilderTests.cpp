/*
 * Checks the chords HarmonyEngine builds for a scale degree against hand-written rules, including
 * how many random draws each chord consumes. For each seed, a copy of the fresh generator reveals
 * the coming draws, a table row's lambda turns them into the expected chord, and the engine then
 * runs on the real generator. Both the chord and the generator's final state are compared, so an
 * added, dropped or reordered draw in the engine can fail a row even when the chord itself looks
 * right. The outcomes reached over all seeds are counted as well, which catches a branch that is
 * never taken. Two separate tests sweep scales and degrees for rules that hold without a table.
 */
#include "harmony/HarmonyEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <tuple>

using namespace Korvu;
using Q = ChordQuality;

namespace
{
/** The uniform draws a generator is about to produce, read from a copy. */
struct Draws
{
    // In draw order: u[0] is the first value the generator yields. The rows index at most u[2], so
    // a rule that needs a fifth draw would have to enlarge this array first.
    std::array<float, 4> u {};
};

// The prediction holds only if the engine takes its draws through the same uniformFloat conversion
// and in the same order, because the rows compare these floats with literal thresholds.
Draws peekDraws (const RandomGenerator& rng)
{
    // Drawing from the copy leaves the caller's generator at its starting state, which the engine
    // call and the later draw count both rely on.
    auto copy = rng;
    Draws draws;
    for (auto& u : draws.u)
        u = RandomDraws::uniformFloat (copy);
    return draws;
}

// Rows fill this by position, as in { 5, 5, Q::Minor7, true, 3 }. Root and bass are both int, so
// swapping them still compiles and only shows up as a failing row.
struct Outcome
{
    int root;
    // Pitch class of the lowest note. It differs from root for inversions, for a tonic pedal and
    // for a replaced diminished triad.
    int bass;
    Q quality;
    bool borrowed;
    // Counts every draw the engine takes, including those whose value does not change the chord.
    int draws;
};

// One row of the table: the arguments for the engine call plus the rule that predicts its result.
// The initialisers are positional, so a new field belongs at the end or every row has to change.
struct ColourCase
{
    const char* name;
    KeyRoot key;
    ScaleType scale;
    MoodType mood;
    // May lie outside 0 to 6. The rows use -1 and 9 to check that the engine wraps it.
    int degree;
    float spice;
    bool cadenceApproach;
    bool finalChord;
    // Called once per seed with the draws peeked before the engine runs. It must report the chord
    // and the draw count for the same branch.
    std::function<Outcome (const Draws&)> expect;
    size_t variants;  // distinct outcomes the seeds must reach, so every branch is exercised
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ColourCase. Without it a failing row would be printed as raw bytes instead of by its name.
void PrintTo (const ColourCase& c, std::ostream* os) { *os << c.name; }

// Has no state of its own. The suites below all instantiate this one fixture, so each row runs
// through the same test body.
class ChordColour : public ::testing::TestWithParam<ColourCase> {};

TEST_P (ChordColour, FollowsTheMoodRulesAndDrawsOnlyWhereTheyDo)
{
    const auto& c = GetParam();
    HarmonyEngine engine;
    const auto scale = HarmonyEngine::getScalePitchClasses (c.key, c.scale, c.mood);
    // Turns Auto into the concrete scale for the mood. The engine call takes this and the pitch
    // classes separately, so both must come from the same key, scale and mood.
    const auto resolved = HarmonyEngine::resolveScale (c.scale, c.mood);

    std::set<std::tuple<int, int, int, bool>> seen;
    // Fixed seeds make the run repeatable, and the number of them matters for the variant count: a
    // branch with a chance of 0.0244 is expected about ten times in 400 seeds. Cutting the range
    // could leave a rare branch unreached.
    for (std::uint32_t seed = 1; seed <= 400; ++seed)
    {
        RandomGenerator rng (seed);
        // Must come before the engine call, which advances rng. Peeking afterwards would show the
        // wrong draws.
        const auto expected = c.expect (peekDraws (rng));

        const auto chord = engine.buildChordForDegree (c.degree, scale, resolved, c.mood, c.spice,
                                                       c.cadenceApproach, c.finalChord, rng);
        EXPECT_EQ (chord.root, expected.root) << "seed " << seed;
        EXPECT_EQ (chord.bass, expected.bass) << "seed " << seed;
        EXPECT_EQ (chord.quality, expected.quality) << "seed " << seed;
        EXPECT_EQ (chord.borrowed, expected.borrowed) << "seed " << seed;
        // The remainder of a negative number is negative in C++, hence the added 7: -1 gives -1,
        // then 6, and 9 gives 2.
        EXPECT_EQ (chord.degree, ((c.degree % 7) + 7) % 7) << "seed " << seed;

        // A second generator from the same seed, moved on by the expected count, must equal the
        // one the engine used. This treats one uniform draw as one generator step, and it catches
        // extra or missing draws that leave the chord unchanged.
        RandomGenerator afterExpectedDraws (seed);
        afterExpectedDraws.discard ((unsigned long long) expected.draws);
        EXPECT_EQ (rng, afterExpectedDraws) << "draw count, seed " << seed;

        seen.insert ({ chord.root, chord.bass, (int) chord.quality, chord.borrowed });
    }
    // An exact match, so an unexpected extra outcome fails just as a missing one does. The draw
    // count is not part of the key: two paths to the same chord count once.
    EXPECT_EQ (seen.size(), c.variants);
}

// Shorthand for a chord in root position with nothing borrowed. The default of 0 draws is itself
// checked, so a row that leaves it out claims the engine does not touch the generator.
Outcome plain (int root, Q q, int draws = 0) { return { root, root, q, false, draws }; }

// Pitch classes: C 0, D 2, E 4, F 5, G 7, A 9, B 11.
INSTANTIATE_TEST_SUITE_P (LoFiAndBossa, ChordColour, ::testing::Values (
    ColourCase { "minorSeventhBelowNinthSpice", KeyRoot::C, ScaleType::Major, MoodType::NostalgicLoFi, 1, 0.3f, false, false,
                 [] (const Draws&) { return plain (2, Q::Minor7); }, 1 },
    ColourCase { "minorNinthOrSeventh", KeyRoot::C, ScaleType::Major, MoodType::NostalgicLoFi, 1, 0.6f, false, false,
                 [] (const Draws& d) { return plain (2, d.u[0] < 0.55f ? Q::Minor9 : Q::Minor7, 1); }, 2 },
    ColourCase { "richTonicTriesNinthThenAddNine", KeyRoot::C, ScaleType::Major, MoodType::NostalgicLoFi, 0, 0.6f, false, false,
                 [] (const Draws& d) {
                     // The second draw happens only when the first fails. With u[0] = 0.7 and u[1]
                     // = 0.3 the result is MajorAddNine after 2 draws; with u[0] = 0.5 it is
                     // Major9 after 1.
                     if (d.u[0] < 0.58f) return plain (0, Q::Major9, 1);
                     return plain (0, d.u[1] < 0.35f ? Q::MajorAddNine : Q::Major7, 2);
                 }, 3 },
    ColourCase { "dominantWithoutRichness", KeyRoot::C, ScaleType::Major, MoodType::NostalgicLoFi, 4, 0.3f, false, false,
                 [] (const Draws& d) { return plain (7, d.u[0] < 0.35f ? Q::MajorAddNine : Q::Dominant7, 1); }, 2 },
    ColourCase { "richDominantNinth", KeyRoot::C, ScaleType::Major, MoodType::NostalgicLoFi, 4, 0.55f, false, false,
                 [] (const Draws& d) { return plain (7, d.u[0] < 0.35f ? Q::MajorAddNine : Q::Dominant9, 1); }, 2 },
    ColourCase { "borrowedMinorFourAfterAPlainSeventh", KeyRoot::C, ScaleType::Major, MoodType::NostalgicLoFi, 3, 0.7f, false, false,
                 [] (const Draws& d) {
                     if (d.u[0] < 0.58f) return plain (5, Q::Major9, 1);  // chosen: no borrowing
                     if (d.u[1] < 0.35f) return plain (5, Q::MajorAddNine, 2);
                     // The chance of borrowing grows with spice: at 0.7 it is 0.1 * 0.45 + 0.25 =
                     // 0.295. The third draw is spent whether or not the chord is borrowed, so
                     // both this line and the next expect 3.
                     if (d.u[2] < (0.7f - 0.6f) * 0.45f + 0.25f) return Outcome { 5, 5, Q::Minor7, true, 3 };
                     return plain (5, Q::Major7, 3);
                 }, 4 },
    ColourCase { "cadenceForcesTheBorrowedMinorNinthFour", KeyRoot::C, ScaleType::Major, MoodType::NostalgicLoFi, 3, 0.8f, true, false,
                 [] (const Draws& d) {
                     if (d.u[0] < 0.58f) return plain (5, Q::Major9, 1);
                     if (d.u[1] < 0.35f) return plain (5, Q::MajorAddNine, 2);
                     // Before a cadence the borrowing is certain once the two earlier colours have
                     // failed, yet the third draw is still counted. Skipping that draw in the
                     // engine would shift the random sequence for whatever is generated next.
                     return Outcome { 5, 5, Q::Minor9, true, 3 };
                 }, 3 },
    ColourCase { "lowSpiceStaysATriad", KeyRoot::C, ScaleType::Major, MoodType::NostalgicLoFi, 0, 0.15f, false, false,
                 [] (const Draws&) { return plain (0, Q::Major); }, 1 },
    ColourCase { "bossaSharesTheGroup", KeyRoot::C, ScaleType::Major, MoodType::BossaWarmAcoustic, 5, 0.5f, false, false,
                 [] (const Draws& d) { return plain (9, d.u[0] < 0.55f ? Q::Minor9 : Q::Minor7, 1); }, 2 }));

// A minor: A 9, B 11, C 0, D 2, E 4, F 5, G 7.
INSTANTIATE_TEST_SUITE_P (DarkEpicTense, ChordColour, ::testing::Values (
    ColourCase { "tonicSuspensionsOrMinorColour", KeyRoot::A, ScaleType::Auto, MoodType::DarkCinematic, 0, 0.5f, false, false,
                 [] (const Draws& d) {
                     // One draw serves two limits: below 0.18 gives Sus2, from 0.18 up to 0.32
                     // gives Sus4. Only above that is a second draw taken. The final-chord row
                     // below ignores u[0] but still counts it, so its minor colour is also decided
                     // by u[1].
                     if (d.u[0] < 0.32f) return plain (9, d.u[0] < 0.18f ? Q::Sus2 : Q::Sus4, 1);
                     return plain (9, d.u[1] < 0.55f ? Q::MinorAddNine : Q::Minor7, 2);
                 }, 4 },
    ColourCase { "finalTonicIsNeverSuspended", KeyRoot::A, ScaleType::Auto, MoodType::DarkCinematic, 0, 0.5f, false, true,
                 [] (const Draws& d) { return plain (9, d.u[1] < 0.55f ? Q::MinorAddNine : Q::Minor7, 2); }, 2 },
    ColourCase { "epicPowerChordsAndTonicPedal", KeyRoot::A, ScaleType::Auto, MoodType::EpicOrchestral, 5, 0.4f, false, false,
                 [] (const Draws& d) {
                     // Starts as the power chord, which costs one draw. The other two qualities
                     // need a second, and each of the three can appear over its own root or over
                     // the tonic, which gives the 6 variants.
                     Outcome o { 5, 5, Q::Power, false, 1 };
                     if (d.u[0] >= 0.45f)
                     {
                         o.quality = d.u[1] < 0.5f ? Q::MajorAddNine : Q::Major7;
                         o.draws = 2;
                     }
                     // Here o.draws is the index of the next unread draw, so it must be up to date
                     // before this line. After a power chord the pedal uses u[1], otherwise u[2].
                     // For example, u[0] = 0.3 and u[1] = 0.2 give a power chord on F over A with
                     // 2 draws in total.
                     if (d.u[(size_t) o.draws] < 0.28f)
                         o.bass = 9;
                     // Deciding on the pedal costs a draw even when the bass stays on the root.
                     ++o.draws;
                     return o;
                 }, 6 },
    ColourCase { "harmonicMinorDominantBeforeACadence", KeyRoot::A, ScaleType::Auto, MoodType::DarkCinematic, 4, 0.7f, true, false,
                 [] (const Draws&) { return Outcome { 4, 4, Q::Dominant7, true, 1 }; }, 1 },
    ColourCase { "neapolitanOnTheSecondDegree", KeyRoot::A, ScaleType::Dorian, MoodType::DarkCinematic, 1, 0.8f, false, false,
                 [] (const Draws& d) {
                     // Root 10 is B flat, a semitone above the tonic A, in place of the scale's
                     // own B at 11. The first draw has no effect on this chord but is counted, so
                     // the choice falls to u[1].
                     if (d.u[1] < 0.4f) return Outcome { 10, 10, Q::Major7, true, 2 };
                     return plain (11, Q::Minor7, 2);
                 }, 2 },
    ColourCase { "cyberpunkLydianSharpEleven", KeyRoot::C, ScaleType::Lydian, MoodType::TenseCyberpunk, 0, 0.5f, false, true,
                 [] (const Draws& d) {
                     // As the final chord it cannot be suspended, but the first draw is still
                     // spent. The colours therefore start at u[1], and u[2] is read only when the
                     // sharp eleven fails.
                     if (d.u[1] < 0.45f) return plain (0, Q::LydianMajor7Sharp11, 2);
                     return plain (0, d.u[2] < 0.5f ? Q::MajorAddNine : Q::Major7, 3);
                 }, 3 },
    ColourCase { "subdominantOverTonicPedal", KeyRoot::A, ScaleType::Auto, MoodType::DarkCinematic, 3, 0.4f, false, false,
                 [] (const Draws& d) {
                     // Sus4 is the starting value because it is the middle band, 0.18 up to 0.32,
                     // which neither branch below touches. Four qualities over two basses give the
                     // 8 variants.
                     Outcome o { 2, 2, Q::Sus4, false, 1 };
                     if (d.u[0] < 0.18f)
                         o.quality = Q::Sus2;
                     else if (d.u[0] >= 0.32f)
                     {
                         // Reached only from 0.32 upwards, where a second draw picks the minor
                         // colour and moves the pedal draw on to u[2].
                         o.quality = d.u[1] < 0.55f ? Q::MinorAddNine : Q::Minor7;
                         o.draws = 2;
                     }
                     if (d.u[(size_t) o.draws] < 0.28f)
                         o.bass = 9;
                     ++o.draws;
                     return o;
                 }, 8 },
    ColourCase { "seventhDegreeOverTonicPedal", KeyRoot::A, ScaleType::Auto, MoodType::DarkCinematic, 6, 0.4f, false, false,
                 [] (const Draws& d) {
                     // All three draws are spent on every path: u[0] changes nothing, u[1] picks
                     // the quality and u[2] puts the tonic A under the G chord. Quality and bass
                     // are independent, hence 2 * 2 variants.
                     return Outcome { 7, d.u[2] < 0.28f ? 9 : 7, d.u[1] < 0.5f ? Q::MajorAddNine : Q::Major, false, 3 };
                 }, 4 },
    ColourCase { "belowGroupSpiceNothingHappens", KeyRoot::A, ScaleType::Auto, MoodType::DarkCinematic, 0, 0.12f, false, false,
                 [] (const Draws&) { return plain (9, Q::Minor); }, 1 }));

INSTANTIATE_TEST_SUITE_P (IndieAndSynthwave, ChordColour, ::testing::Values (
    ColourCase { "lowSpicePowerChords", KeyRoot::C, ScaleType::Auto, MoodType::UpliftingIndie, 0, 0.2f, false, false,
                 [] (const Draws& d) { return plain (0, d.u[0] < 0.22f ? Q::Power : Q::Major, 1); }, 2 },
    ColourCase { "noPowerChordOnTheSecondDegree", KeyRoot::C, ScaleType::Auto, MoodType::UpliftingIndie, 1, 0.2f, false, false,
                 [] (const Draws&) { return plain (2, Q::Minor); }, 1 },
    ColourCase { "majorColoursThenFirstInversion", KeyRoot::C, ScaleType::Auto, MoodType::UpliftingIndie, 0, 0.6f, false, false,
                 [] (const Draws& d) {
                     // Sus2 is what remains when u[0] is 0.78 or more. The colour and the
                     // inversion each take one draw whatever they decide, so the count is a
                     // constant 2.
                     Outcome o { 0, 0, Q::Sus2, false, 2 };
                     if (d.u[0] < 0.48f) o.quality = Q::MajorAddNine;
                     else if (d.u[0] < 0.78f) o.quality = Q::Major9;
                     // Uses its own draw, so each of the three colours can occur with E (4), the
                     // third, in the bass. That makes 6 variants.
                     if (d.u[1] < 0.28f) o.bass = 4;
                     return o;
                 }, 6 },
    ColourCase { "finalChordNeitherSuspendedNorInverted", KeyRoot::C, ScaleType::Auto, MoodType::UpliftingIndie, 0, 0.6f, false, true,
                 [] (const Draws& d) {
                     // The final chord makes one draw instead of two because the inversion is not
                     // drawn for at all. The top band, from 0.78, falls back to the plain triad
                     // where the row above has Sus2.
                     if (d.u[0] < 0.48f) return plain (0, Q::MajorAddNine, 1);
                     return plain (0, d.u[0] < 0.78f ? Q::Major9 : Q::Major, 1);
                 }, 3 },
    ColourCase { "synthwaveLydianColour", KeyRoot::C, ScaleType::Auto, MoodType::DreamySynthwave, 0, 0.6f, false, false,
                 [] (const Draws& d) {
                     Outcome o { 0, 0, Q::Sus2, false, 2 };
                     // In this mood the sharp eleven takes the lower part of the add-nine band,
                     // leaving MajorAddNine only 0.38 up to 0.48. An add-nine over E then has a
                     // chance of 0.1 * 0.28 = 0.028, about 11 of the 400 seeds.
                     if (d.u[0] < 0.38f) o.quality = Q::LydianMajor7Sharp11;
                     else if (d.u[0] < 0.48f) o.quality = Q::MajorAddNine;
                     else if (d.u[0] < 0.78f) o.quality = Q::Major9;
                     if (d.u[1] < 0.28f) o.bass = 4;
                     return o;
                 }, 8 },
    ColourCase { "minorTonicInvertsOverItsThird", KeyRoot::A, ScaleType::Minor, MoodType::UpliftingIndie, 0, 0.4f, false, false,
                 [] (const Draws& d) { return Outcome { 9, d.u[0] < 0.28f ? 0 : 9, Q::Minor7, false, 1 }; }, 2 }));

// D Dorian: D 2, E 4, F 5, G 7, A 9, B 11, C 0.
INSTANTIATE_TEST_SUITE_P (AmbientAndHouse, ChordColour, ::testing::Values (
    ColourCase { "houseMinorEleventh", KeyRoot::D, ScaleType::Auto, MoodType::DeepHouseClub, 0, 0.6f, false, false,
                 [] (const Draws& d) { return plain (2, d.u[0] < 0.4f ? Q::Minor11 : Q::Minor9, 1); }, 2 },
    ColourCase { "houseMinorSeventhAtLowSpice", KeyRoot::D, ScaleType::Auto, MoodType::DeepHouseClub, 0, 0.3f, false, false,
                 [] (const Draws&) { return plain (2, Q::Minor7); }, 1 },
    ColourCase { "houseRichMajorNinth", KeyRoot::D, ScaleType::Auto, MoodType::DeepHouseClub, 2, 0.5f, false, false,
                 [] (const Draws&) { return plain (5, Q::Major9); }, 1 },
    ColourCase { "houseDominantDegreeAddsANinth", KeyRoot::D, ScaleType::Auto, MoodType::DeepHouseClub, 3, 0.5f, false, false,
                 [] (const Draws&) { return plain (7, Q::MajorAddNine); }, 1 },
    ColourCase { "houseDominantDegreeStaysATriadAtLowSpice", KeyRoot::D, ScaleType::Auto, MoodType::DeepHouseClub, 3, 0.3f, false, false,
                 [] (const Draws&) { return plain (7, Q::Major); }, 1 },
    ColourCase { "ambientMinorAddNine", KeyRoot::A, ScaleType::Auto, MoodType::MelancholicAmbient, 0, 0.3f, false, false,
                 [] (const Draws&) { return plain (9, Q::MinorAddNine); }, 1 },
    ColourCase { "ambientMinorNinthAtHighSpice", KeyRoot::A, ScaleType::Auto, MoodType::MelancholicAmbient, 0, 0.6f, false, false,
                 [] (const Draws& d) { return plain (9, d.u[0] < 0.5f ? Q::Minor9 : Q::MinorAddNine, 1); }, 2 },
    ColourCase { "ambientMajorSus2ThenAddNineThenSeventh", KeyRoot::A, ScaleType::Auto, MoodType::MelancholicAmbient, 2, 0.4f, false, false,
                 [] (const Draws& d) {
                     // The suspension is tried first and ends the choice when it succeeds. With
                     // u[0] = 0.5 and u[1] = 0.6 both tests fail and the result is Major7 after 2
                     // draws.
                     if (d.u[0] < 0.4f) return plain (0, Q::Sus2, 1);
                     return plain (0, d.u[1] < 0.55f ? Q::MajorAddNine : Q::Major7, 2);
                 }, 3 },
    ColourCase { "ambientFinalMajorSkipsTheSuspension", KeyRoot::A, ScaleType::Auto, MoodType::MelancholicAmbient, 2, 0.3f, false, true,
                 [] (const Draws& d) { return plain (0, d.u[0] < 0.55f ? Q::MajorAddNine : Q::Major, 1); }, 2 },
    ColourCase { "ambientBelowGroupSpice", KeyRoot::A, ScaleType::Auto, MoodType::MelancholicAmbient, 0, 0.15f, false, false,
                 [] (const Draws&) { return plain (9, Q::Minor); }, 1 }));

// The two minor rows at spice 0.4 show that a ninth must belong to the scale. Above D it is E (4),
// which does, so the second degree gets Minor9; above E it is F sharp (6), which does not, so the
// third degree stays Minor7.
INSTANTIATE_TEST_SUITE_P (NeoSoulJazzGospel, ChordColour, ::testing::Values (
    ColourCase { "dominantSus4OrSeventh", KeyRoot::C, ScaleType::Auto, MoodType::JazzLateNight, 4, 0.3f, false, false,
                 [] (const Draws& d) { return plain (7, d.u[0] < 0.48f ? Q::Dominant7Sus4 : Q::Dominant7, 1); }, 2 },
    ColourCase { "dominantNinthAboveItsSpice", KeyRoot::C, ScaleType::Auto, MoodType::JazzLateNight, 4, 0.5f, false, false,
                 [] (const Draws& d) { return plain (7, d.u[0] < 0.48f ? Q::Dominant7Sus4 : Q::Dominant9, 1); }, 2 },
    ColourCase { "minorNinthWithoutDraws", KeyRoot::C, ScaleType::Auto, MoodType::JazzLateNight, 1, 0.4f, false, false,
                 [] (const Draws&) { return plain (2, Q::Minor9); }, 1 },
    ColourCase { "minorSeventhWhenTheNinthIsOutside", KeyRoot::C, ScaleType::Auto, MoodType::JazzLateNight, 2, 0.4f, false, false,
                 [] (const Draws&) { return plain (4, Q::Minor7); }, 1 },
    ColourCase { "tonicMajorNinth", KeyRoot::C, ScaleType::Auto, MoodType::JazzLateNight, 0, 0.7f, false, false,
                 [] (const Draws&) { return plain (0, Q::Major9); }, 1 },
    ColourCase { "lydianSharpElevenInNeoSoul", KeyRoot::C, ScaleType::Lydian, MoodType::NeoSoulLush, 0, 0.7f, false, false,
                 [] (const Draws& d) { return plain (0, d.u[0] < 0.38f ? Q::LydianMajor7Sharp11 : Q::Major9, 1); }, 2 },
    ColourCase { "secondaryDominantOnTheSixth", KeyRoot::C, ScaleType::Auto, MoodType::JazzLateNight, 5, 0.8f, false, false,
                 [] (const Draws& d) {
                     if (d.u[0] < 0.42f) return plain (9, Q::Minor11, 1);
                     // The limit is 0.3 * 0.35 = 0.105 at this spice. Since the first draw must
                     // fail too, the borrowed dominant has a chance of 0.58 * 0.105, about 24 of
                     // the 400 seeds. The second draw is counted even when it fails.
                     if ((0.8f - 0.5f) * 0.35f > d.u[1]) return Outcome { 9, 9, Q::Dominant9, true, 2 };
                     return plain (9, Q::Minor9, 2);
                 }, 3 },
    ColourCase { "gospelSecondaryDominantMaySuspend", KeyRoot::C, ScaleType::Auto, MoodType::GospelSoulful, 5, 0.8f, false, false,
                 [] (const Draws& d) {
                     if (d.u[0] < 0.42f) return plain (9, Q::Minor11, 1);
                     // The same limit as in the row above, but success here costs a third draw
                     // that chooses between the suspended and the ninth chord. The suspended one
                     // has a chance of 0.58 * 0.105 * 0.4, about 0.0244, so it depends on the
                     // number of seeds.
                     if ((0.8f - 0.5f) * 0.35f > d.u[1])
                         return Outcome { 9, 9, d.u[2] < 0.4f ? Q::Dominant7Sus4 : Q::Dominant9, true, 3 };
                     return plain (9, Q::Minor9, 2);
                 }, 4 },
    ColourCase { "moodTwelveColoursLikeJazz", KeyRoot::C, ScaleType::Auto, static_cast<MoodType> (12), 1, 0.4f, false, false,
                 [] (const Draws&) { return plain (2, Q::Minor9); }, 1 },
    ColourCase { "unknownMoodHasNoColour", KeyRoot::C, ScaleType::Major, static_cast<MoodType> (77), 0, 0.9f, false, false,
                 [] (const Draws&) { return plain (0, Q::Major); }, 1 }));

// Every row asks for the chord before a cadence. The first three expect one result for all seeds
// and yet one draw, so the random value is spent without deciding anything. A minor chord on the
// fifth degree stays Minor7 here, unlike in the DarkCinematic row at spice 0.7, where it becomes a
// borrowed dominant. Jazz at 0.3 gets the same choice as without a cadence.
INSTANTIATE_TEST_SUITE_P (CadenceDominant, ChordColour, ::testing::Values (
    ColourCase { "plainMoodsTakeTheSeventh", KeyRoot::C, ScaleType::Auto, MoodType::UpliftingIndie, 4, 0.5f, true, false,
                 [] (const Draws&) { return plain (7, Q::Dominant7, 1); }, 1 },
    ColourCase { "highSpiceTakesTheSuspendedSeventh", KeyRoot::C, ScaleType::Auto, MoodType::UpliftingIndie, 4, 0.65f, true, false,
                 [] (const Draws&) { return plain (7, Q::Dominant7Sus4, 1); }, 1 },
    ColourCase { "jazzAlwaysSuspends", KeyRoot::C, ScaleType::Auto, MoodType::JazzLateNight, 4, 0.4f, true, false,
                 [] (const Draws&) { return plain (7, Q::Dominant7Sus4, 1); }, 1 },
    ColourCase { "minorDominantIsLeftAlone", KeyRoot::A, ScaleType::Minor, MoodType::UpliftingIndie, 4, 0.5f, true, false,
                 [] (const Draws&) { return plain (4, Q::Minor7); }, 1 },
    ColourCase { "belowItsSpiceNothingChanges", KeyRoot::C, ScaleType::Auto, MoodType::JazzLateNight, 4, 0.3f, true, false,
                 [] (const Draws& d) { return plain (7, d.u[0] < 0.48f ? Q::Dominant7Sus4 : Q::Dominant7, 1); }, 2 }));

// The diminished degree: half-diminished where the mood welcomes it,
// otherwise the triad on its third over the original bass.
INSTANTIATE_TEST_SUITE_P (DiminishedDegree, ChordColour, ::testing::Values (
    ColourCase { "seventhOfCMajorBecomesDmOverB", KeyRoot::C, ScaleType::Major, MoodType::UpliftingIndie, 6, 0.0f, false, false,
                 [] (const Draws&) { return Outcome { 2, 11, Q::Minor, false, 0 }; }, 1 },
    ColourCase { "evenAtHighSpiceOutsideJazzMoods", KeyRoot::C, ScaleType::Major, MoodType::UpliftingIndie, 6, 0.9f, false, false,
                 [] (const Draws&) { return Outcome { 2, 11, Q::Minor, false, 0 }; }, 1 },
    ColourCase { "jazzKeepsItHalfDiminished", KeyRoot::C, ScaleType::Major, MoodType::JazzLateNight, 6, 0.3f, false, false,
                 [] (const Draws&) { return plain (11, Q::HalfDiminished); }, 1 },
    ColourCase { "jazzBelowItsSpiceReplacesIt", KeyRoot::C, ScaleType::Major, MoodType::JazzLateNight, 6, 0.29f, false, false,
                 [] (const Draws&) { return Outcome { 2, 11, Q::Minor, false, 0 }; }, 1 },
    ColourCase { "minorSecondNeverReachesTheNeapolitan", KeyRoot::A, ScaleType::Auto, MoodType::DarkCinematic, 1, 0.9f, false, false,
                 [] (const Draws&) { return Outcome { 2, 11, Q::Minor, false, 0 }; }, 1 },
    ColourCase { "negativeDegreeWrapsToTheSeventh", KeyRoot::C, ScaleType::Major, MoodType::UpliftingIndie, -1, 0.0f, false, false,
                 [] (const Draws&) { return Outcome { 2, 11, Q::Minor, false, 0 }; }, 1 },
    ColourCase { "degreeNineIsTheThird", KeyRoot::C, ScaleType::Major, MoodType::UpliftingIndie, 9, 0.05f, false, false,
                 [] (const Draws&) { return plain (4, Q::Minor); }, 1 }));

// Sweeps moods, scales and degrees with both cadence flags set, so that low spice has to win over
// the special cases for cadences and final chords.
TEST (ChordBuilder, BelowTenthSpiceEveryChordIsAPlainTriadWithoutDraws)
{
    HarmonyEngine engine;
    // Starts at -1 and casts plain integers, so a mood value below zero is covered too.
    for (int mood = -1; mood <= 13; ++mood)
        for (int scaleType = 0; scaleType < kNumScaleTypes; ++scaleType)
        {
            const auto moodType = static_cast<MoodType> (mood);
            const auto scale = HarmonyEngine::getScalePitchClasses (KeyRoot::EFlat, static_cast<ScaleType> (scaleType), moodType);
            const auto resolved = HarmonyEngine::resolveScale (static_cast<ScaleType> (scaleType), moodType);
            for (int degree = 0; degree < 7; ++degree)
            {
                RandomGenerator rng (9u);
                const auto untouched = rng;
                const auto chord = engine.buildChordForDegree (degree, scale, resolved, moodType, 0.05f, true, true, rng);
                EXPECT_EQ (rng, untouched);
                // Holds for diminished degrees as well, because they come back as a minor triad on
                // their third.
                EXPECT_TRUE (chord.quality == Q::Major || chord.quality == Q::Minor);
                // A replaced diminished triad keeps its old root in the bass, so bass and root
                // differ there by design. In C major the seventh degree gives root 2 over bass 11
                // and is skipped by this condition.
                if (chord.degree == degree && chord.root == scale[(size_t) degree])
                {
                    EXPECT_EQ (chord.bass, chord.root);
                }
            }
        }
}

TEST (ChordBuilder, ReplacedDiminishedTriadIsTheMinorTriadOnItsThird)
{
    // In every scale the triad on the third of a diminished triad is minor.
    HarmonyEngine engine;
    // Begins at 1 because the type is passed straight to the engine as the resolved scale, without
    // the resolveScale call the previous test makes for value 0.
    for (int scaleType = 1; scaleType < kNumScaleTypes; ++scaleType)
    {
        const auto type = static_cast<ScaleType> (scaleType);
        const auto scale = HarmonyEngine::getScalePitchClasses (KeyRoot::C, type, MoodType::UpliftingIndie);
        for (int degree = 0; degree < 7; ++degree)
        {
            // A diminished fifth spans 6 semitones. Adding 12 before the remainder handles a fifth
            // that wraps past the octave: from B (11) to F (5) is -6, which becomes 6, while D (2)
            // to A (9) gives 7 and is skipped.
            if (((scale[(size_t) ((degree + 4) % 7)] - scale[(size_t) degree]) + 12) % 12 != 6)
                continue;
            RandomGenerator rng (1u);
            // Spice 0.5 is enough to colour other chords in this mood, so the Minor check below
            // also shows that the replacement stays a plain triad.
            const auto chord = engine.buildChordForDegree (degree, scale, type, MoodType::UpliftingIndie, 0.5f, false, false, rng);
            // Two scale steps up is the third, wrapping at the end of the scale: for degree 6 of C
            // major the index is 8 % 7 = 1, which is D.
            EXPECT_EQ (chord.root, scale[(size_t) ((degree + 2) % 7)]);
            EXPECT_EQ (chord.bass, scale[(size_t) degree]);
            EXPECT_EQ (chord.quality, Q::Minor);
        }
    }
}
} // namespace
