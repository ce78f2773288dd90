/*
 * Turns one scale degree into a concrete chord with a root, bass, quality and borrowed flag.
 * HarmonyEngine::buildChordForDegree measures the degree's intervals within the scale, settles
 * diminished degrees and very low spice by itself, and otherwise hands a ColourContext to the
 * mood's colour group, which edits the chord in place. A last step may then replace the quality of
 * a dominant before a cadence. Draws are made only on the branches that need them, so adding,
 * removing or reordering one shifts the random values that later decisions get from the same seed.
 */
#include "harmony/HarmonyEngine.h"

#include "harmony/HarmonyRules.h"

namespace Korvu
{
namespace
{
    using namespace HarmonyRules;
    using Q = ChordQuality;

    /** What the chord on one degree looks like before any colour is added. */
    struct DegreeFacts
    {
        int degree;
        int root;
        // Third and fifth are semitones above the root: 3 is a minor third, 4 a major one, and a
        // fifth of 6 marks a diminished triad.
        int third;
        int fifth;
        // Also true on a diminished degree, so the fifth has to be tested before this flag may
        // choose a plain minor triad.
        bool minor;
        bool majorSeventh;
        bool ninthInScale;
        bool fourthInScale;
        bool sharpElevenInScale;
    };

    // Stacks thirds by taking every second scale note. In C major, degree 4 has root 7, third 11 -
    // 7 = 4, fifth 2 - 7 = -5 wrapped to 7, and seventh 5 - 7 = -2 wrapped to 10, so it is major
    // without a major seventh.
    DegreeFacts describeDegree (int degree, const ScalePitchClasses& scale)
    {
        DegreeFacts facts {};
        facts.degree = wrapDegree (degree);
        facts.root = scale[(size_t) facts.degree];
        const auto at = [&] (int offset) { return scale[(size_t) ((facts.degree + offset) % 7)]; };
        facts.third = wrapPitchClass (at (2) - facts.root);
        facts.fifth = wrapPitchClass (at (4) - facts.root);
        facts.minor = facts.third == 3;
        facts.majorSeventh = wrapPitchClass (at (6) - facts.root) == 11;
        facts.ninthInScale = scaleContains (scale, facts.root + 2);
        facts.fourthInScale = scaleContains (scale, facts.root + 5);
        facts.sharpElevenInScale = scaleContains (scale, facts.root + 6);
        return facts;
    }

    bool isOneOf (int value, std::initializer_list<int> options)
    {
        for (int option : options)
            if (value == option)
                return true;
        return false;
    }

    /** Everything one colour step needs. A step returns early once a
        quality is "chosen"; plain assignments fall through to later steps. */
    struct ColourContext
    {
        // The reference members point at buildChordForDegree's arguments and locals, so a context
        // must not outlive that call.
        const DegreeFacts& f;
        const ScalePitchClasses& scale;
        ScaleType resolved;
        int mood;
        float spice;
        bool cadenceApproach;
        bool finalChord;
        RandomGenerator& rng;
        // Edited in place; a field that no step touches keeps the value of the plain triad.
        ChordSpec& chord;

        float draw() { return RandomDraws::uniformFloat (rng); }
    };

    //==============================================================================
    // Lo-fi and bossa: sevenths and ninths, and the borrowed minor four.
    void colourGroupA (ColourContext& c)
    {
        const auto& f = c.f;

        if (c.spice >= 0.18f)
        {
            if (f.minor)
            {
                if (c.spice > 0.48f && f.ninthInScale)
                    c.chord.quality = c.draw() < 0.55f ? Q::Minor9 : Q::Minor7;
                else
                    c.chord.quality = Q::Minor7;
            }
            else
            {
                const bool rich = c.spice > 0.5f && f.ninthInScale;
                // Each test makes its own draw. On a rich degree with a major seventh the odds are
                // 0.58 for Major9, 0.42 x 0.35 = 0.147 for MajorAddNine, and the remaining 0.273
                // for Major7.
                if (rich && f.majorSeventh && c.draw() < 0.58f)
                {
                    c.chord.quality = Q::Major9;
                    return;
                }
                if (f.ninthInScale && c.draw() < 0.35f)
                {
                    c.chord.quality = Q::MajorAddNine;
                    return;
                }
                c.chord.quality = f.majorSeventh ? Q::Major7 : (rich ? Q::Dominant9 : Q::Dominant7);
            }
        }

        // The early returns above skip this step, so at this spice only a subdominant that ended
        // up as Major7 can still turn minor.
        if (c.resolved == ScaleType::Major && f.degree == 3 && c.spice >= 0.62f)
        {
            const float u = c.draw();
            // The draw is spent even when the cadence forces the change. Otherwise the chance
            // grows with spice, from 0.02 x 0.45 + 0.25 = 0.259 at 0.62 to 0.43 at 1.0.
            if ((c.cadenceApproach && c.spice >= 0.72f) || u < (c.spice - 0.6f) * 0.45f + 0.25f)
            {
                c.chord.quality = c.spice > 0.78f ? Q::Minor9 : Q::Minor7;
                c.chord.borrowed = true;
            }
        }
    }

