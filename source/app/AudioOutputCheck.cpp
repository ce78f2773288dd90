#include "app/AudioOutputCheck.h"

namespace Korvu
{

std::function<juce::String()> gStandaloneAudioOutputProblem;

juce::String findAudioOutputProblem (juce::AudioIODevice* device)
{
    // The device manager deletes a device that failed to open, so "none" covers both.
    if (device == nullptr)
        return "No audio output device is open.";

    const auto name = device->getName().quoted();
    if (! device->isOpen())
        return "The audio device " + name + " is not open.";
    if (device->getActiveOutputChannels().isZero())
        return "Every output channel of " + name + " is switched off.";
    if (! device->isPlaying())
        return "The audio device " + name + " is not running.";
    return {};
}

} // namespace Korvu
