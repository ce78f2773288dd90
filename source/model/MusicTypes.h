#pragma once

// The choice enums of a progression: key, scale, mood, phrasing and chord
// quality. They are stored as int so settings and saved states can carry
// them as plain numbers; code that indexes tables with them must cope with
// values outside the named range.

namespace Korvu
{

enum class KeyRoot : int
{
    C = 0,
    CSharp,
    D,
    EFlat,
    E,
    F,
    FSharp,
    G,
    AFlat,
    A,
    BFlat,
    B
};

enum class ScaleType : int
{
    Auto = 0,
    Major,
    Minor,
    Dorian,
    Phrygian,
    Lydian
};

enum class MoodType : int
{
    NostalgicLoFi = 0,
    DarkCinematic,
    UpliftingIndie,
    NeoSoulLush,
    DreamySynthwave,
    MelancholicAmbient,
    JazzLateNight,
    DeepHouseClub,
    GospelSoulful,
    EpicOrchestral,
    TenseCyberpunk,
    BossaWarmAcoustic
};

enum class PhrasingMode : int
{
    Simple = 0,
    Syncopated,
    Cinematic,
    Groove
};

enum class ChordQuality : int
{
    Major = 0,
    Minor,
    Diminished,
    Augmented,
    Sus2,
    Sus4,
    Power,
    Major7,
    Minor7,
    Dominant7,
    HalfDiminished,
    Diminished7,
    MajorAddNine,
    MinorAddNine,
    Major9,
    Minor9,
    Dominant9,
    Minor11,
    Dominant7Sus4,
    LydianMajor7Sharp11
};

constexpr int kNumKeys = 12;
constexpr int kNumScaleTypes = 6;
constexpr int kNumMoods = 12;
constexpr int kNumPhrasingModes = 4;
constexpr int kNumChordQualities = 20;

/** Labels of the key and scale selectors, indexed by value. */
const char* getKeyRootLabel (KeyRoot key);
const char* getScaleTypeLabel (ScaleType scale);
const char* getPhrasingModeLabel (PhrasingMode mode);

/** Reduces a pitch class (or any interval) to 0..11, also for negative values. */
constexpr int wrapPitchClass (int value) noexcept
{
    const int r = value % 12;
    return r < 0 ? r + 12 : r;
}

/** Reduces a scale degree to 0..6, also for negative values. */
constexpr int wrapDegree (int value) noexcept
{
    const int r = value % 7;
    return r < 0 ? r + 7 : r;
}

} // namespace Korvu