    //==============================================================================
    // Dark, epic and tense: suspensions, power chords, Neapolitan and pedal.
    void colourGroupB (ColourContext& c)
    {
        const auto& f = c.f;

        if (c.spice >= 0.15f)
        {
            // One value serves both the suspension and the power chord test, so their ranges
            // overlap. On degree 0 of a chord that is not final, values below 0.32 go to the first
            // branch and Power gets only 0.32 to 0.45, while degrees 5 and 6 give it the whole
            // range below 0.45.
            const float u = c.draw();

            if (isOneOf (f.degree, { 0, 3, 4 }) && ! c.finalChord && u < 0.32f)
            {
                // A low value without a ninth in the scale still tries Sus4; if the fourth is
                // missing too, the triad stays.
                if (u < 0.18f && f.ninthInScale)
                    c.chord.quality = Q::Sus2;
                else if (f.fourthInScale)
                    c.chord.quality = Q::Sus4;
            }
            else if (c.mood == 9 && c.spice < 0.45f && isOneOf (f.degree, { 0, 5, 6 }) && u < 0.45f)
            {
                c.chord.quality = Q::Power;
            }
            else if (f.minor)
            {
                if (c.spice > 0.35f)
                {
                    if (f.ninthInScale)
                        c.chord.quality = c.draw() < 0.55f ? Q::MinorAddNine : Q::Minor7;
                    else
                        c.chord.quality = Q::Minor7;
                }
            }
            else if (c.spice > 0.35f)
            {
                if (c.mood == 10 && f.sharpElevenInScale && f.majorSeventh && c.draw() < 0.45f)
                {
                    c.chord.quality = Q::LydianMajor7Sharp11;
                    // Returning here also skips the Neapolitan and the tonic pedal below.
                    return;
                }
                if (f.ninthInScale)
                {
                    if (c.draw() < 0.5f)
                        c.chord.quality = Q::MajorAddNine;
                    else if (f.majorSeventh)
                        c.chord.quality = Q::Major7;
                }
                else if (f.majorSeventh)
                {
                    c.chord.quality = Q::Major7;
                }
            }
        }

        if (c.spice > 0.68f)
        {
            if (c.cadenceApproach && f.minor && f.degree == 4)
            {
                // Overwrites whatever quality was chosen above. The cadence step in
                // buildChordForDegree ignores minor degrees, so this choice survives it.
                c.chord.quality = Q::Dominant7;  // harmonic-minor dominant
                c.chord.borrowed = true;
            }
            else if (f.degree == 1 && c.resolved != ScaleType::Phrygian && c.draw() < 0.4f)
            {
                // A semitone above the tonic, for example 1 in C. Phrygian is excluded because its
                // own second degree already sits there. Root and bass move together, while
                // chord.degree stays 1.
                const int neapolitan = wrapPitchClass (c.scale[0] + 1);
                c.chord.root = neapolitan;
                c.chord.bass = neapolitan;
                c.chord.quality = Q::Major7;
                c.chord.borrowed = true;
            }
        }

        // Only the bass changes, so the quality picked above remains: degree 5 of C minor keeps
        // root 8 over bass 0.
        if (isOneOf (f.degree, { 3, 5, 6 }) && c.spice >= 0.35f && c.draw() < 0.28f)
            c.chord.bass = c.scale[0];  // over a tonic pedal
    }

