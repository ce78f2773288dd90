#include "harmony/RomanNumeral.h"

#include "harmony/HarmonyEngine.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <vector>

namespace Korvu
{
namespace
{
    constexpr const char* kFlat = "\u266D";
    constexpr const char* kSharp = "\u266F";
    constexpr const char* kDash = "\u2013";

    /** Intervals above the tonic as a major-scale degree (0..6) and its accidental (-1, 0, +1);
        the tritone is a raised fourth for diminished chords, a lowered fifth otherwise. */
    struct DegreeName
    {
        int degree;
        int accidental;
    };

    DegreeName degreeName (int interval, bool diminished)
    {
        static const std::array<DegreeName, 12> names { {
            { 0, 0 }, { 1, -1 }, { 1, 0 }, { 2, -1 }, { 2, 0 }, { 3, 0 },
            { 4, -1 }, { 4, 0 }, { 5, -1 }, { 5, 0 }, { 6, -1 }, { 6, 0 } } };
        if (interval == 6 && diminished)
            return { 3, +1 };
        return names[(size_t) wrapPitchClass (interval)];
    }

    std::string accidentalText (int accidental)
    {
        return accidental < 0 ? kFlat : (accidental > 0 ? kSharp : "");
    }

    enum class Case
    {
        upper,
        lower
    };

    struct QualityText
    {
        Case letterCase;
        const char* suffix;
        bool dominant;    // can act as a dominant: major triad, dominant seventh or ninth, 7sus4
        bool diminished;  // can act as a leading-tone chord
    };

    QualityText qualityText (ChordQuality quality)
    {
        switch (quality)
        {
            case ChordQuality::Major: return { Case::upper, "", true, false };
            case ChordQuality::Minor: return { Case::lower, "", false, false };
            case ChordQuality::Diminished: return { Case::lower, "\u00B0", false, true };
            case ChordQuality::Augmented: return { Case::upper, "+", false, false };
            case ChordQuality::Sus2: return { Case::upper, "sus2", false, false };
            case ChordQuality::Sus4: return { Case::upper, "sus4", false, false };
            case ChordQuality::Power: return { Case::upper, "5", false, false };
            case ChordQuality::Major7: return { Case::upper, "maj7", false, false };
            case ChordQuality::Minor7: return { Case::lower, "7", false, false };
            case ChordQuality::Dominant7: return { Case::upper, "7", true, false };
            case ChordQuality::HalfDiminished: return { Case::lower, "\u00F87", false, true };
            case ChordQuality::Diminished7: return { Case::lower, "\u00B07", false, true };
            case ChordQuality::MajorAddNine: return { Case::upper, "add9", false, false };
            case ChordQuality::MinorAddNine: return { Case::lower, "add9", false, false };
            case ChordQuality::Major9: return { Case::upper, "maj9", false, false };
            case ChordQuality::Minor9: return { Case::lower, "9", false, false };
            case ChordQuality::Dominant9: return { Case::upper, "9", true, false };
            case ChordQuality::Minor11: return { Case::lower, "11", false, false };
            case ChordQuality::Dominant7Sus4: return { Case::upper, "7sus4", true, false };
            case ChordQuality::LydianMajor7Sharp11: return { Case::upper, "maj7\u266F11", false, false };
        }
        return { Case::upper, "", false, false };
    }

    std::string numeral (int degree, Case letterCase)
    {
        static const std::array<const char*, 7> upper { "I", "II", "III", "IV", "V", "VI", "VII" };
        static const std::array<const char*, 7> lower { "i", "ii", "iii", "iv", "v", "vi", "vii" };
        return (letterCase == Case::upper ? upper : lower)[(size_t) std::clamp (degree, 0, 6)];
    }

    /** A degree of the key: the interval of its root and its triad. */
    struct KeyDegree
    {
        int interval;
        Case triadCase;
        bool diminished;
    };

    /** A set of pitch classes as twelve bits, intervals above the tonic. */
    using PitchSet = unsigned;

    PitchSet pitchSetOf (std::initializer_list<int> intervals)
    {
        PitchSet set = 0;
        for (const int i : intervals)
            set |= 1u << wrapPitchClass (i);
        return set;
    }

    struct KeyView
    {
        std::array<KeyDegree, 7> degrees {};
        PitchSet scale = 0;
        std::vector<PitchSet> borrowsFrom;
    };

