#pragma once

#include "sound/SimdLanes.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace Korvu
{

/** The running part of a linear ADSR, on one voice (float) or four lanes:
    what changes sample by sample. The stage is a small whole number kept in
    the float type so that it selects like the values. */
template <typename F>
struct EnvelopeLanes
{
    static constexpr float kIdle = 0.0f, kAttack = 1.0f, kDecay = 2.0f, kSustain = 3.0f, kRelease = 4.0f;

    F value = 0.0f;
    F stage = kIdle;
    F attackRate = 0.0f, decayRate = 0.0f, sustain = 1.0f, releaseRate = 0.0f;

    auto isActive() const noexcept { return stage != kIdle; }

    /** The next envelope value. Lanes outside `running` keep their value
        and stage (what they return is meaningless). */
    template <typename Mask>
    F next (Mask running) noexcept
    {
        const auto inAttack = stage == kAttack;
        const auto inDecay = stage == kDecay;
        const auto inSustain = stage == kSustain;
        const auto inRelease = stage == kRelease;

        const F attacked = value + attackRate;
        const F decayed = value - decayRate;
        const F released = value - releaseRate;
        const auto attackEnds = inAttack && attacked >= 1.0f;
        const auto decayEnds = inDecay && decayed <= sustain;
        const auto releaseEnds = inRelease && released <= 0.0f;

        const F nextValue = Lanes::select (
            inAttack, Lanes::select (attackEnds, F (1.0f), attacked),
            Lanes::select (inDecay, Lanes::select (decayEnds, sustain, decayed),
                           Lanes::select (inSustain, sustain,
                                          Lanes::select (inRelease, Lanes::select (releaseEnds, F (0.0f), released),
                                                         F (0.0f)))));
        const F afterAttack = Lanes::select (decayRate > 0.0f, F (kDecay), F (kSustain));
        const F nextStage = Lanes::select (attackEnds, afterAttack,
                                           Lanes::select (decayEnds, F (kSustain),
                                                          Lanes::select (releaseEnds, F (kIdle), stage)));

        value = Lanes::select (running, nextValue, value);
        stage = Lanes::select (running, nextStage, stage);
        return nextValue;
    }

    /** Visits each lane field of a and b in pairs, to move one voice's
        values into a lane of a four-lane envelope and back. */
    template <typename A, typename B, typename Visit>
    static void forEachField (A& a, B& b, Visit&& visit)
    {
        visit (a.value, b.value);
        visit (a.stage, b.stage);
        visit (a.attackRate, b.attackRate);
        visit (a.decayRate, b.decayRate);
        visit (a.sustain, b.sustain);
        visit (a.releaseRate, b.releaseRate);
    }
};

/**
    One voice's ADSR with the arithmetic and stage changes of juce::ADSR
    (7.0.5), sample for sample, but with its running values open so that
    four voices' envelopes can run in vector lanes (EnvelopeLanes). The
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

    float getNextSample() noexcept { return running.next (true); }

    /** The values that move per sample; the voice renderers advance them. */
    EnvelopeLanes<float> running;

private:
    void recalculateRates() noexcept;
    void goToNextStage() noexcept;

    Parameters parameters;
    double sampleRate = 44100.0;
};

} // namespace Korvu