    //==============================================================================
    // Indie and synthwave: open fifths, add9, lydian colour and inversions.
    void colourGroupC (ColourContext& c)
    {
        const auto& f = c.f;

        if (c.spice < 0.25f)
        {
            if (isOneOf (f.degree, { 0, 3, 4 }) && c.draw() < 0.22f)
                c.chord.quality = Q::Power;
        }
        else if (f.minor)
        {
            if (c.spice > 0.55f && f.ninthInScale)
                c.chord.quality = c.draw() < 0.45f ? Q::Minor9 : Q::Minor7;
            else
                c.chord.quality = Q::Minor7;
        }
        else
        {
            // A single value walks down the ladder, so each threshold is cumulative. With a ninth
            // and a major seventh in the scale and no lydian option, 0 to 0.48 gives MajorAddNine,
            // 0.48 to 0.78 a major seventh or ninth, and the rest Sus2, or the plain triad on a
            // final chord.
            const float u = c.draw();
            if (c.mood == 4 && c.spice > 0.5f && f.sharpElevenInScale && f.majorSeventh && u < 0.38f)
                c.chord.quality = Q::LydianMajor7Sharp11;
            else if (f.ninthInScale && u < 0.48f)
                c.chord.quality = Q::MajorAddNine;
            else if (f.majorSeventh && u < 0.78f)
                c.chord.quality = (f.ninthInScale && c.spice > 0.55f) ? Q::Major9 : Q::Major7;
            else if (f.ninthInScale && ! c.finalChord)
                c.chord.quality = Q::Sus2;
        }

        // Runs after the quality is settled and draws separately. The wrap matters for high roots:
        // a major chord on 9 gets bass 9 + 4 = 13, stored as 1.
        if (c.spice >= 0.3f && isOneOf (f.degree, { 0, 3 }) && ! c.finalChord && c.draw() < 0.28f)
            c.chord.bass = wrapPitchClass (f.root + (f.minor ? 3 : 4));  // first inversion
    }

    //==============================================================================
    // Ambient and deep house: minor ninths and elevenths, airy suspensions.
    void colourGroupD (ColourContext& c)
    {
        const auto& f = c.f;

        if (c.spice < 0.18f)
            return;

        if (c.mood == 7)
        {
            if (f.minor)
            {
                if (c.spice > 0.55f && f.fourthInScale && f.ninthInScale && c.draw() < 0.4f)
                {
                    c.chord.quality = Q::Minor11;
                    return;
                }
                c.chord.quality = (c.spice > 0.38f && f.ninthInScale) ? Q::Minor9 : Q::Minor7;
            }
            else
            {
                const bool rich = c.spice > 0.45f && f.ninthInScale;
                if (f.majorSeventh)
                    c.chord.quality = rich ? Q::Major9 : Q::Major7;
                else if (rich)
                    c.chord.quality = Q::MajorAddNine;
            }
            // Mood 7 ends here; the rules below serve the group's other mood, 5.
            return;
        }

        if (f.minor)
        {
            if (c.spice < 0.25f || ! f.ninthInScale)
            {
                c.chord.quality = Q::Minor7;
            }
            else
            {
                c.chord.quality = Q::MinorAddNine;
                if (c.spice > 0.55f && c.draw() < 0.5f)
                    c.chord.quality = Q::Minor9;
            }
            return;
        }

        // The draws are chained, so with a ninth in the scale Sus2 gets 0.4, MajorAddNine 0.6 x
        // 0.55 = 0.33, and 0.27 falls through. A final chord skips the Sus2 draw altogether, which
        // lifts MajorAddNine to 0.55.
        if (f.ninthInScale && ! c.finalChord && c.draw() < 0.4f)
        {
            c.chord.quality = Q::Sus2;
            return;
        }
        if (f.ninthInScale && c.draw() < 0.55f)
        {
            c.chord.quality = Q::MajorAddNine;
            return;
        }
        // Below this spice, or without a major seventh, the chord keeps its plain major triad.
        if (c.spice >= 0.35f && f.majorSeventh)
            c.chord.quality = Q::Major7;
    }

