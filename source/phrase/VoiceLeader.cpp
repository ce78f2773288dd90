/*
 * Chooses the pitches for each chord in a timeline so that the upper voices move little from chord
 * to chord. voiceSequence walks left to right, reduces a chord to pitch classes, tries the
 * candidate voicings, keeps the cheapest and places a bass note beneath it. The chosen voicing
 * becomes the reference for the next chord, so the order of slots matters. Locked slots with notes
 * are left as they are and pull on their neighbours from both sides. Costs are relative: lower is
 * better, and they may be negative.
 */
#include "phrase/VoiceLeader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace Korvu
{
namespace
{
    constexpr int kLowestStartPitch = 53;
    constexpr int kHighestStartPitch = 67;
    constexpr int kLowestScoredPitch = 52;
    constexpr int kHighestScoredPitch = 83;

    /** The lowest pitch of this class at or above floor. */
    int pitchAtOrAbove (int pitchClass, int floor)
    {
        // For class 0 and floor 53 the wrapped difference is 7, which gives 60.
        return floor + wrapPitchClass (pitchClass - floor);
    }

    /** A candidate voicing on the stack: scoring hundreds of them per chord
        must not touch the heap. */
    struct Candidate
    {
        static constexpr int kMaxNotes = 12;
        std::array<int, kMaxNotes> notes {};
        int size = 0;

        const int* begin() const { return notes.data(); }
        const int* end() const { return notes.data() + size; }
    };

    /** Sorts in place and reports whether all pitches differ. */
    bool sortAndCheckDistinct (Candidate& c)
    {
        // Insertion sort: a voicing has three or four notes.
        for (int i = 1; i < c.size; ++i)
        {
            const int note = c.notes[(size_t) i];
            int j = i - 1;
            for (; j >= 0 && c.notes[(size_t) j] > note; --j)
                c.notes[(size_t) j + 1] = c.notes[(size_t) j];
            c.notes[(size_t) j + 1] = note;
        }
        for (int i = 1; i < c.size; ++i)
            if (c.notes[(size_t) i] == c.notes[(size_t) i - 1])
                return false;
        return true;
    }

    /** Calls visit for every candidate in the order that decides ties: start
        pitch 53..67, then rotation, then close, second up, third up and, for
        four notes, first up and second-and-fourth up. */
    enum class Repeats
    {
        visit,
        skip  // neighbouring start pitches often give the same voicing again; a
              // repeat can never win, because only a strictly lower cost replaces the best
    };

    template <typename Visit>
    void forEachCandidate (const std::vector<int>& pitchClasses, Repeats repeats, Visit&& visit)
    {
        const int n = std::min ((int) pitchClasses.size(), Candidate::kMaxNotes);
        if (n == 0)
            return;

        // Takes the voicing by value, so raising notes by an octave leaves close intact for the
        // next variant.
        const auto visitVariant = [&visit] (Candidate variant, std::initializer_list<int> raisedNotes)
        {
            for (int i : raisedNotes)
                if (i < variant.size)
                    variant.notes[(size_t) i] += 12;
            // Repeated classes can collide once raised: 55, 60, 72 with its second note up gives
            // 72 twice and is skipped.
            if (sortAndCheckDistinct (variant))
                visit (variant);
        };

        std::array<int, Candidate::kMaxNotes> previousFirstNote {};
        previousFirstNote.fill (-1);

        for (int start = kLowestStartPitch; start <= kHighestStartPitch; ++start)
        {
            for (int rotation = 0; rotation < n; ++rotation)
            {
                Candidate close;
                close.size = n;
                for (int i = 0; i < n; ++i)
                {
                    const int floor = i == 0 ? start : close.notes[(size_t) i - 1] + 1;
                    // Each note takes the first matching pitch above the one before. For classes
                    // 0, 4, 7 from start 53, rotation 0 gives 60, 64, 67 and rotation 2 gives 55,
                    // 60, 64.
                    close.notes[(size_t) i] = pitchAtOrAbove (pitchClasses[(size_t) ((i + rotation) % n)], floor);
                }

                // The close voicing depends on the start pitch only through its first note.
                auto& seenFirst = previousFirstNote[(size_t) rotation];
                // The first note never falls as start rises, so comparing with the last one seen
                // is enough. For class 0, starts 53 to 60 all give 60.
                if (repeats == Repeats::skip && seenFirst == close.notes[0])
                    continue;
                seenFirst = close.notes[0];

                visitVariant (close, {});
                if (n >= 2)
                    visitVariant (close, { 1 });
                if (n >= 3)
                    visitVariant (close, { 2 });
                if (n == 4)
                {
                    visitVariant (close, { 0 });
                    visitVariant (close, { 1, 3 });
                }
            }
        }
    }

    /** Distance of every note to the nearest note of the other voicing, and how many stay put. */
    struct Motion
    {
        double totalDistance = 0.0;
        int commonTones = 0;
    };

    // Sums over the notes of from only, so swapping the arguments can change the result; costOf
    // passes the later chord as from both times.
    template <typename From, typename To>
    Motion motionBetween (const From& from, const To& to)
    {
        Motion motion;
        for (int note : from)
        {
            int nearest = 127;
            for (int other : to)
                nearest = std::min (nearest, std::abs (note - other));
            motion.totalDistance += nearest;
            motion.commonTones += nearest == 0 ? 1 : 0;
        }
        return motion;
    }

    /** The cost of a voicing given as an ascending range of pitches. */
    template <typename Notes>
    double costOf (const Notes& notes, int count, int rootPitchClass, const VoiceLeader::Voicing* previous,
                   const VoiceLeader::Voicing* following, float spread)
    {
        if (count == 0)
            return 0.0;

        const double s = std::clamp ((double) spread, 0.0, 1.0);
        const double targetCentre = 63.0 + 3.0 * s;
        const double targetSpan = 9.5 + 11.5 * s;
        // Indexing from this pointer needs contiguous storage, which the vector and the Candidate
        // array both have.
        const int* first = &*std::begin (notes);

        double cost = 0.0;

        for (int i = 0; i + 1 < count; ++i)
        {
            const int lower = first[i];
            const int gap = first[i + 1] - lower;
            if (gap == 1)
                cost += 85.0;  // semitone cluster
            else if (gap == 2 && lower < 58)
                cost += 14.0;  // muddy low second
        }

        // Every pair is checked, not just neighbours, because another voice can lie inside the
        // thirteen semitones.
        for (int i = 0; i < count; ++i)
            for (int j = i + 1; j < count; ++j)
                if (std::abs (first[j] - first[i]) == 13)
                    cost += 40.0;  // minor ninth

        const int lowest = first[0];
        const int span = first[count - 1] - lowest;
        if (wrapPitchClass (lowest) == wrapPitchClass (rootPitchClass))
        {
            // A root on the bottom of a narrow voicing doubles the bass and sounds plain.
            if (span < 10)
                cost += 24.0;
            else if (span <= 11)
                cost += 7.0;
        }

        double sum = 0.0;
        for (int i = 0; i < count; ++i)
            sum += first[i];
        const double mean = sum / (double) count;
        // With spread 0 and root 0, 60, 64, 67 costs 24 for its low root, 0.57 for the centre and
        // 4 for the span, about 28.6. The inversion 55, 60, 64 costs only about 3.6.
        cost += 0.85 * std::abs (mean - targetCentre) + 1.6 * std::abs ((double) span - targetSpan);

        if (previous != nullptr && ! previous->empty())
        {
            const auto motion = motionBetween (notes, *previous);
            // Moving from 60, 64, 67 to 60, 65, 69 adds three semitones and one held note: 6.9 -
            // 3.5 = 3.4.
            cost += 2.3 * motion.totalDistance - 3.5 * motion.commonTones;
        }

        if (following != nullptr && ! following->empty())
        {
            const auto motion = motionBetween (*following, notes);
            // Weighted at three quarters, so the chord before counts for more than the one after.
            cost += 0.75 * (2.3 * motion.totalDistance - 3.5 * motion.commonTones);
        }

        return cost;
    }

    VoiceLeader::Voicing upperVoicesOf (const ChordEvent& event)
    {
        VoiceLeader::Voicing voices;
        // Note 0 is taken as the bass whatever its flag says.
        for (size_t i = 1; i < event.notes.size(); ++i)
            if (! event.notes[i].isBass)
                voices.push_back (event.notes[i].pitch);
        return voices;
    }

    bool hasKeptVoicing (const ChordEvent& event)
    {
        return event.locked && ! event.notes.empty();
    }
} // namespace

std::vector<int> VoiceLeader::extractUpperPitchClasses (const ChordSpec& chord) const
{
    const auto intervals = chord.getIntervalStructure();
    const int root = wrapPitchClass (chord.root);

    std::vector<int> pitchClasses;
    const auto addUnlessPresent = [&] (int interval)
    {
        const int pc = wrapPitchClass (root + interval);
        if (std::find (pitchClasses.begin(), pitchClasses.end(), pc) == pitchClasses.end())
            pitchClasses.push_back (pc);
    };

    // Reads intervals from the second on until four distinct classes are found: 0, 4, 7, 10, 14 on
    // root 0 gives 4, 7, 10, 2.
    if (intervals.size() > 4)
    {
        // Ninths and elevenths leave the root to the bass.
        for (size_t i = 1; i < intervals.size() && pitchClasses.size() < 4; ++i)
            addUnlessPresent (intervals[i]);
    }
    else
    {
        for (int interval : intervals)
            addUnlessPresent (interval);
    }

    // Pads to three classes. A lone root 0 becomes 0, 7, 0, and the repeated class lands in a
    // higher octave because close voicings always ascend.
    while (pitchClasses.size() < 3)
        pitchClasses.push_back (pitchClasses.size() == 1 ? wrapPitchClass (root + 7) : root);

    return pitchClasses;
}

std::vector<VoiceLeader::Voicing> VoiceLeader::buildCandidateVoicings (const std::vector<int>& pitchClasses) const
{
    std::vector<Voicing> candidates;
    forEachCandidate (pitchClasses, Repeats::visit, [&candidates] (const Candidate& c) { candidates.emplace_back (c.begin(), c.end()); });
    return candidates;
}

// The candidate must be in ascending order, since the cost reads its first and last notes as the
// extremes.
double VoiceLeader::scoreVoicing (const Voicing& candidate, int rootPitchClass, const Voicing* previous,
                                  const Voicing* following, float spread) const
{
    return costOf (candidate, (int) candidate.size(), rootPitchClass, previous, following, spread);
}

VoiceLeader::Voicing VoiceLeader::chooseBestUpperVoicing (const std::vector<int>& pitchClasses, int rootPitchClass,
                                                          const Voicing* previous, const Voicing* following, float spread) const
{
    Candidate best;
    Candidate first;
    bool haveFirst = false;
    bool haveBest = false;
    double bestCost = 0.0;

    forEachCandidate (pitchClasses, Repeats::skip, [&] (const Candidate& c)
    {
        // Remembered before the range check, so a chord with no voicing inside 52..83 still gets
        // one.
        if (! haveFirst)
        {
            first = c;
            haveFirst = true;
        }
        if (c.notes[0] < kLowestScoredPitch || c.notes[(size_t) c.size - 1] > kHighestScoredPitch)
            return;

        const double cost = costOf (c, c.size, rootPitchClass, previous, following, spread);
        // Strictly less keeps the earliest candidate on a tie, which makes the visiting order part
        // of the result.
        if (! haveBest || cost < bestCost)
        {
            best = c;
            bestCost = cost;
            haveBest = true;
        }
    });

    if (! haveFirst)
        return {};
    const auto& chosen = haveBest ? best : first;
    return Voicing (chosen.begin(), chosen.end());
}

// Tries the octaves of the bass class and takes the one nearest a target about an octave below the
// upper voices, held within 35..48. For class 7 under a lowest pitch of 55 with spread 0, the
// target is 43 and the limit 48, so 43 wins and 55 is rejected.
int VoiceLeader::computeBassNote (int bassPitchClass, int lowestUpperPitch, float spread) const
{
    const int b = wrapPitchClass (bassPitchClass);
    const int offset = (int) std::lround (3.0 * (double) spread);
    const int target = std::max (std::min (lowestUpperPitch - offset - 12, 48), 35);
    const int limit = lowestUpperPitch - 7;  // at least a fifth below the upper voices

    int best = -1;
    int bestDistance = 127;
    const auto consider = [&] (int candidate)
    {
        if (candidate > limit)
            return;
        const int distance = std::abs (candidate - target);
        if (distance < bestDistance)
        {
            best = candidate;
            bestDistance = distance;
        }
    };

    if (b >= 9)
        consider (b + 24);
    consider (b + 36);
    consider (b + 48);

    if (best >= 0)
        return best;

    // Reached when even the lowest octave lies above the limit. A pitch of 40 or more drops an
    // octave: class 7 under 48 has limit 41, so 43 becomes 31. Below 40 it stays, even above the
    // limit.
    const int low = b >= 9 ? b + 24 : b + 36;
    return (low < 40 || low <= limit) ? low : low - 12;
}

void VoiceLeader::voiceSequence (Timeline& timeline, float spread) const
{
    Voicing previous;

    for (size_t i = 0; i < timeline.size(); ++i)
    {
        auto& event = timeline[i];
        if (hasKeptVoicing (event))
        {
            previous = upperVoicesOf (event);
            continue;
        }

        Voicing following;
        // Only kept notes ahead count; those of any other slot are about to be replaced.
        if (i + 1 < timeline.size() && hasKeptVoicing (timeline[i + 1]))
            following = upperVoicesOf (timeline[i + 1]);

        const auto upper = chooseBestUpperVoicing (extractUpperPitchClasses (event.spec), event.spec.root,
                                                   previous.empty() ? nullptr : &previous,
                                                   following.empty() ? nullptr : &following, spread);

        const int lowest = upper.empty() ? 60 : upper.front();
        event.notes.clear();
        // The bass goes in first: upperVoicesOf and the velocity rule both treat note 0 as the
        // bass.
        event.notes.push_back ({ computeBassNote (event.spec.bass, lowest, spread), 92, 0.0, true });
        for (int pitch : upper)
            event.notes.push_back ({ pitch, 80, 0.0, false });

        previous = upper;
    }
}

} // namespace Korvu
