#include "sound/PreviewVoicePool.h"

#include <algorithm>

namespace Korvu
{

juce::SynthesiserVoice* PreviewVoicePool::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int,
                                                            int midiNoteNumber) const
{
    juce::SynthesiserVoice* low = nullptr;  // lowest held note: protected
    juce::SynthesiserVoice* top = nullptr;  // highest held note: protected
    size_t count = 0;

    for (auto* voice : voices)
    {
        if (! voice->canPlaySound (soundToPlay) || count >= candidates.size())
            continue;

        candidates[count++] = voice;

        if (! voice->isPlayingButReleased())
        {
            const int note = voice->getCurrentlyPlayingNote();
            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;
            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }

    // Oldest first; start times are unique, so the order is fully determined.
    std::sort (candidates.begin(), candidates.begin() + (std::ptrdiff_t) count,
               [] (const juce::SynthesiserVoice* a, const juce::SynthesiserVoice* b) { return a->wasStartedBefore (*b); });

    if (top == low)
        top = nullptr;  // a single held note: only the lowest is protected

    const auto first = candidates.begin();
    const auto last = candidates.begin() + (std::ptrdiff_t) count;
    const auto findOldest = [first, last] (auto&& wanted) -> juce::SynthesiserVoice*
    {
        const auto it = std::find_if (first, last, wanted);
        return it != last ? *it : nullptr;
    };
    const auto unprotected = [low, top] (const juce::SynthesiserVoice* v) { return v != low && v != top; };

    // The oldest voice already on this note, else the oldest released, else
    // the oldest without a key down, else the oldest unprotected.
    if (auto* voice = findOldest ([midiNoteNumber] (const juce::SynthesiserVoice* v) { return v->getCurrentlyPlayingNote() == midiNoteNumber; }))
        return voice;
    if (auto* voice = findOldest ([&] (const juce::SynthesiserVoice* v) { return unprotected (v) && v->isPlayingButReleased(); }))
        return voice;
    if (auto* voice = findOldest ([&] (const juce::SynthesiserVoice* v) { return unprotected (v) && ! v->isKeyDown(); }))
        return voice;
    if (auto* voice = findOldest (unprotected))
        return voice;

    // Only protected voices are left: the bass note keeps priority.
    return top != nullptr ? top : low;
}

} // namespace Korvu
