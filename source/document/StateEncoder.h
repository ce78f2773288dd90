#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace Korvu::StateEncoder
{

/** What a state block starts with (the plug-in wrappers' copyXmlToBinary framing). */
constexpr juce::uint32 kXmlMagic = 0x21324356;

/** A state as hosts store it: the framing JUCE's plug-in wrappers write and read
    (a magic number, the text's length, single-line XML and a terminating zero),
    which StateDecoder checks and reads back. */
juce::MemoryBlock encode (const juce::ValueTree& state);

} // namespace Korvu::StateEncoder
