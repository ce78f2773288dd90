#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

namespace Korvu
{

/** Why a device plays nothing of what the plug-in makes, or an empty string
    when it plays: there is no device (none chosen, none found, or it failed
    to open), it is not running, or every output channel is switched off. */
juce::String findAudioOutputProblem (juce::AudioIODevice* device);

/** The standalone app's answer for its current device, asked by the window
    on its timer; empty outside the standalone app, where the host plays the
    plug-in. Message thread. */
extern std::function<juce::String()> gStandaloneAudioOutputProblem;

} // namespace Korvu
