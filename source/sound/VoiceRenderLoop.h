#pragma once

#include "sound/OscillatorShapes.h"
#include "sound/VoiceEnvelope.h"
#include "sound/VoiceMath.h"
#include "sound/VoiceState.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace Korvu
{

/** The channels a voice adds into: right is null for a mono buffer, which
    gets the mean of both sides. */
struct VoiceOutput
{
    float* left = nullptr;
    float* right = nullptr;
};

namespace VoiceRenderLoop
{
    inline void addToOutput (const VoiceOutput& out, int i, float left, float right) noexcept
    {
        if (out.right == nullptr)
        {
            out.left[i] += (left + right) / 2.0f;
        }
        else
        {
            out.left[i] += left;
            out.right[i] += right;
        }
    }

    /** Adds four or eight voices in lanes into the output, in lane order:
        the order in which the same voices, rendered one at a time, would add
        up, so the sums are the same bit for bit. Four samples are gathered
        and turned (a 4 x 4 transpose per four lanes) so that each lane's
        four samples add into four output samples at once. A lane that is
        not sounding adds -0, which leaves every sum as it is. */
    template <typename F>
    class LaneMixdown
    {
    public:
        explicit LaneMixdown (const VoiceOutput& output) noexcept : out (output) {}

        template <typename Mask>
        KORVU_ALWAYS_INLINE void add (int i, F left, F right, Mask sounding) noexcept
        {
            if (count == 0)
                first = i;

            const F silent (-0.0f);
            if (out.right == nullptr)
            {
                pendingLeft[count] = Lanes::select (sounding, (left + right) / 2.0f, silent);
            }
            else
            {
                pendingLeft[count] = Lanes::select (sounding, left, silent);
                pendingRight[count] = Lanes::select (sounding, right, silent);
            }

            if (++count == 4)
                flush();
        }

        /** Adds what is gathered; call after the last sample. */
        void flush() noexcept
        {
            addPending (out.left, pendingLeft);
            if (out.right != nullptr)
                addPending (out.right, pendingRight);
            count = 0;
        }

    private:
        static constexpr int kLanes = (int) (sizeof (F) / sizeof (float));

        /** Four samples of four lanes (a row per sample) into four output samples, lane after lane. */
        static void addRows (Lanes::Float4& sum, Lanes::Float4 r0, Lanes::Float4 r1, Lanes::Float4 r2, Lanes::Float4 r3) noexcept
        {
            Lanes::transpose (r0, r1, r2, r3);
            // Now r0 holds lane 0's four samples, r1 lane 1's, and so on.
            sum += r0;
            sum += r1;
            sum += r2;
            sum += r3;
        }

        void addPending (float* channel, F (&pending)[4]) const noexcept
        {
            if (count == 4)
            {
                auto sum = Lanes::Float4::loadFrom (channel + first);
                if constexpr (kLanes == 4)
                {
                    addRows (sum, pending[0], pending[1], pending[2], pending[3]);
                }
                else
                {
                    addRows (sum, pending[0].lo, pending[1].lo, pending[2].lo, pending[3].lo);
                    addRows (sum, pending[0].hi, pending[1].hi, pending[2].hi, pending[3].hi);
                }
                sum.storeTo (channel + first);
                return;
            }

            for (int n = 0; n < count; ++n)
            {
                float sum = channel[first + n];
                for (int lane = 0; lane < kLanes; ++lane)
                    sum += Lanes::laneOf (pending[n], lane);
                channel[first + n] = sum;
            }
        }

        VoiceOutput out;
        F pendingLeft[4], pendingRight[4];
        int first = 0, count = 0;
    };

    /** One voice adds straight into the output. */
    class OneLaneMixdown
    {
    public:
        explicit OneLaneMixdown (const VoiceOutput& output) noexcept : out (output) {}
        void add (int i, float left, float right, bool) noexcept { addToOutput (out, i, left, right); }
        void flush() noexcept {}

    private:
        VoiceOutput out;
    };

    /**
        An LFO's sine at control rate: exact at the end of every stretch of
        up to kMaxSamples (and at the end of every rendered range, so the
        voice's state after a block is the exact one), on a straight line
        from the last value in between. The LFOs run at a few hertz (5.3 at
        most), where at 44.1 kHz the line strays from the sine by under
        5e-6 of its depth. The phase moves on by every sample's increment,
        so the LFO keeps its exact rate.
    */
    template <typename F>
    struct LfoSegment
    {
        static constexpr int kMaxSamples = 8;

        F target = 0.0f, step = 0.0f;

        template <typename U>
        KORVU_ALWAYS_INLINE void start (U& phase, U increment, F current, int samples) noexcept
        {
            for (int n = 0; n < samples; ++n)
                OscillatorShapes::advance (phase, increment);
            target = VoiceMath::sinCycles (phase);
            step = (target - current) * (1.0f / (float) samples);
        }

        /** The value for the next sample, from the value for this one. */
        KORVU_ALWAYS_INLINE F next (F current, bool lastOfSegment) const noexcept
        {
            return lastOfSegment ? target : current + step;
        }
    };

    /** Whether a recipe has work to do once a block rather than every
        sample (a startBlock (State&)). */
    template <typename Recipe, typename State, typename = void>
    struct StartsBlocks : std::false_type {};
    template <typename Recipe, typename State>
    struct StartsBlocks<Recipe, State, std::void_t<decltype (Recipe::startBlock (std::declval<State&>()))>> : std::true_type {};

    template <typename LaneTypes>
    using Mixdown = std::conditional_t<LaneTypes::kSize == 1, OneLaneMixdown, LaneMixdown<typename LaneTypes::Float>>;

    /**
        Renders samples [start, end) of one voice, or of four or eight
        voices in lanes, with one preset recipe, adding into out. Returns
        the lanes still sounding: a lane's note ends on the sample its
        amplitude envelope becomes idle, which adds nothing and freezes the
        lane (its envelopes and noise generator stay as they were). Stops as
        soon as no lane sounds.
    */
    template <typename Recipe, typename LaneTypes>
    typename LaneTypes::Mask render (BasicVoiceState<LaneTypes>& s, EnvelopeLanes<typename LaneTypes::Float>& amplitude,
                                     EnvelopeLanes<typename LaneTypes::Float>& modulation, const VoiceOutput& out,
                                     int start, int end) noexcept
    {
        using F = typename LaneTypes::Float;
        auto sounding = amplitude.isActive();
        s.drawingNoise = sounding;
        Mixdown<LaneTypes> mixdown (out);
        LfoSegment<F> lfoA, lfoB;
        int segmentEnd = start;

        if constexpr (StartsBlocks<Recipe, BasicVoiceState<LaneTypes>>::value)
            Recipe::startBlock (s);

        for (int i = start; i < end; ++i)
        {
            const bool amplitudeStageEnded = amplitude.advance();
            modulation.advance();

            if (amplitudeStageEnded)
            {
                const auto stillSounding = amplitude.isActive();
                modulation.freeze (! stillSounding);
                sounding = stillSounding;
                s.drawingNoise = sounding;

                if (! Lanes::anyLane (sounding))
                    break;
            }

            const F a = amplitude.value;
            const F m = modulation.value;

            // Per sample on purpose: the transients are shorter at higher sample rates.
            s.d1 = s.d1 * 0.9965f;
            s.d2 = s.d2 * 0.99975f;

            // An LFO nobody listens to stands still: each note starts its LFOs afresh.
            if constexpr (Recipe::kUsesLfoA || Recipe::kUsesLfoB)
            {
                if (i == segmentEnd)
                {
                    const int samples = std::min (LfoSegment<F>::kMaxSamples, end - i);
                    segmentEnd = i + samples;
                    if constexpr (Recipe::kUsesLfoA)
                        lfoA.start (s.lfoA, s.lfoAIncrement, s.lfoAValue, samples);
                    if constexpr (Recipe::kUsesLfoB)
                        lfoB.start (s.lfoB, s.lfoBIncrement, s.lfoBValue, samples);
                }
            }
            const bool segmentEnds = i + 1 == segmentEnd;
            F sA = 0.0f, sB = 0.0f;
            if constexpr (Recipe::kUsesLfoA)
                sA = s.lfoAValue = lfoA.next (s.lfoAValue, segmentEnds);
            if constexpr (Recipe::kUsesLfoB)
                sB = s.lfoBValue = lfoB.next (s.lfoBValue, segmentEnds);

            const auto frame = Recipe::render (s, m, sA, sB);
            const F gain = a * s.velocity;
            mixdown.add (i, frame.left * gain, frame.right * gain, sounding);
        }

        mixdown.flush();
        return sounding;
    }
} // namespace VoiceRenderLoop

} // namespace Korvu
