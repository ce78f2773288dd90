/*
 * Builds a card's texts from a chord event: note names after the octave shift, and beat lengths
 * without needless zeros.
 */
#include "editor/ChordCardText.h"

namespace Korvu::ChordCardText
{
namespace
{
    juce::String noteName (int pitch)
    {
        static const char* const names[] { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
        // Pitch 60 gives names[0] and 60 / 12 - 1, so "C4". The index needs a pitch that is not
        // negative, which shiftIntoRange() ensures.
        return juce::String (names[pitch % 12]) + juce::String (pitch / 12 - 1);
    }

    int shiftIntoRange (int pitch, int octaves)
    {
        // Corrections go by whole octaves, so the note keeps its name: 100 raised by one octave is
        // 112, which comes back to 100.
        pitch += 12 * octaves;
        while (pitch < 24)
            pitch += 12;
        while (pitch > 108)
            pitch -= 12;
        return pitch;
    }

    juce::String trimmedBeats (double beats)
    {
        auto text = juce::String (beats, 2);
        if (text.containsChar ('.'))
        {
            // "10.00" becomes "10." and then "10". Without the check for a point, a plain "10"
            // would lose its zero.
            text = text.trimCharactersAtEnd ("0");
            text = text.trimCharactersAtEnd (".");
        }
        return text;
    }
} // namespace

juce::String shortLength (double beats)
{
    return trimmedBeats (beats) + "b";
}

juce::String noteNames (const ChordEvent& event, int octaveShift)
{
    juce::StringArray names;
    for (const auto& note : event.notes)
        names.add (noteName (shiftIntoRange (note.pitch, octaveShift)));
    return names.joinIntoString (" ");
}

juce::String describe (const ChordEvent& event, bool preferFlats, int octaveShift)
{
    const bool oneBeat = std::abs (event.lengthBeats - 1.0) < 1.0e-9;
    auto text = juce::String (event.spec.getDisplayName (preferFlats));
    if (! event.notes.empty())
        text << "\n" << noteNames (event, octaveShift);
    text << "\n" << trimmedBeats (event.lengthBeats) << (oneBeat ? " beat" : " beats");
    return text;
}

} // namespace Korvu::ChordCardText
