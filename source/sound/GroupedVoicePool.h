#pragma once

#include "sound/BoutiqueVoice.h"
#include "sound/PreviewVoicePool.h"

#include <array>

namespace Korvu
{

/** How the preview voices are rendered: four or eight at a time in vector
    lanes, or one at a time (the reference the lanes are held to). */
enum class VoiceRendering
{
    vectorLanes,
    oneVoiceAtATime
};

/**
    The preview synthesiser's voice pool: renders its voices up to eight at
    a time, grouped by the preset recipe each note captured, in voice order
    within a recipe.

    Voices must be added through addBoutiqueVoice (the pool owns them);
    nothing in renderVoices allocates.
*/
class GroupedVoicePool : public PreviewVoicePool
{
public:
    void addBoutiqueVoice (BoutiqueVoice* voice);

    void setVoiceRendering (VoiceRendering newRendering) noexcept { rendering = newRendering; }

protected:
    using PreviewVoicePool::renderVoices;
    void renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;

private:
    std::array<BoutiqueVoice*, kMaxVoices> boutiqueVoices {};
    int numBoutiqueVoices = 0;
    VoiceRendering rendering = VoiceRendering::vectorLanes;
};

} // namespace Korvu
