/*
 * Keeps the fixed numbers of each preset in one constant table and looks them up by preset number.
 * find does the range check and getDisplayName relies on it, while computeBaseCutoff works from an
 * entry the caller already holds. The functions change no shared state.
 */
#include "sound/PresetTable.h"

#include <array>

namespace Korvu
{
namespace
{
    using Adsr = juce::ADSR::Parameters;

    // LFO A is the vibrato or tremolo; B drives pulse width or a second wobble.
    constexpr double kDefaultLfoA = 0.42;
    constexpr double kDefaultLfoB = 1.15;

    // The row position is the preset number, because find indexes straight into the array, so
    // reordering rows changes what a stored number means. Fields are positional, in the order
    // PresetSettings declares them; each Adsr is attack, decay and release in seconds, with the
    // sustain level third. A missing row would still compile and leave a null displayName.
    const std::array<PresetSettings, kNumInstrumentPresets> kPresets { {
        { "Felt Piano", Adsr (0.007f, 2.8f, 0.24f, 0.78f), Adsr (0.002f, 0.5f, 0.04f, 0.28f),
          540.0f, 980.0f, 0.35f, 0.62f, kDefaultLfoA, kDefaultLfoB },
        { "Analog Juno Pad", Adsr (0.28f, 1.4f, 0.84f, 1.25f), Adsr (0.55f, 1.8f, 0.55f, 1.2f),
          620.0f, 1150.0f, 0.45f, 0.78f, kDefaultLfoA, kDefaultLfoB },
        { "Kalimba Pluck", Adsr (0.003f, 0.78f, 0.04f, 0.48f), Adsr (0.001f, 0.12f, 0.0f, 0.1f),
          680.0f, 2100.0f, 0.4f, 0.92f, kDefaultLfoA, kDefaultLfoB },
        { "Glass Celeste", Adsr (0.005f, 1.95f, 0.08f, 0.95f), Adsr (0.001f, 0.52f, 0.0f, 0.45f),
          1200.0f, 2400.0f, 0.5f, 0.70f, kDefaultLfoA, kDefaultLfoB },
        { "Tape Rhodes Mk1", Adsr (0.004f, 1.75f, 0.24f, 0.58f), Adsr (0.001f, 0.42f, 0.06f, 0.28f),
          1100.0f, 1900.0f, 0.3f, 0.66f, 3.8, kDefaultLfoB },
        { "Bowed Strings", Adsr (0.36f, 0.9f, 0.88f, 1.1f), Adsr (0.5f, 1.1f, 0.72f, 0.95f),
          780.0f, 1250.0f, 0.45f, 0.82f, 4.8, kDefaultLfoB },
        { "Lo-Fi Cassette", Adsr (0.015f, 1.35f, 0.42f, 0.68f), Adsr (0.01f, 0.48f, 0.15f, 0.35f),
          560.0f, 820.0f, 0.25f, 0.74f, 0.65, 5.3 },
        { "Nylon Harp", Adsr (0.003f, 1.65f, 0.03f, 0.78f), Adsr (0.001f, 0.3f, 0.0f, 0.22f),
          750.0f, 2400.0f, 0.45f, 0.80f, kDefaultLfoA, kDefaultLfoB },
    } };
} // namespace

const PresetSettings* PresetTable::find (int preset) noexcept
{
    if (preset < 0 || preset >= kNumInstrumentPresets)
        return nullptr;

    // Points into the static table, so callers may keep the pointer and must not free it.
    return &kPresets[(size_t) preset];
}

const char* PresetTable::getDisplayName (InstrumentPreset preset) noexcept
{
    // Saved state from elsewhere may hold anything; show the first entry for it.
    const auto* settings = find ((int) preset);
    return settings != nullptr ? settings->displayName : kPresets[0].displayName;
}

float PresetTable::computeBaseCutoff (const PresetSettings& settings, float velocity, double frequencyHz) noexcept
{
    // Single precision throughout, the key term formed from 2.2 f first.
    const float keyTerm = settings.cutoffKeyTracking * (2.2f * (float) frequencyHz);
    // Felt Piano at velocity 0.5 and 440 Hz: 540 + 980 * 0.5 + 0.35 * 968 = 1368.8 Hz.
    return settings.cutoffOffsetHz + settings.cutoffPerVelocityHz * velocity + keyTerm;
}

} // namespace Korvu
