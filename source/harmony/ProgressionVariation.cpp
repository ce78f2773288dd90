/*
 * Changes single chords of an existing timeline and lists alternatives for one. A re-roll replaces
 * one slot in place and tries again until the chord differs from the old one. A mutation picks a
 * few random unlocked slots and moves each by a third, falling back to a re-roll where that fails.
 * The suggestion list touches no timeline and returns the seven scale chords followed by six
 * borrowed ones.
 */
#include "harmony/HarmonyEngine.h"

#include "harmony/HarmonyRules.h"

namespace Korvu
{
namespace
{
    using namespace HarmonyRules;

    bool isValidSlot (const Timeline& events, int slot)
    {
        return slot >= 0 && (size_t) slot < events.size();
    }

    /** v, or the first degree after m (cyclically) that is neither m nor diminished. */
    int awayFromCurrentDegree (int v, int current, const ScalePitchClasses& scale, MoodType mood)
    {
        // A current degree of -1 never equals v, so after a chromatic chord just the diminished
        // test can reject v.
        if (v != current && (! isDiminishedDegree (scale, v) || isExtendedDissonanceMood (mood)))
            return v;

        // Six steps visit each of the other degrees once. In a major scale, with v and current
        // both 5, step 1 gives the diminished degree 6 and step 2 wraps to 0, which is returned.
        for (int step = 1; step <= 6; ++step)
        {
            const int candidate = wrapDegree (wrapDegree (current) + step);
            if (candidate != current && ! isDiminishedDegree (scale, candidate))
                return candidate;
        }
        return v;
    }
} // namespace

void HarmonyEngine::rerollSingleSlot (Timeline& events, int slot, const GenerationParams& params) const
{
    if (! isValidSlot (events, slot))
        return;

    // Never the params' seed: re-rolling the same slot twice must give different chords.
    RandomGenerator rng (RandomDraws::readRandomDevice());

    const auto scale = getScalePitchClasses (params.key, params.scale, params.mood);
    const auto resolved = resolveScale (params.scale, params.mood);

    // The lock flag is not checked here, so callers must decide whether the slot may change. The
    // event's notes are left alone too; mutateSequence clears them after its call.
    auto& event = events[(size_t) slot];
    const ChordSpec original = event.spec;
    const int currentDegree = original.degree;
    // Chromatic chords have degree -1, which is raised to 0, and the first slot also counts as
    // following the tonic.
    const int prev = slot > 0 ? std::max (events[(size_t) slot - 1].spec.degree, 0) : 0;
    // With a single event the next slot would be the slot itself, so it is re-rolled as an
    // ordinary chord.
    const bool approachesNext = event.passing && events.size() >= 2;

    // The spec is written on each try, so if ten tries all match the original, the last one stays.
    // The bound keeps the loop from running forever when few chords are possible.
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        ChordSpec chord;
        if (approachesNext)
        {
            chord = createPassingChord (events[((size_t) slot + 1) % events.size()].spec, params, rng);
        }
        else
        {
            int v = chooseNextDegree (prev, params.mood, std::max (params.spice, 0.25f), rng);
            v = awayFromCurrentDegree (v, currentDegree, scale, params.mood);
            chord = buildChordForDegree (v, scale, resolved, params.mood, params.spice, false, false, rng);
        }

        event.spec = chord;
        if (! isSameChord (chord, original))
            break;
    }
}

