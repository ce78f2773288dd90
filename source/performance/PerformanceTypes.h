#pragma once

#include "model/MusicTypes.h"

#include <array>
#include <cstdint>

// The records and choice enums of the performance renderer. Like the music
// types they are stored as int, so saved settings can carry them as numbers;
// the renderer copes with values outside the named range.

namespace Korvu
{

/** The output stem of a note; All is only a filter value, no note carries it. */
enum class StemType : int
{
    All = 0,
    Chords,
    Bass,
    Topline
};

/** The MIDI channel (1..16) of each stem, indexed by StemType; All stands for notes without a stem of their own. */
using StemChannels = std::array<int, 4>;
inline constexpr StemChannels kAllStemsOnChannelOne { 1, 1, 1, 1 };

/** How the chord stem is played. */
enum class PlayStyle : int
{
    Sustained = 0,
    BrokenRoll,
    GuitarStrum,
    RhythmicStabs,
    MorphingArp,
    Breathing
};

/** The note order of rolls and arpeggios. */
enum class ArpPattern : int
{
    AutoEvolve = 0,
    InsideOut,
    TopPivot,
    DyadRoll,
    Cascade,
    Poly34,
    OrganicDrift
};

enum class BassStyle : int
{
    Anchor = 0,
    PedalPoint,
    Walking,
    Pulse
};

enum class ToplineMode : int
{
    Off = 0,
    Sparse,
    Melodic,
    Spark
};

/** The velocity contour over the phrase. */
enum class EnergyArc : int
{
    Flat = 0,
    Swell,
    Crescendo,
    Breathing,
    Pulse
};

constexpr int kNumPlayStyles = 6;
constexpr int kNumArpPatterns = 7;
constexpr int kNumBassStyles = 4;
constexpr int kNumToplineModes = 4;
constexpr int kNumEnergyArcs = 5;

/** Everything one rendering reads; the processor fills it from its settings each time. */
struct PerformanceParams
{
    PlayStyle playStyle = PlayStyle::Sustained;
    ArpPattern arpPattern = ArpPattern::AutoEvolve;
    BassStyle bassStyle = BassStyle::Anchor;
    ToplineMode toplineMode = ToplineMode::Off;
    EnergyArc energyArc = EnergyArc::Flat;
    float motion = 0.5f;      // activity 0..1 (clamped by the renderer)
    float feel = 0.45f;       // human feel 0..1 (clamped by the renderer)
    int octaveShift = 0;      // octaves, clamped to -2..+2
    KeyRoot key = KeyRoot::C;
    ScaleType scale = ScaleType::Auto;
    MoodType mood = MoodType::NostalgicLoFi;
    int lengthBars = 4;       // clamped to 1..16
    double bpm = 92.0;
    std::uint32_t patternSeed = 1337;
};

/** One rendered note. */
struct PerformedNote
{
    int pitch = 60;           // 24..108 as rendered
    int velocity = 100;       // 24..125 as rendered
    double startBeat = 0.0;   // beats from the phrase start
    double lengthBeats = 0.0;
    StemType stem = StemType::Chords;
    int slotIndex = 0;        // index of the chord slot that produced it
};

inline bool operator== (const PerformedNote& a, const PerformedNote& b) noexcept
{
    return a.pitch == b.pitch && a.velocity == b.velocity && a.startBeat == b.startBeat
        && a.lengthBeats == b.lengthBeats && a.stem == b.stem && a.slotIndex == b.slotIndex;
}

inline bool operator!= (const PerformedNote& a, const PerformedNote& b) noexcept { return ! (a == b); }

} // namespace Korvu
