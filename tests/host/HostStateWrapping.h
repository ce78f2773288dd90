#pragma once

#include "HostedPlugin.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace KorvuHostTest
{

/** How JUCE 7.0.5's hosts wrap a plug-in's own state in what a hosted
    instance's getStateInformation returns (and setStateInformation expects):

    - VST3 (VST3PluginInstance): a copyXmlToBinary block of a "VST3PluginState"
      element whose "IComponent" child holds, as MemoryBlock::toBase64Encoding
      text, what the plug-in's IComponent::getState wrote. A JUCE VST3 writes
      the processor's state followed by JUCE's private data:
      int64 0, a ValueTree, int64 its size, then "JUCEPrivateData".
    - LV2 (LV2AudioPluginInstance): a Turtle document from lilv_state_to_string
      in which the JUCE LV2 wrapper keeps the processor's state as the string
      property <LV2 URI + ":StateString">, also as toBase64Encoding text.

    Everything that knows these layouts lives here. */

/** Korvu's own state inside a hosted instance's state, if it is there. */
std::optional<juce::MemoryBlock> extractPluginState (Format format, const juce::MemoryBlock& hostState);

/** A host state for the given format carrying pluginState, made from a state
    that instance gave (hostTemplate) with the plug-in's part replaced. */
std::optional<juce::MemoryBlock> wrapPluginState (Format format, const juce::MemoryBlock& hostTemplate,
                                                  const juce::MemoryBlock& pluginState);

} // namespace KorvuHostTest
