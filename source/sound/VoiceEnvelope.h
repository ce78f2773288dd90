#pragma once

#include "sound/SimdLanes.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace Korvu
{

/** The running part of a linear ADSR, on one voice (float) or vector lanes:
    what changes sample by sample. The stage is a small whole number kept in
    the float type so that it selects like the values.

    Each stage is a straight line: `step` is added every sample until the
    value reaches `floor` or `ceiling`, where the stage ends (juce::ADSR's
    checks, written as bounds). So a sample costs an add and two compares;
    the rare stage changes are worked out lane by lane. */
template <typename F>
struct EnvelopeLanes
{
    static constexpr float kIdle = 0.0f, kAttack = 1.0f, kDecay = 2.0f, kSustain = 3.0f, kRelease = 4.0f;
    static constexpr float kNoBound = 3.0e38f;

    F value = 0.0f;
    F stage = kIdle;
    F step = 0.0f, floor = -kNoBound, ceiling = kNoBound;
    F attackRate = 0.0f, decayRate = 0.0f, sustain = 1.0f, releaseRate = 0.0f;

    auto isActive() const noexcept { return stage != kIdle; }

    /** Moves every lane on by one sample (read the result from value).
        True when a stage ended in some lane. */
    KORVU_ALWAYS_INLINE bool advance() noexcept
    {
        value = value + step;  // x + (-r) is x - r exactly, as juce::ADSR subtracts
        const auto ended = value >= ceiling || value <= floor;

        if (! Lanes::anyLane (ended))
            return false;

        for (int lane = 0; lane < kLanes; ++lane)
            if (Lanes::laneIsSet (ended, lane))
                endStage (lane);
        return true;
    }

    /** Stops lanes where they are (their stage kept) until shapeStage. */
    template <typename Mask>
    void freeze (Mask lanes) noexcept
    {
        step = Lanes::select (lanes, F (0.0f), step);
        floor = Lanes::select (lanes, F (-kNoBound), floor);
        ceiling = Lanes::select (lanes, F (kNoBound), ceiling);
    }

    /** Sets a lane's step and bounds from its stage, value and rates. */
    void shapeStage (int lane) noexcept
    {
        const float stageNow = Lanes::laneOf (stage, lane);
        const float sustainLevel = Lanes::laneOf (sustain, lane);
        float newStep = 0.0f, newFloor = -kNoBound, newCeiling = kNoBound;

        if (stageNow == kAttack)
        {
            newStep = Lanes::laneOf (attackRate, lane);
            newCeiling = 1.0f;
        }
        else if (stageNow == kDecay)
        {
            newStep = -Lanes::laneOf (decayRate, lane);
            newFloor = sustainLevel;
        }
        else if (stageNow == kRelease)
        {
            newStep = -Lanes::laneOf (releaseRate, lane);
            newFloor = 0.0f;
        }
        else if (stageNow == kSustain && Lanes::laneOf (value, lane) != sustainLevel)
        {
            // Sustain holds the level: a value off it ends the "stage" at once and is set to it.
            newFloor = sustainLevel;
            newCeiling = sustainLevel;
        }

        Lanes::setLaneOf (step, lane, newStep);
        Lanes::setLaneOf (floor, lane, newFloor);
        Lanes::setLaneOf (ceiling, lane, newCeiling);
    }

    /** Visits each lane field of a and b in pairs, to move one voice's
        values into a lane of a four-lane envelope and back. */
    template <typename A, typename B, typename Visit>
    static void forEachField (A& a, B& b, Visit&& visit)
    {
        visit (a.value, b.value);
        visit (a.stage, b.stage);
        visit (a.step, b.step);
        visit (a.floor, b.floor);
        visit (a.ceiling, b.ceiling);
        visit (a.attackRate, b.attackRate);
        visit (a.decayRate, b.decayRate);
        visit (a.sustain, b.sustain);
        visit (a.releaseRate, b.releaseRate);
    }

private:
    static constexpr int kLanes = sizeof (F) / sizeof (float);

    /** juce::ADSR's goToNextState, with the value its getNextSample leaves. */
    void endStage (int lane) noexcept
    {
        const float stageNow = Lanes::laneOf (stage, lane);
        float newValue = 0.0f, newStage = kIdle;

        if (stageNow == kAttack)
        {
            newValue = 1.0f;
            newStage = Lanes::laneOf (decayRate, lane) > 0.0f ? kDecay : kSustain;
        }
        else if (stageNow == kDecay || stageNow == kSustain)
        {
            newValue = Lanes::laneOf (sustain, lane);
            newStage = kSustain;
        }

        Lanes::setLaneOf (value, lane, newValue);
        Lanes::setLaneOf (stage, lane, newStage);
        shapeStage (lane);
    }
};

/**
    One voice's ADSR with the arithmetic and stage changes of juce::ADSR
    (7.0.5), sample for sample, but with its running values open so that
    many voices' envelopes can run in vector lanes (EnvelopeLanes). The
    note-level calls stay scalar; they run once per note.
*/
class VoiceEnvelope
{
public:
    using Parameters = juce::ADSR::Parameters;

    VoiceEnvelope() noexcept { recalculateRates(); }

    /** Takes effect with the next setParameters or noteOff, as in juce::ADSR. */
    void setSampleRate (double newRate) noexcept { sampleRate = newRate; }

    void setParameters (const Parameters& newParameters) noexcept
    {
        parameters = newParameters;
        running.sustain = parameters.sustain;
        recalculateRates();
    }

    const Parameters& getParameters() const noexcept { return parameters; }

    bool isActive() const noexcept { return running.isActive(); }

    void noteOn() noexcept;
    void noteOff() noexcept;
    void reset() noexcept;

    float getNextSample() noexcept
    {
        running.advance();
        return running.value;
    }

    /** The values that move per sample; the voice renderers advance them. */
    EnvelopeLanes<float> running;

private:
    void recalculateRates() noexcept;
    void goToNextStage() noexcept;

    Parameters parameters;
    double sampleRate = 44100.0;
};

} // namespace Korvu
