/*
 * Applies note events and parameter changes to one voice's envelope. They set the stage, value or
 * rates in `running`, then call shapeStage, since advance() works only from the step and bounds
 * derived there and would otherwise follow the previous line.
 */
#include "sound/VoiceEnvelope.h"

namespace Korvu
{

// Each step below mirrors juce::ADSR 7.0.5 line for line, so the voices keep
// the envelopes (and the note ends) they had with it; VoiceEnvelopeTests
// holds the two side by side.

void VoiceEnvelope::noteOn() noexcept
{
    using Stage = EnvelopeLanes<float>;

    if (running.attackRate > 0.0f)
    {
        // The value is kept, so a retriggered voice climbs from its present level.
        running.stage = Stage::kAttack;
    }
    else if (running.decayRate > 0.0f)
    {
        running.value = 1.0f;
        running.stage = Stage::kDecay;
    }
    else
    {
        running.value = parameters.sustain;
        running.stage = Stage::kSustain;
    }

    running.shapeStage (0);
}

void VoiceEnvelope::noteOff() noexcept
{
    if (! isActive())
        return;

    if (parameters.release > 0.0f)
    {
        // Falling from the present value makes the release last its full time from any level: 0.5
        // over 0.1 s at 44100 Hz gives 0.5 / 4410, about 0.000113 a sample.
        running.releaseRate = (float) (running.value / (parameters.release * sampleRate));
        running.stage = EnvelopeLanes<float>::kRelease;
        running.shapeStage (0);
    }
    else
    {
        reset();
    }
}

void VoiceEnvelope::reset() noexcept
{
    running.value = 0.0f;
    running.stage = EnvelopeLanes<float>::kIdle;
    running.shapeStage (0);
}

void VoiceEnvelope::recalculateRates() noexcept
{
    const auto rate = [this] (float distance, float seconds) {
        return seconds > 0.0f ? (float) (distance / (seconds * sampleRate)) : -1.0f;
    };

    running.attackRate = rate (1.0f, parameters.attack);
    running.decayRate = rate (1.0f - parameters.sustain, parameters.decay);
    running.releaseRate = rate (parameters.sustain, parameters.release);

    using Stage = EnvelopeLanes<float>;
    // With a rate of zero or -1 (no length), a running stage would stall or move away from its
    // bound.
    if ((running.stage == Stage::kAttack && running.attackRate <= 0.0f)
        || (running.stage == Stage::kDecay && (running.decayRate <= 0.0f || running.value <= parameters.sustain))
        || (running.stage == Stage::kRelease && running.releaseRate <= 0.0f))
        goToNextStage();

    running.shapeStage (0);
}

void VoiceEnvelope::goToNextStage() noexcept
{
    using Stage = EnvelopeLanes<float>;

    // The value is left alone here; on entering sustain, the next advance() snaps it to the level.
    if (running.stage == Stage::kAttack)
        running.stage = running.decayRate > 0.0f ? Stage::kDecay : Stage::kSustain;
    else if (running.stage == Stage::kDecay)
        running.stage = Stage::kSustain;
    else if (running.stage == Stage::kRelease)
        reset();

    running.shapeStage (0);
}

} // namespace Korvu