void HarmonyEngine::mutateSequence (Timeline& events, const GenerationParams& params) const
{
    std::vector<size_t> unlocked;
    for (size_t i = 0; i < events.size(); ++i)
        if (! events[i].locked)
            unlocked.push_back (i);

    if (unlocked.empty())
        return;

    // The seed fixes which slots change and how they move by thirds. Re-rolled chords draw from
    // their own generator, so they differ between runs with the same seed but leave this sequence
    // undisturbed.
    RandomGenerator rng (RandomDraws::seedOrRandomDevice (params.seed));

    const size_t n = unlocked.size();
    // A Fisher-Yates shuffle: each position swaps with itself or a later one, so the first entries
    // are distinct random slots.
    for (size_t i = 0; i + 1 < n; ++i)
    {
        const auto k = RandomDraws::uniformIntBelow (rng, (std::uint32_t) (n - i));
        std::swap (unlocked[i], unlocked[i + k]);
    }

    const auto scale = getScalePitchClasses (params.key, params.scale, params.mood);
    const auto resolved = resolveScale (params.scale, params.mood);
    const float mutationSpice = std::min (params.spice + 0.12f, 1.0f);
    // One to three changes: 3 unlocked slots give 1, 4 give 2, and 8 or more give 3. This never
    // exceeds n, so the loop below stays in range.
    const size_t changes = std::min<size_t> (n / 4, 2) + 1;

    for (size_t c = 0; c < changes; ++c)
    {
        const size_t slot = unlocked[c];
        auto& event = events[slot];
        const ChordSpec original = event.spec;
        const int degree = original.degree;

        // Prefer moving a third up or down: it keeps two of the chord's tones.
        bool needsReroll = (rng() & 1u) != 0 || degree < 0;
        if (! needsReroll)
        {
            // Five steps up equal two steps down in a seven-note scale. From degree 0 the targets
            // are 2 and 5.
            const int target = (rng() & 1u) != 0 ? wrapDegree (wrapDegree (degree) + 2) : wrapDegree (wrapDegree (degree) + 5);
            if (isDiminishedDegree (scale, target))
            {
                needsReroll = true;
            }
            else
            {
                event.spec = buildChordForDegree (target, scale, resolved, params.mood, mutationSpice, false, false, rng);
                // The stored notes belong to the replaced chord and must not outlive it.
                event.notes.clear();
                needsReroll = isSameChord (event.spec, original);
            }
        }

        if (needsReroll)
        {
            rerollSingleSlot (events, (int) slot, params);
            event.notes.clear();
        }
    }
}

std::vector<ChordSpec> HarmonyEngine::getSuggestedReplacements (const GenerationParams& params) const
{
    // A fixed seed, so the menu lists the same chords for the same settings.
    RandomGenerator rng (12345u);

    const auto scale = getScalePitchClasses (params.key, params.scale, params.mood);
    const auto resolved = resolveScale (params.scale, params.mood);
    const int tonic = scale[0];

    std::vector<ChordSpec> suggestions;
    // Seven scale chords plus the six borrowed ones below.
    suggestions.reserve (13);

    for (int degree = 0; degree < 7; ++degree)
    {
        auto chord = buildChordForDegree (degree, scale, resolved, params.mood, std::max (params.spice, 0.25f), false, false, rng);
        // Each suggestion is offered in root position, whatever bass the builder chose.
        chord.bass = chord.root;
        suggestions.push_back (chord);
    }

    const auto borrowed = [tonic] (int interval, ChordQuality quality, int degree)
    {
        // With tonic A (9), interval 10 gives 19, which wraps to 7, the note G.
        const int root = wrapPitchClass (tonic + interval);
        return ChordSpec { root, root, quality, degree, true };
    };

    suggestions.push_back (borrowed (5, ChordQuality::Minor9, 3));      // minor four
    suggestions.push_back (borrowed (8, ChordQuality::Major7, 5));      // flat six
    suggestions.push_back (borrowed (10, ChordQuality::Dominant9, 6));  // flat seven
    suggestions.push_back (borrowed (1, ChordQuality::Major7, 1));      // Neapolitan
    suggestions.push_back (borrowed (4, ChordQuality::Dominant7, 2));   // secondary dominant of the sixth
    suggestions.push_back (borrowed (2, ChordQuality::Dominant9, 1));   // secondary dominant of the fifth
    return suggestions;
}

} // namespace Korvu
