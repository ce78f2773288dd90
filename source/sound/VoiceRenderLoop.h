#pragma once

#include "sound/OscillatorShapes.h"
#include "sound/VoiceEnvelope.h"
#include "sound/VoiceMath.h"
#include "sound/VoiceState.h"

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
    inline void addToOutput (const VoiceOutput& out, int i, float left, float right, bool) noexcept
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

    /** Adds the sounding lanes one after another, in lane order: the order
        in which the same voices, rendered one at a time, would add up. The
        sum runs in a register, stored once. */
    inline void addToOutput (const VoiceOutput& out, int i, Lanes::Float4 left, Lanes::Float4 right,
                             Lanes::Mask4 sounding) noexcept
    {
        const int lanes = Lanes::laneBits (sounding);
        const auto addLanes = [lanes] (float* channel, int index, Lanes::Float4 values) {
            float v[4];
            values.storeTo (v);
            float sum = channel[index];
            if (lanes == 0xf)
            {
                sum = (((sum + v[0]) + v[1]) + v[2]) + v[3];
            }
            else
            {
                for (int k = 0; k < 4; ++k)
                    if ((lanes >> k & 1) != 0)
                        sum += v[k];
            }
            channel[index] = sum;
        };

        if (out.right == nullptr)
        {
            addLanes (out.left, i, (left + right) / 2.0f);
        }
        else
        {
            addLanes (out.left, i, left);
            addLanes (out.right, i, right);
        }
    }

    /**
        Renders samples [start, end) of one voice, or of four voices in
        lanes, with one preset recipe, adding into out. Returns the lanes
        still sounding: a lane's note ends on the sample its amplitude
        envelope becomes idle, which adds nothing and freezes the lane (its
        envelopes and noise generator stay as they were). Stops as soon as
        no lane sounds.
    */
    template <typename Recipe, typename LaneTypes>
    typename LaneTypes::Mask render (BasicVoiceState<LaneTypes>& s, EnvelopeLanes<typename LaneTypes::Float>& amplitude,
                                     EnvelopeLanes<typename LaneTypes::Float>& modulation, const VoiceOutput& out,
                                     int start, int end) noexcept
    {
        using F = typename LaneTypes::Float;
        auto sounding = amplitude.isActive();
        s.drawingNoise = sounding;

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
            s.elapsedSeconds = s.elapsedSeconds + s.secondsPerSample;
            s.d1 = s.d1 * 0.9965f;
            s.d2 = s.d2 * 0.99975f;

            OscillatorShapes::advance (s.lfoA, s.lfoAIncrement);
            OscillatorShapes::advance (s.lfoB, s.lfoBIncrement);
            F sA = 0.0f, sB = 0.0f;
            if constexpr (Recipe::kUsesLfoA)
                sA = VoiceMath::sinCycles (s.lfoA);
            if constexpr (Recipe::kUsesLfoB)
                sB = VoiceMath::sinCycles (s.lfoB);

            const auto frame = Recipe::render (s, m, sA, sB);
            const F gain = a * s.velocity;
            addToOutput (out, i, frame.left * gain, frame.right * gain, sounding);
        }

        return sounding;
    }
} // namespace VoiceRenderLoop

} // namespace Korvu
