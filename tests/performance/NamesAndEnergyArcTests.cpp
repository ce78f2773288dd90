/*
 * Fixes the display names of the performance enums, the defaults of a fresh PerformanceParams and
 * the gain curve of each energy arc. The name test casts a run of integers to each enum and
 * expects stray values to show the first name. The arc tests call evaluateEnergyArc directly with
 * a phrase position and a beat, without rendering anything.
 */
#include "performance/PerformanceEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Korvu;

namespace
{
TEST (PerformanceNames, EveryValueShowsItsNameAndStrayValuesShowTheFirst)
{
    using E = PerformanceEngine;
    const char* const playStyles[] { "Sustained", "Broken Roll", "Guitar Strum", "Rhythmic Stabs", "Morphing Arp", "Breathing" };
    const char* const arps[] { "Auto-Evolve", "Inside-Out", "Top Pivot", "Dyad Roll", "Cascade", "Poly 3:4", "Organic Drift" };
    const char* const basses[] { "Anchor", "Pedal Point", "Walking", "Pulse" };
    const char* const toplines[] { "Off", "Sparse", "Melodic", "Spark" };
    const char* const arcs[] { "Flat", "Swell", "Crescendo", "Breathing", "Pulse" };

    // The run goes from -1 to 7, so even the longest list, with seven names, is left at both ends.
    for (int v = -1; v <= 7; ++v)
    {
        // Taking names by reference keeps its array type, so sizeof still sees the whole list;
        // passed by value it would decay to a pointer.
        const auto expect = [v] (const auto& names)
        {
            const int size = (int) (sizeof (names) / sizeof (names[0]));
            // Wrapping the result in std::string makes EXPECT_EQ compare text rather than
            // addresses.
            return std::string (v >= 0 && v < size ? names[v] : names[0]);
        };
        EXPECT_EQ (E::getPlayStyleName ((PlayStyle) v), expect (playStyles)) << v;
        EXPECT_EQ (E::getArpPatternName ((ArpPattern) v), expect (arps)) << v;
        EXPECT_EQ (E::getBassStyleName ((BassStyle) v), expect (basses)) << v;
        EXPECT_EQ (E::getToplineModeName ((ToplineMode) v), expect (toplines)) << v;
        EXPECT_EQ (E::getEnergyArcName ((EnergyArc) v), expect (arcs)) << v;
    }
}

TEST (PerformanceParams, FreshRecordHoldsTheDocumentedDefaults)
{
    const PerformanceParams p;
    EXPECT_EQ (p.playStyle, PlayStyle::Sustained);
    EXPECT_EQ (p.arpPattern, ArpPattern::AutoEvolve);
    EXPECT_EQ (p.bassStyle, BassStyle::Anchor);
    EXPECT_EQ (p.toplineMode, ToplineMode::Off);
    // Other performance tests leave the arc unset and build its gain of 0.96 into their expected
    // velocities, so changing this default would break them as well.
    EXPECT_EQ (p.energyArc, EnergyArc::Flat);
    EXPECT_FLOAT_EQ (p.motion, 0.5f);
    EXPECT_FLOAT_EQ (p.feel, 0.45f);
    EXPECT_EQ (p.octaveShift, 0);
    EXPECT_EQ (p.key, KeyRoot::C);
    EXPECT_EQ (p.scale, ScaleType::Auto);
    EXPECT_EQ (p.mood, MoodType::NostalgicLoFi);
    EXPECT_EQ (p.lengthBars, 4);
    EXPECT_DOUBLE_EQ (p.bpm, 92.0);
    EXPECT_EQ (p.patternSeed, 1337u);
}

struct ArcCase
{
    const char* name;
    EnergyArc arc;
    // Position within the phrase, 0 at its start and 1 at its end. Swell and Crescendo follow it,
    // while Breathing and Pulse go by the beat below.
    double t;
    double beat;
    float expected;
};

void PrintTo (const ArcCase& c, std::ostream* os) { *os << c.name; }

class EnergyArcValues : public ::testing::TestWithParam<ArcCase> {};

TEST_P (EnergyArcValues, GainMatchesTheCurve)
{
    const auto& c = GetParam();
    EXPECT_FLOAT_EQ (PerformanceEngine::evaluateEnergyArc (c.arc, c.t, c.beat), c.expected);
}

// Crescendo is 0.62 + 0.54 * t^1.1, about 0.872 halfway and 1.16 at the end. Swell peaks where
// t^0.9 is 0.5, at t of about 0.463, slightly before the middle. Breathing repeats every 16 beats,
// lowest at 16 and highest at 8 and 24. Pulse looks at the beat within the bar: 4.2 is 0.2 into it
// and counts as the downbeat, whereas 0.25 is already outside.
INSTANTIATE_TEST_SUITE_P (Arcs, EnergyArcValues, ::testing::Values (
    ArcCase { "flatEverywhere", EnergyArc::Flat, 0.3, 5.0, 0.96f },
    ArcCase { "strayArcIsFlat", (EnergyArc) 7, 0.5, 8.0, 0.96f },
    ArcCase { "negativeArcIsFlat", (EnergyArc) -1, 0.5, 8.0, 0.96f },
    ArcCase { "swellStartsLow", EnergyArc::Swell, 0.0, 0.0, 0.64f },
    ArcCase { "swellEndsLow", EnergyArc::Swell, 1.0, 16.0, 0.64f },
    ArcCase { "swellPeaksWhereTPowerIsAHalf", EnergyArc::Swell, std::pow (0.5, 1.0 / 0.9), 7.0, 1.16f },
    ArcCase { "swellClampsNegativeT", EnergyArc::Swell, -3.0, 0.0, 0.64f },
    ArcCase { "crescendoStarts", EnergyArc::Crescendo, 0.0, 0.0, 0.62f },
    ArcCase { "crescendoClampsTAboveOne", EnergyArc::Crescendo, 2.0, 40.0, 1.16f },
    ArcCase { "crescendoHalfway", EnergyArc::Crescendo, 0.5, 8.0, (float) (0.62 + 0.54 * std::pow (0.5, 1.1)) },
    ArcCase { "breathingLowOnFourBarLines", EnergyArc::Breathing, 0.5, 16.0, 0.7f },
    ArcCase { "breathingPeaksMidGroupWhateverT", EnergyArc::Breathing, 0.9, 8.0, 1.14f },
    ArcCase { "breathingPeaksAgainAtBeat24", EnergyArc::Breathing, 0.0, 24.0, 1.14f },
    ArcCase { "pulseDownbeat", EnergyArc::Pulse, 0.0, 4.2, 1.1f },
    ArcCase { "pulseBackbeat", EnergyArc::Pulse, 0.0, 6.1, 0.98f },
    ArcCase { "pulseElsewhere", EnergyArc::Pulse, 0.0, 5.0, 0.78f },
    ArcCase { "pulseNegativeBeatCountsAsZero", EnergyArc::Pulse, 0.0, -3.0, 1.1f },
    ArcCase { "pulseJustOutsideTheDownbeat", EnergyArc::Pulse, 0.0, 0.25, 0.78f }));
} // namespace
