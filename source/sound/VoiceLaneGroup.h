#pragma once

#include "sound/BoutiqueVoice.h"

#include <array>

namespace Korvu
{

/**
    Up to eight sounding voices whose notes play the same preset recipe,
    rendered together in the lanes of the vector types (four lanes for up
    to four voices, else eight): each voice's state and envelopes are moved
    into a lane, the block is rendered, and the lanes are moved back, so the
    voices carry on one at a time or in another group exactly as they would
    have.

    No allocation: the lanes live on the stack for one render call.
*/
class VoiceLaneGroup
{
public:
    static constexpr int kLanes = 8;

    /** Adds a voice to the next free lane; the group must not be full. */
    void add (BoutiqueVoice& voice) noexcept;

    bool isEmpty() const noexcept { return count == 0; }
    bool isFull() const noexcept { return count == kLanes; }

    /** Renders the voices into [startSample, startSample + numSamples) of the
        buffer's first one or two channels, ends the notes that ended, and
        empties the group. */
    void renderAndEmpty (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

private:
    template <typename LaneTypes>
    void render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    std::array<BoutiqueVoice*, kLanes> voices {};
    int count = 0;
};

} // namespace Korvu