    //==============================================================================
    // Neo-soul, jazz and gospel: extended chords, dominants and secondary dominants.
    void colourGroupE (ColourContext& c)
    {
        const auto& f = c.f;

        if (c.spice >= 0.16f)
        {
            if (f.minor)
            {
                if (c.spice > 0.55f && f.fourthInScale && f.ninthInScale && c.draw() < 0.42f)
                {
                    c.chord.quality = Q::Minor11;
                    // Leaves before the secondary dominant step, so a Minor11 is never turned into
                    // a dominant.
                    return;
                }
                c.chord.quality = (f.ninthInScale && c.spice > 0.3f) ? Q::Minor9 : Q::Minor7;
            }
            else if (f.degree == 4 && ! f.majorSeventh)
            {
                if (f.fourthInScale && c.draw() < 0.48f)
                {
                    c.chord.quality = Q::Dominant7Sus4;
                    return;
                }
                c.chord.quality = (f.ninthInScale && c.spice > 0.35f) ? Q::Dominant9 : Q::Dominant7;
            }
            else
            {
                if (c.spice > 0.65f && f.sharpElevenInScale && f.majorSeventh && c.draw() < 0.38f)
                {
                    c.chord.quality = Q::LydianMajor7Sharp11;
                    return;
                }
                if (f.majorSeventh)
                    c.chord.quality = (f.ninthInScale && c.spice > 0.3f) ? Q::Major9 : Q::Major7;
                else
                    c.chord.quality = (f.ninthInScale && c.spice > 0.4f) ? Q::Dominant9 : Q::Dominant7;
            }
        }

        if (c.spice > 0.72f && isOneOf (f.degree, { 1, 2, 5 }))
        {
            const float u = c.draw();
            // The chance rises slowly with spice: 0.3 x 0.35 = 0.105 at 0.8 and 0.175 at 1.0.
            if ((c.spice - 0.5f) * 0.35f > u)
            {
                c.chord.quality = Q::Dominant9;  // secondary dominant on the same root
                c.chord.borrowed = true;
                if (c.mood == 8 && c.draw() < 0.4f)
                    c.chord.quality = Q::Dominant7Sus4;
            }
        }
    }

    // These groups do not line up with the transition tables of the same letter: mood 3 is
    // coloured by colourGroupE but moves by kTableD. A new mood needs a case in both switches.
    void applyMoodColour (ColourContext& c)
    {
        switch (c.mood)
        {
            case 0: case 11: colourGroupA (c); break;
            case 1: case 9: case 10: colourGroupB (c); break;
            case 2: case 4: colourGroupC (c); break;
            case 5: case 7: colourGroupD (c); break;
            case 3: case 6: case 8: case 12: colourGroupE (c); break;
            default: break;  // unknown moods keep the plain triad
        }
    }
} // namespace

// Starts from the plain triad and lets later steps overwrite it, so their order decides which rule
// wins. Any degree is accepted because describeDegree wraps it before indexing the scale.
ChordSpec HarmonyEngine::buildChordForDegree (int degree,
                                              const ScalePitchClasses& scale,
                                              ScaleType resolvedScale,
                                              MoodType mood,
                                              float spice,
                                              bool cadenceApproach,
                                              bool finalChord,
                                              RandomGenerator& rng) const
{
    const auto f = describeDegree (degree, scale);
    const int moodNumber = moodValue (mood);

    ChordSpec chord;
    chord.root = f.root;
    chord.bass = f.root;
    chord.quality = Q::Major;
    chord.degree = f.degree;
    chord.borrowed = false;

    // A diminished degree: half-diminished where the mood welcomes it,
    // otherwise the triad on its third over the original root (vii -> ii/vii).
    if (f.fifth == 6)
    {
        if (spice >= 0.3f && isExtendedDissonanceMood (mood))
        {
            chord.quality = Q::HalfDiminished;
        }
        else
        {
            // In C major, degree 6 has root 11, so thirdDegree is (6 + 2) % 7 = 1, newRoot is 2
            // and newThird is 5 - 2 = 3, giving a minor chord on 2. The bass stays 11 and
            // chord.degree stays 6.
            const int thirdDegree = (f.degree + 2) % 7;
            const int newRoot = scale[(size_t) thirdDegree];
            const int newThird = wrapPitchClass (scale[(size_t) ((thirdDegree + 2) % 7)] - newRoot);
            chord.root = newRoot;
            chord.quality = newThird == 3 ? Q::Minor : Q::Major;
        }
        return chord;
    }

    chord.quality = f.minor ? Q::Minor : Q::Major;
    if (spice < 0.1f)
        return chord;

    // Aggregate initialisation follows the field order of ColourContext, so reordering its fields
    // means reordering this list.
    ColourContext context { f, scale, resolvedScale, moodNumber, spice, cadenceApproach, finalChord, rng, chord };
    applyMoodColour (context);

    // The chord before a cadence leans on the dominant.
    if (f.degree == 4 && spice >= 0.35f && cadenceApproach && ! f.minor && ! f.majorSeventh)
    {
        if (! f.fourthInScale)
            chord.quality = Q::Dominant7;
        else
            chord.quality = (isExtendedDissonanceMood (mood) || spice > 0.6f) ? Q::Dominant7Sus4 : Q::Dominant7;
    }

    return chord;
}

} // namespace Korvu
