/*
 * Writes a state tree as single-line XML between a two-integer header and a closing zero byte,
 * then fills in the length field.
 */
#include "document/StateEncoder.h"

namespace Korvu::StateEncoder
{

juce::MemoryBlock encode (const juce::ValueTree& state)
{
    juce::MemoryBlock block;
    const auto xml = state.createXml();
    if (xml == nullptr)
        return block;
    {
        // The stream needs its own scope: its destructor trims the block to the bytes written, and
        // the length is taken from getSize().
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) kXmlMagic);
        out.writeInt (0);
        xml->writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }
    // The length is known only once the text is written.
    static_cast<juce::uint32*> (block.getData())[1] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) block.getSize() - 9);
    return block;
}

} // namespace Korvu::StateEncoder
