/*
 * Sorts the active voices into one lane group per recipe, since the lanes of a group share the
 * same per-sample code. Groups are local to each renderVoices call, so no voice stays queued
 * between blocks.
 */
#include "sound/GroupedVoicePool.h"

#include "sound/PresetRecipes.h"
#include "sound/VoiceLaneGroup.h"

namespace Korvu
{

void GroupedVoicePool::addBoutiqueVoice (BoutiqueVoice* voice)
{
    jassert (numBoutiqueVoices < kMaxVoices);
    // This list is what lane rendering walks; a voice given straight to addVoice would sound only
    // in oneVoiceAtATime mode.
    boutiqueVoices[(size_t) numBoutiqueVoices++] = voice;
    addVoice (voice);
}

void GroupedVoicePool::renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (rendering == VoiceRendering::oneVoiceAtATime)
    {
        juce::Synthesiser::renderVoices (buffer, startSample, numSamples);
        return;
    }

    // A group renders as soon as it is full; the rest go at the end.
    std::array<VoiceLaneGroup, PresetRecipes::kNumRecipes> groups;

    for (int i = 0; i < numBoutiqueVoices; ++i)
    {
        auto& voice = *boutiqueVoices[(size_t) i];
        if (! voice.isVoiceActive())
            continue;

        auto& group = groups[(size_t) PresetRecipes::recipeIndex (voice.getCapturedPreset())];
        group.add (voice);
        if (group.isFull())
            group.renderAndEmpty (buffer, startSample, numSamples);
    }

    for (auto& group : groups)
        group.renderAndEmpty (buffer, startSample, numSamples);
}

} // namespace Korvu
