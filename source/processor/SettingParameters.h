#pragma once

#include "document/Settings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>

namespace Korvu
{

/**
    The host parameters: one per row of the settings table marked as a host
    parameter, with the row's state ID as a stable parameter ID, its name,
    range, default and text conversion.

    Threads: a host changes a parameter from any thread it likes (automation
    arrives on the audio thread); onChange is then called on that thread and
    must neither allocate nor wait. publish() is for the thread that owns the
    settings (the message thread, or a state restore) and tells the host.
*/
class SettingParameters : private juce::AudioProcessorParameter::Listener
{
public:
    using ChangeCallback = std::function<void (SettingId, double value)>;

    /** Creates the parameters and hands them to the processor, which owns them. */
    SettingParameters (juce::AudioProcessor& processor, ChangeCallback onChange);
    ~SettingParameters() override;

    /** The parameter of a setting, or nullptr when the setting is not one. */
    juce::RangedAudioParameter* find (SettingId id) const noexcept { return parameters[(std::size_t) id]; }

    /** Shows the host a value the settings took (a user edit or a restored state). */
    void publish (SettingId id, double value);

    /** A user gesture on a setting's control, so the host records it as one edit. */
    void beginGesture (SettingId id);
    void endGesture (SettingId id);

    /** The setting's value a parameter's normalised value stands for. */
    static double settingValueOf (const juce::RangedAudioParameter& parameter, float normalised);

    static constexpr int kVersionHint = 1;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    std::array<juce::RangedAudioParameter*, kNumSettings> parameters {};
    std::array<SettingId, kNumSettings> settingOfIndex {};  // by the parameter's index in the processor
    ChangeCallback onChange;
};

} // namespace Korvu