    KeyView viewOf (KeyRoot key, ScaleType scale, MoodType mood)
    {
        const int tonic = static_cast<int> (key);
        const auto pitchClasses = HarmonyEngine::getScalePitchClasses (key, scale, mood);

        KeyView view;
        for (size_t d = 0; d < 7; ++d)
        {
            const int root = wrapPitchClass (pitchClasses[d] - tonic);
            const int third = wrapPitchClass (pitchClasses[(d + 2) % 7] - pitchClasses[d]);
            const int fifth = wrapPitchClass (pitchClasses[(d + 4) % 7] - pitchClasses[d]);
            view.degrees[d] = { root, third == 4 ? Case::upper : Case::lower, fifth == 6 };
            view.scale |= 1u << root;
        }
        // A major key borrows from its natural and harmonic minor; a minor key
        // from its major and its harmonic and melodic minor; both take the
        // Neapolitan from the Phrygian.
        const auto major = pitchSetOf ({ 0, 2, 4, 5, 7, 9, 11 });
        const auto naturalMinor = pitchSetOf ({ 0, 2, 3, 5, 7, 8, 10 });
        const auto harmonicMinor = pitchSetOf ({ 0, 2, 3, 5, 7, 8, 11 });
        const auto melodicMinor = pitchSetOf ({ 0, 2, 3, 5, 7, 9, 11 });
        const auto phrygian = pitchSetOf ({ 0, 1, 3, 5, 7, 8, 10 });
        const bool majorThird = (view.scale & (1u << 4)) != 0;
        view.borrowsFrom = majorThird ? std::vector<PitchSet> { naturalMinor, harmonicMinor, phrygian }
                                      : std::vector<PitchSet> { major, harmonicMinor, melodicMinor, phrygian };
        return view;
    }

    const KeyDegree* degreeAt (const KeyView& view, int interval)
    {
        for (const auto& d : view.degrees)
            if (d.interval == wrapPitchClass (interval))
                return &d;
        return nullptr;
    }

    /** The roman part of a numeral for a root, with its accidental against the major scale. */
    std::string rootNumeral (int interval, Case letterCase, bool diminished)
    {
        const auto name = degreeName (interval, diminished);
        return accidentalText (name.accidental) + numeral (name.degree, letterCase);
    }

    /** A secondary's target: a degree other than the tonic with a major or minor triad. */
    std::optional<std::string> secondaryTarget (const KeyView& view, int targetInterval)
    {
        const auto* target = degreeAt (view, targetInterval);
        if (target == nullptr || target->interval == 0 || target->diminished)
            return std::nullopt;
        return "/" + rootNumeral (target->interval, target->triadCase, false);
    }

    std::string slashBass (int bassInterval)
    {
        static const std::array<const char*, 7> digits { "1", "2", "3", "4", "5", "6", "7" };
        const auto name = degreeName (bassInterval, true);  // a tritone bass reads as a raised fourth
        return "/" + accidentalText (name.accidental) + digits[(size_t) name.degree];
    }
} // namespace

std::string romanNumeralOf (const ChordSpec& chord, KeyRoot key, ScaleType scale, MoodType mood)
{
    const auto view = viewOf (key, scale, mood);
    const int tonic = static_cast<int> (key);
    const int root = wrapPitchClass (chord.root - tonic);
    const auto quality = qualityText (chord.quality);

    PitchSet tones = 0;
    for (const int interval : chord.getIntervalStructure())
        tones |= 1u << wrapPitchClass (root + interval);
    const auto within = [tones] (PitchSet set) { return (tones & ~set) == 0; };
    const auto plain = rootNumeral (root, quality.letterCase, quality.diminished) + quality.suffix;

    const auto asDominant = [&]() -> std::optional<std::string>
    {
        if (! quality.dominant)
            return std::nullopt;
        if (root == 7)
            return std::string ("V") + quality.suffix;
        if (const auto target = secondaryTarget (view, root - 7))
            return std::string ("V") + quality.suffix + *target;
        return std::nullopt;
    };

    const auto function = [&]() -> std::optional<std::string>
    {
        if (within (view.scale))
            return plain;
        // A seventh or ninth on a dominant's root acts as one; a plain major
        // triad that the parallel key holds reads as borrowed first (♭VII, not V/♭III).
        const bool triad = chord.quality == ChordQuality::Major;
        if (! triad)
            if (auto dominant = asDominant())
                return dominant;
        if (std::any_of (view.borrowsFrom.begin(), view.borrowsFrom.end(), within))
            return plain;
        if (triad)
            if (auto dominant = asDominant())
                return dominant;
        if (quality.diminished)
            if (const auto target = secondaryTarget (view, root + 1))
                return numeral (6, Case::lower) + quality.suffix + *target;
        return std::nullopt;
    };

    auto text = function();
    if (! text)
        return kDash;
    if (wrapPitchClass (chord.bass) != wrapPitchClass (chord.root))
        *text += slashBass (wrapPitchClass (chord.bass - tonic));
    return *text;
}

} // namespace Korvu
