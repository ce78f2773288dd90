/*
 * Holds the odds of moving from one scale degree to another and picks the set that belongs to a
 * mood. HarmonyEngine::chooseNextDegree takes the row of the current degree and draws a column
 * from it as the next degree; in kTableC, for example, row 0 gives column 3 a weight of 0.36. A
 * zero is a banned move, since the lift at high spice skips it, so replacing a zero with even a
 * small weight above 0.001 opens that move and lets spice strengthen it. When one weight changes,
 * others in its row must change too to keep the sum at 1.
 */
#include "harmony/MoodWeightTables.h"

namespace Korvu
{
namespace
{
    // Lo-fi and bossa: warm subdominant motion, no vii.
    const DegreeWeightTable kTableA { {
        { 0.04f, 0.18f, 0.14f, 0.36f, 0.08f, 0.20f, 0.00f },
        { 0.30f, 0.04f, 0.10f, 0.10f, 0.36f, 0.10f, 0.00f },
        { 0.10f, 0.45f, 0.04f, 0.19f, 0.05f, 0.17f, 0.00f },
        { 0.20f, 0.22f, 0.34f, 0.04f, 0.14f, 0.06f, 0.00f },
        { 0.44f, 0.10f, 0.08f, 0.20f, 0.02f, 0.16f, 0.00f },
        { 0.10f, 0.40f, 0.12f, 0.28f, 0.10f, 0.00f, 0.00f },
        { 0.55f, 0.10f, 0.15f, 0.10f, 0.00f, 0.10f, 0.00f },
    } };

    // Dark cinematic and epic orchestral: minor-key motion, no ii.
    const DegreeWeightTable kTableB { {
        { 0.04f, 0.00f, 0.18f, 0.26f, 0.10f, 0.28f, 0.14f },
        { 0.40f, 0.00f, 0.15f, 0.15f, 0.20f, 0.10f, 0.00f },
        { 0.14f, 0.00f, 0.00f, 0.26f, 0.12f, 0.22f, 0.26f },
        { 0.22f, 0.00f, 0.14f, 0.04f, 0.22f, 0.24f, 0.14f },
        { 0.48f, 0.00f, 0.08f, 0.16f, 0.00f, 0.22f, 0.06f },
        { 0.16f, 0.00f, 0.24f, 0.18f, 0.14f, 0.00f, 0.28f },
        { 0.36f, 0.00f, 0.16f, 0.16f, 0.10f, 0.22f, 0.00f },
    } };

    // Uplifting indie and dreamy synthwave: I-IV-V-vi pop motion.
    const DegreeWeightTable kTableC { {
        { 0.04f, 0.12f, 0.10f, 0.36f, 0.20f, 0.18f, 0.00f },
        { 0.20f, 0.00f, 0.12f, 0.32f, 0.24f, 0.12f, 0.00f },
        { 0.10f, 0.15f, 0.00f, 0.45f, 0.10f, 0.20f, 0.00f },
        { 0.24f, 0.10f, 0.06f, 0.03f, 0.35f, 0.22f, 0.00f },
        { 0.32f, 0.08f, 0.05f, 0.20f, 0.03f, 0.32f, 0.00f },
        { 0.18f, 0.12f, 0.08f, 0.40f, 0.22f, 0.00f, 0.00f },
        { 0.60f, 0.00f, 0.10f, 0.15f, 0.00f, 0.15f, 0.00f },
    } };

    // Neo-soul, jazz and gospel: ii-V-I and circle-of-fifths motion.
    const DegreeWeightTable kTableD { {
        { 0.03f, 0.30f, 0.18f, 0.25f, 0.06f, 0.18f, 0.00f },
        { 0.18f, 0.03f, 0.12f, 0.12f, 0.45f, 0.10f, 0.00f },
        { 0.06f, 0.24f, 0.03f, 0.19f, 0.08f, 0.40f, 0.00f },
        { 0.24f, 0.24f, 0.18f, 0.03f, 0.20f, 0.11f, 0.00f },
        { 0.45f, 0.10f, 0.12f, 0.15f, 0.03f, 0.15f, 0.00f },
        { 0.10f, 0.45f, 0.11f, 0.22f, 0.10f, 0.02f, 0.00f },
        { 0.35f, 0.15f, 0.30f, 0.10f, 0.00f, 0.10f, 0.00f },
    } };

    // Melancholic ambient and deep house: modal minor motion, no ii.
    const DegreeWeightTable kTableE { {
        { 0.04f, 0.00f, 0.20f, 0.28f, 0.10f, 0.20f, 0.18f },
        { 0.32f, 0.00f, 0.18f, 0.22f, 0.14f, 0.00f, 0.14f },
        { 0.18f, 0.00f, 0.00f, 0.28f, 0.10f, 0.22f, 0.22f },
        { 0.28f, 0.00f, 0.16f, 0.04f, 0.16f, 0.16f, 0.20f },
        { 0.42f, 0.00f, 0.12f, 0.20f, 0.00f, 0.16f, 0.10f },
        { 0.20f, 0.00f, 0.20f, 0.24f, 0.12f, 0.00f, 0.24f },
        { 0.36f, 0.00f, 0.20f, 0.20f, 0.08f, 0.16f, 0.00f },
    } };

    // Tense cyberpunk: Phrygian half-step pull to and from the second degree.
    const DegreeWeightTable kTableF { {
        { 0.04f, 0.34f, 0.08f, 0.22f, 0.08f, 0.14f, 0.10f },
        { 0.44f, 0.00f, 0.08f, 0.16f, 0.12f, 0.10f, 0.10f },
        { 0.22f, 0.24f, 0.00f, 0.20f, 0.10f, 0.14f, 0.10f },
        { 0.24f, 0.28f, 0.08f, 0.04f, 0.16f, 0.12f, 0.08f },
        { 0.50f, 0.18f, 0.06f, 0.12f, 0.00f, 0.08f, 0.06f },
        { 0.22f, 0.26f, 0.10f, 0.18f, 0.10f, 0.00f, 0.14f },
        { 0.42f, 0.24f, 0.08f, 0.12f, 0.06f, 0.08f, 0.00f },
    } };
} // namespace

// Several moods share one table, so editing a table alters each mood listed beside it. The
// reference points at a constant that lives as long as the program; a caller that wants to adjust
// weights has to copy the row first.
const DegreeWeightTable& getMoodWeightTable (MoodType mood)
{
    switch (static_cast<int> (mood))
    {
        case 0: case 11: return kTableA;
        case 1: case 9: return kTableB;
        case 2: case 4: return kTableC;
        case 3: case 6: case 8: return kTableD;
        case 5: case 7: return kTableE;
        // Mood 12 moves like mood 10 but differs elsewhere: its chords are coloured by
        // colourGroupE instead of colourGroupB, and its automatic scale is Major instead of
        // Phrygian.
        case 10: case 12: return kTableF;
        // Negative values and those above 12 land here, so the function has a table to return for
        // any integer behind the enum.
        default: return kTableA;
    }
}

} // namespace Korvu
