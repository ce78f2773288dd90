/*
 * Turns a chord's root, bass and quality into names and intervals. Everything about a quality
 * comes from one static table, indexed by the enum value after a range check, so symbols, short
 * names and intervals cannot drift apart. Unknown qualities read as a plain major triad, and pitch
 * classes are wrapped before any name lookup.
 */
#include "model/Chord.h"

#include <array>

namespace Korvu
{
namespace
{
    // Both arrays are indexed by pitch class with C at 0, so entry 6 is Gb in one and F# in the
    // other.
    const std::array<const char*, 12> kFlatNames { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
    const std::array<const char*, 12> kSharpNames { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    struct QualityInfo
    {
        const char* symbol;
        const char* triadSymbol;  // the triad family the chord is built on, for short names
        // Semitones above the root. Values past 12 keep ninths and elevenths in the upper octave,
        // so 14 is a ninth and not a second.
        std::vector<int> intervals;
    };

    const std::array<QualityInfo, kNumChordQualities>& qualityTable()
    {
        // Rows must follow the order of the ChordQuality enum, because the value is the index. A
        // row left out at the end would still compile and leave null symbols behind.
        static const std::array<QualityInfo, kNumChordQualities> table { {
            { "", "", { 0, 4, 7 } },                // Major
            { "m", "m", { 0, 3, 7 } },              // Minor
            { "dim", "dim", { 0, 3, 6 } },          // Diminished
            { "aug", "aug", { 0, 4, 8 } },          // Augmented
            { "sus2", "sus", { 0, 2, 7 } },         // Sus2
            { "sus4", "sus", { 0, 5, 7 } },         // Sus4
            { "5", "5", { 0, 7, 12 } },             // Power
            { "maj7", "", { 0, 4, 7, 11 } },        // Major7
            { "m7", "m", { 0, 3, 7, 10 } },         // Minor7
            { "7", "", { 0, 4, 7, 10 } },           // Dominant7
            { "m7b5", "dim", { 0, 3, 6, 10 } },     // HalfDiminished
            { "dim7", "dim", { 0, 3, 6, 9 } },      // Diminished7
            { "add9", "", { 0, 4, 7, 14 } },        // MajorAddNine
            { "m(add9)", "m", { 0, 3, 7, 14 } },    // MinorAddNine
            { "maj9", "", { 0, 4, 7, 11, 14 } },    // Major9
            { "m9", "m", { 0, 3, 7, 10, 14 } },     // Minor9
            { "9", "", { 0, 4, 7, 10, 14 } },       // Dominant9
            { "m11", "m", { 0, 3, 7, 10, 14, 17 } },// Minor11
            { "7sus4", "sus", { 0, 5, 7, 10 } },    // Dominant7Sus4
            { "maj7#11", "", { 0, 4, 7, 11, 18 } }, // LydianMajor7Sharp11
        } };
        return table;
    }

    bool isKnownQuality (ChordQuality quality)
    {
        // An enum can hold a value outside its enumerators, for example after a cast from stored
        // data, and it would index past the table.
        const int q = static_cast<int> (quality);
        return q >= 0 && q < kNumChordQualities;
    }

    const char* pitchClassName (int pitchClass, bool preferFlats)
    {
        const auto pc = static_cast<size_t> (wrapPitchClass (pitchClass));
        return preferFlats ? kFlatNames[pc] : kSharpNames[pc];
    }
} // namespace

const char* getQualitySymbol (ChordQuality quality)
{
    return isKnownQuality (quality) ? qualityTable()[(size_t) quality].symbol : "";
}

std::string ChordSpec::getDisplayName (bool preferFlats) const
{
    std::string name = pitchClassName (root, preferFlats);
    name += getQualitySymbol (quality);

    // Both sides are wrapped, so a bass of 12 over root 0 adds no slash. Root 2 with bass 6 and
    // Dominant7 gives D7/F# with sharps and D7/Gb with flats.
    if (wrapPitchClass (bass) != wrapPitchClass (root))
    {
        name += "/";
        name += pitchClassName (bass, preferFlats);
    }
    return name;
}

std::vector<std::string> ChordSpec::getDisplayNameForms (bool preferFlats) const
{
    // Each step drops what a player can most easily do without: the slash
    // bass, then the colour above the triad, then the triad itself.
    const std::string rootName = pitchClassName (root, preferFlats);
    const std::string triad = rootName + (isKnownQuality (quality) ? qualityTable()[(size_t) quality].triadSymbol : "");

    std::vector<std::string> forms { getDisplayName (preferFlats) };
    // Comparing with the last form is enough, because equal names can only be neighbours here.
    // Cm9/Eb gives Cm9/Eb, Cm9, Cm and C, while a C major triad in root position gives just C.
    for (const auto& shorter : { rootName + getQualitySymbol (quality), triad, rootName })
        if (shorter != forms.back())
            forms.push_back (shorter);
    return forms;
}

std::vector<int> ChordSpec::getIntervalStructure() const
{
    if (! isKnownQuality (quality))
        return { 0, 4, 7 };
    // Returns a copy, so callers can change the list without touching the shared table.
    return qualityTable()[(size_t) quality].intervals;
}

} // namespace Korvu
