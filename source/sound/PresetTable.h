#pragma once

#include "sound/InstrumentPreset.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace Korvu
{

/** Everything about a preset that is fixed when a note starts: the
    envelopes, how the filter's base cut-off follows velocity and pitch, and
    the rates of the two LFOs. The per-sample sound of each preset lives in
    PresetRecipes.h. */
struct PresetSettings
{
    const char* displayName;
    juce::ADSR::Parameters amplitude;
    juce::ADSR::Parameters modulation;
    float cutoffOffsetHz;
    float cutoffPerVelocityHz;
    float cutoffKeyTracking;  // times 2.2 f
    float resonanceQ;
    double lfoARateHz;
    double lfoBRateHz;
};

namespace PresetTable
{
    /** The settings of preset 0..7, or nullptr for any other number. */
    const PresetSettings* find (int preset) noexcept;

    /** The display name; anything outside 1..7 reads as the first preset. */
    const char* getDisplayName (InstrumentPreset preset) noexcept;

    /** The filter's base cut-off in Hz for a clamped velocity and a note frequency. */
    float computeBaseCutoff (const PresetSettings& settings, float velocity, double frequencyHz) noexcept;
} // namespace PresetTable

} // namespace Korvu
