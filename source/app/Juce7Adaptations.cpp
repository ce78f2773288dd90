#include "app/Juce7Adaptations.h"

#include "app/JackMidiOutput.h"

namespace Korvu
{
//==============================================================================
juce::AudioProcessor::BusesProperties MidiTapProcessor::busesOf (const juce::AudioProcessor& plugin)
{
    BusesProperties buses;
    for (const auto isInput : { true, false })
        for (int i = 0; i < plugin.getBusCount (isInput); ++i)
            if (const auto* bus = plugin.getBus (isInput, i))
                buses.addBus (isInput, bus->getName(), bus->getCurrentLayout(), bus->isEnabled());
    return buses;
}

MidiTapProcessor::MidiTapProcessor (juce::AudioProcessor& pluginToPlay, MidiBlockSink& sinkToFeed)
    : AudioProcessor (busesOf (pluginToPlay)),
      plugin (pluginToPlay),
      sink (sinkToFeed)
{
}

void MidiTapProcessor::installIn (juce::AudioProcessorPlayer& player)
{
    // Two steps: swapping in one would prepare the tap (and so the plug-in)
    // and then release the plug-in as the player's previous processor.
    player.setProcessor (nullptr);
    player.setProcessor (this);
}

bool MidiTapProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return plugin.checkBusesLayoutSupported (layouts);
}

void MidiTapProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    plugin.setPlayConfigDetails (getTotalNumInputChannels(), getTotalNumOutputChannels(), sampleRate, samplesPerBlock);
    plugin.setProcessingPrecision (singlePrecision);
    plugin.prepareToPlay (sampleRate, samplesPerBlock);
}

void MidiTapProcessor::releaseResources()
{
    plugin.releaseResources();
}

void MidiTapProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The plug-in may suspend itself (as hosts see it do) under its own lock.
    const juce::ScopedLock lock (plugin.getCallbackLock());

    if (plugin.isSuspended())
    {
        buffer.clear();
        midi.clear();
        return;
    }

    plugin.setPlayHead (getPlayHead());
    plugin.processBlock (buffer, midi);
    sink.midiBlockProduced (midi, buffer.getNumSamples());
}

} // namespace Korvu
