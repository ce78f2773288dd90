/*
 * Builds voiced slots and seeded random timelines, and predicts what the renderer will draw. The
 * peek functions advance a copy of the generator, so a test can read coming draws and still render
 * from the original state. Counting the steps between two states then shows how many outputs a
 * call used.
 */
#include "PerformanceTestSupport.h"

#include <algorithm>
#include <cmath>

namespace Korvu::PerformanceTesting
{

ChordEvent makeSlot (int index, double start, double length, int bass, std::vector<int> upper, bool passing)
{
    ChordEvent slot;
    slot.index = index;
    slot.startBeat = start;
    slot.lengthBeats = length;
    slot.passing = passing;
    slot.notes.push_back ({ bass, 92, 0.0, true });
    for (int pitch : upper)
        slot.notes.push_back ({ pitch, 80, 0.0, false });
    return slot;
}

Timeline makeRandomTimeline (std::uint32_t seed, int lengthBars)
{
    // The lengths are multiples of a quarter beat, so adding them up is exact in binary. Listing
    // 2.0 and 4.0 twice doubles their chance.
    static const double kLengths[] { 0.25, 0.5, 1.0, 1.5, 2.0, 2.0, 3.0, 4.0, 4.0, 6.0, 8.0 };
    constexpr std::uint32_t kNumLengths = sizeof (kLengths) / sizeof (kLengths[0]);

    RandomGenerator rng (seed);
    const double phraseLength = 4.0 * lengthBars;

    Timeline timeline;
    for (double t = 0.0; t < phraseLength - 1.0e-9;)
    {
        const double length = std::min (kLengths[rng() % kNumLengths], phraseLength - t);
        const int bass = 28 + static_cast<int> (rng() % 28);
        std::vector<int> upper;
        int pitch = bass + 3 + static_cast<int> (rng() % 10);
        // The count is drawn once, giving 0 to 4 upper voices. Steps of at least one semitone keep
        // them strictly ascending.
        for (auto count = rng() % 5; count > 0; --count)
        {
            upper.push_back (pitch);
            pitch += 1 + static_cast<int> (rng() % 7);
        }

        timeline.push_back (makeSlot (static_cast<int> (timeline.size()), t, length, bass, upper, rng() % 6 == 0));
        t += length;
    }
    return timeline;
}

std::vector<float> peekUniforms (const RandomGenerator& rng, int count)
{
    auto copy = rng;
    std::vector<float> draws;
    for (int i = 0; i < count; ++i)
        draws.push_back (RandomDraws::uniformFloat (copy));
    return draws;
}

std::vector<std::uint32_t> peekRaw (const RandomGenerator& rng, int count)
{
    auto copy = rng;
    std::vector<std::uint32_t> draws;
    for (int i = 0; i < count; ++i)
        draws.push_back (copy());
    return draws;
}

int drawsBetween (RandomGenerator before, const RandomGenerator& after, int limit)
{
    // Equal states return 0 before any step is taken. A state that lies behind the first one is
    // not found and gives -1.
    for (int count = 0; count <= limit; ++count)
    {
        if (before == after)
            return count;
        before();
    }
    return -1;
}

PerformanceDetail::RenderContext makeContext (const PerformanceParams& params, std::uint32_t generatorSeed)
{
    PerformanceDetail::RenderContext ctx (params);
    // Replaces the salted seeding done by the RenderContext constructor.
    ctx.rng.seed (generatorSeed);
    return ctx;
}

std::vector<PerformedNote> notesOfStem (const std::vector<PerformedNote>& notes, StemType stem)
{
    std::vector<PerformedNote> result;
    std::copy_if (notes.begin(), notes.end(), std::back_inserter (result),
                  [stem] (const PerformedNote& n) { return n.stem == stem; });
    return result;
}

int expectedVelocity (float base, float x, float feel)
{
    const float j = 7.5f * feel + 1.0f;
    // With base 71.04, feel 0.5 and x = 0.75, j is 4.75 and the value is 73.415, so the velocity
    // is 73. Staying in float matters, as other rounding could move an exact half.
    const float value = base + (x * 2.0f * j - j);
    // Rounded in double, where value + 0.5 is exact, so this does not lean on std::round.
    const double v = static_cast<double> (value);
    const double rounded = v >= 0.0 ? std::floor (v + 0.5) : std::ceil (v - 0.5);
    return std::clamp (static_cast<int> (rounded), 28, 122);
}

double msAfter (const PerformedNote& note, double reference, double bpm)
{
    // At 120 bpm a beat lasts 500 ms, so a note half a beat late gives 250.
    return (note.startBeat - reference) * 60000.0 / bpm;
}

} // namespace Korvu::PerformanceTesting
