/*
 * Names trigger notes and ranges for display.
 */
#include "playback/SlotTriggerKeys.h"

namespace Korvu::SlotTriggerRange
{

std::string noteName (int note)
{
    // Note 39 gives 39 / 12 - 2 = 1 and remainder 3, so D#1.
    static const char* const names[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const int octave = note / 12 - 2;  // middle C, note 60, is C3
    return std::string (names[((note % 12) + 12) % 12]) + std::to_string (octave);
}

const char* choiceLabel (int choice)
{
    // Must stay in step with firstNote: choice 2 starts at 36 (C1) and its sixteenth note is 51
    // (D#2).
    static const char* const labels[kNumChoices] { "Off", "C0 to D#1", "C1 to D#2", "C2 to D#3", "C3 to D#4", "C4 to D#5" };
    return labels[choice >= 0 && choice < kNumChoices ? choice : 0];
}

} // namespace Korvu::SlotTriggerRange
