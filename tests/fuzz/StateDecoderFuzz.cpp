// libFuzzer target: any bytes as the state block a host hands setStateInformation,
// through the same decoder and number readers. A crash, a hang, a leak or a sanitizer
// report is a fault; so is a block the decoder accepts whose tree, written back the way
// getStateInformation writes it, the decoder then refuses or reads differently (a state
// that would not survive the next save and reopen).

#include "document/ProgressionState.h"
#include "document/StateDecoder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace
{
/** The block copyXmlToBinary would write for the tree. */
juce::MemoryBlock writeLikeGetStateInformation (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt (0);
    if (auto xml = tree.createXml())
        xml->writeTo (out, juce::XmlElement::TextFormat().singleLine());
    out.writeByte (0);
    out.flush();
    static_cast<juce::uint32*> (block.getData())[1] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) block.getSize() - 9);
    return block;
}

void readEveryNumber (const juce::ValueTree& tree)
{
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        (void) Korvu::ProgressionState::readFinite (tree, name);
        (void) Korvu::ProgressionState::readWhole (tree, name);
    }
    for (const auto& child : tree)
        readEveryNumber (child);  // the decoder bounds the depth
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    const auto state = Korvu::StateDecoder::decode (data, (int) size);
    if (! state.isValid())
        return 0;

    readEveryNumber (state);
    for (int bars = 1; bars <= 16; ++bars)
        (void) Korvu::ProgressionState::fromTree (state, bars);

    const auto again = writeLikeGetStateInformation (state);
    if (again.getSize() - 9 > Korvu::StateDecoder::kMaxTextBytes)
        return 0;  // escaping grew the text past the limit: not a state Korvu writes
    if (const auto* fault = Korvu::StateDecoder::findFault (again.getData(), (int) again.getSize()))
    {
        std::fprintf (stderr, "an accepted state, written back, is refused: %s\n", fault);
        std::abort();
    }
    if (! Korvu::StateDecoder::decode (again.getData(), (int) again.getSize()).isEquivalentTo (state))
    {
        std::fprintf (stderr, "an accepted state, written back, reads differently\n");
        std::abort();
    }
    return 0;
}
