/*
 * Takes a plug-in's own state bytes out of a state a JUCE host saved, or puts other bytes in their
 * place. Both directions branch on the format: VST3 goes through an XML element, LV2 through a
 * text search in a Turtle document, and in both the payload is MemoryBlock's own Base64 text.
 * Wrapping edits a template rather than building a state from nothing, so whatever surrounds the
 * payload is kept. A state without the expected element or literal gives nullopt.
 */
#include "HostStateWrapping.h"

#include <cstring>

namespace KorvuHostTest
{
namespace
{
    constexpr const char* kJucePrivateData = "JUCEPrivateData";

    /** The processor's state without the JUCE VST3 wrapper's private data after it. */
    juce::MemoryBlock withoutJucePrivateData (const juce::MemoryBlock& component)
    {
        const auto markerSize = std::strlen (kJucePrivateData);
        const auto size = component.getSize();
        // The length test comes first because memcmp reads from size - markerSize, which must not
        // fall before the block's start. The least trailer is 15 + 16 = 31 bytes.
        if (size < markerSize + 2 * sizeof (juce::int64)
            || std::memcmp (static_cast<const char*> (component.getData()) + size - markerSize, kJucePrivateData, markerSize) != 0)
            return component;

        juce::uint64 privateSize = 0;
        // The size sits right before the marker at an offset that need not be aligned, hence the
        // memcpy.
        std::memcpy (&privateSize, static_cast<const char*> (component.getData()) + size - markerSize - sizeof (juce::uint64),
                     sizeof (privateSize));
        privateSize = juce::ByteOrder::swapIfBigEndian (privateSize);
        // The two int64s are the leading zero and the size itself. With 200 bytes and a
        // privateSize of 40 the trailer is 15 + 16 + 40 = 71, so the first 129 bytes are returned.
        const auto trailer = markerSize + 2 * sizeof (juce::int64) + privateSize;
        if (trailer > size)
            return component;
        return juce::MemoryBlock (component.getData(), size - trailer);
    }

    juce::String lv2StateKey()
    {
        return juce::String ("<") + KORVU_LV2_URI + ":StateString>";
    }

    /** Where the StateString literal's text starts and ends in the Turtle document. */
    std::optional<juce::Range<int>> findLv2StateLiteral (const juce::String& turtle)
    {
        const int key = turtle.indexOf (lv2StateKey());
        if (key < 0)
            return std::nullopt;

        int start = turtle.indexOfChar (key, '"');
        if (start < 0)
            return std::nullopt;
        // The long form must be tested for: read as a short literal, """abc""" would end at its
        // second quote and come out empty.
        const bool longForm = turtle.substring (start, start + 3) == "\"\"\"";
        start += longForm ? 3 : 1;
        const int end = turtle.indexOf (start, longForm ? "\"\"\"" : "\"");
        if (end < 0)
            return std::nullopt;
        // Character positions with the end exclusive, as substring and replaceSection take them:
        // "abc" with its opening quote at 50 gives 51 to 54.
        return juce::Range<int> (start, end);
    }

    juce::String asText (const juce::MemoryBlock& block)
    {
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize());
    }
} // namespace

std::optional<juce::MemoryBlock> extractPluginState (Format format, const juce::MemoryBlock& hostState)
{
    if (format == Format::vst3)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        if (xml == nullptr || ! xml->hasTagName ("VST3PluginState"))
            return std::nullopt;
        const auto* component = xml->getChildByName ("IComponent");
        juce::MemoryBlock decoded;
        if (component == nullptr || ! decoded.fromBase64Encoding (component->getAllSubText()))
            return std::nullopt;
        return withoutJucePrivateData (decoded);
    }

    const auto turtle = asText (hostState);
    const auto literal = findLv2StateLiteral (turtle);
    juce::MemoryBlock decoded;
    if (! literal || ! decoded.fromBase64Encoding (turtle.substring (literal->getStart(), literal->getEnd())))
        return std::nullopt;
    return decoded;
}

std::optional<juce::MemoryBlock> wrapPluginState (Format format, const juce::MemoryBlock& hostTemplate,
                                                  const juce::MemoryBlock& pluginState)
{
    if (format == Format::vst3)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (hostTemplate.getData(), (int) hostTemplate.getSize());
        if (xml == nullptr || ! xml->hasTagName ("VST3PluginState"))
            return std::nullopt;
        auto* component = xml->getChildByName ("IComponent");
        if (component == nullptr)
            return std::nullopt;
        // Text is a child element too; left in place, the old text would be joined with the new by
        // getAllSubText when the state is read back.
        component->deleteAllChildElements();
        component->addTextElement (pluginState.toBase64Encoding());

        juce::MemoryBlock wrapped;
        juce::AudioProcessor::copyXmlToBinary (*xml, wrapped);
        return wrapped;
    }

    const auto turtle = asText (hostTemplate);
    const auto literal = findLv2StateLiteral (turtle);
    if (! literal)
        return std::nullopt;
    const auto replaced = turtle.replaceSection (literal->getStart(), literal->getLength(), pluginState.toBase64Encoding());
    // The byte count leaves out the terminating null, so none ends up in the state.
    return juce::MemoryBlock (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
}

} // namespace KorvuHostTest
