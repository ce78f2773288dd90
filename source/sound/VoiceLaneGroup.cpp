/*
 * Collects pointers to voices and renders them side by side in vector lanes, adding the result to
 * a buffer. Voices are added first; the render call then loads their states into lanes, runs the
 * shared loop once and stores the states back. A voice's lane is its position in the order of
 * adding, on the way in and on the way out. The group does not own the voices, so they must live
 * until it is emptied.
 */
#include "sound/VoiceLaneGroup.h"

#include "sound/PresetRecipes.h"
#include "sound/VoiceRenderLoop.h"

namespace Korvu
{

void VoiceLaneGroup::add (BoutiqueVoice& voice) noexcept
{
    // The assertion checks debug builds only, so callers test isFull() first.
    jassert (! isFull());
    voices[(size_t) count++] = &voice;
}

void VoiceLaneGroup::renderAndEmpty (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    if (! isEmpty() && buffer.getNumChannels() >= 1)
    {
        // Eight lanes are two groups of four: for four voices or fewer, the second would run idle.
        if (count <= 4)
            render<Lanes::FourLanes> (buffer, startSample, numSamples);
        else
            render<Lanes::EightLanes> (buffer, startSample, numSamples);
    }

    // Reset even when nothing was rendered: voices added for a buffer without channels are dropped
    // with their states untouched.
    count = 0;
}

template <typename LaneTypes>
void VoiceLaneGroup::render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    // Unused lanes keep the defaults: idle envelopes, so they never sound or draw noise.
    BasicVoiceState<LaneTypes> state;
    EnvelopeLanes<typename LaneTypes::Float> amplitude, modulation;

    for (int lane = 0; lane < count; ++lane)
    {
        auto& voice = *voices[(size_t) lane];
        const auto intoLane = [lane] (auto& lanes, const auto& one) { Lanes::setLaneOf (lanes, lane, one); };
        VoiceState::forEachField (state, voice.state, intoLane);
        EnvelopeLanes<float>::forEachField (amplitude, voice.amplitudeEnvelope.running, intoLane);
        EnvelopeLanes<float>::forEachField (modulation, voice.modulationEnvelope.running, intoLane);
        // forEachField leaves the noise generators out, so each seed is carried in and out
        // separately.
        state.noise.setSeed (lane, voice.state.noise.seed);
    }

    const VoiceOutput out { buffer.getWritePointer (0), buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr };
    typename LaneTypes::Mask sounding {};

    // The first voice's preset picks the recipe for all lanes.
    PresetRecipes::withRecipe (voices[0]->getCapturedPreset(), [&] (auto recipe) {
        sounding = VoiceRenderLoop::render<decltype (recipe)> (state, amplitude, modulation, out, startSample,
                                                               startSample + numSamples);
    });

    for (int lane = 0; lane < count; ++lane)
    {
        auto& voice = *voices[(size_t) lane];
        const auto fromLane = [lane] (const auto& lanes, auto& one) { one = Lanes::laneOf (lanes, lane); };
        VoiceState::forEachField (state, voice.state, fromLane);
        EnvelopeLanes<float>::forEachField (amplitude, voice.amplitudeEnvelope.running, fromLane);
        EnvelopeLanes<float>::forEachField (modulation, voice.modulationEnvelope.running, fromLane);
        voice.state.noise.seed = state.noise.getSeed (lane);

        // Told only after the copy back, so the lanes cannot overwrite what the voice changes.
        if (! Lanes::laneIsSet (sounding, lane))
            voice.noteHasEnded();
    }
}

} // namespace Korvu
