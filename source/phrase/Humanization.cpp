/*
 * Gives each voiced chord a played feel: a velocity built from the note's role plus random jitter,
 * and a small onset delay that grows up the chord. One generator runs through the whole timeline,
 * so adding or removing a note shifts the draws for what follows. Earlier velocities and offsets
 * are overwritten.
 */
#include "phrase/PhraseEngine.h"

#include <algorithm>

namespace Korvu
{
namespace
{
    constexpr std::uint32_t kHumanizationSeedSalt = 0x85EBCA6Bu;

    int baseVelocity (const ChordEvent& event, size_t noteIndex)
    {
        const auto& note = event.notes[noteIndex];
        int base = (noteIndex == 0 || note.isBass) ? 92 : (noteIndex == event.notes.size() - 1 ? 88 : 73);
        if (event.anticipated)
            base += 4;  // a pushed chord is accented
        if (event.passing)
            base -= 5;  // a passing chord stays in the background
        return base;
    }
} // namespace

void PhraseEngine::applyHumanization (Timeline& timeline, const GenerationParams& params) const
{
    RandomGenerator rng (RandomDraws::seedOrRandomDevice (params.seed) ^ kHumanizationSeedSalt);

    // Tempos outside 40..240 (and a missing tempo) strum as at the nearest limit.
    const double bpm = params.bpm > 240.0 ? 240.0 : (params.bpm >= 40.0 ? params.bpm : 40.0);
    const double beatsPerMs = bpm / 60000.0;

    for (auto& event : timeline)
    {
        if (event.notes.empty())
            continue;

        const double strumStepMs = 4.5 + 2.3 * RandomDraws::uniformDouble (rng);

        for (size_t i = 0; i < event.notes.size(); ++i)
        {
            auto& note = event.notes[i];
            const int jitter = RandomDraws::uniformIntInclusive (rng, -4, 4);
            note.velocity = std::clamp (baseVelocity (event, i) + jitter, 45, 118);

            const bool strummed = i != 0 && ! note.isBass;
            // The bass stays on the beat; for the rest the index sets the delay. With a 4.5 ms
            // step at 120 bpm, note 1 is raised to 5 ms, which is 0.01 beats.
            note.offsetBeats = strummed ? std::clamp ((double) i * strumStepMs, 5.0, 20.0) * beatsPerMs : 0.0;
        }
    }
}

} // namespace Korvu
