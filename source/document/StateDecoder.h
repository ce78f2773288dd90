#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

// A state block comes from a project file, so it may hold anything. JUCE 7.0.5's
// XML parser has faults that such a block can reach: it reads past its buffer on
// bytes that are not UTF-8 and on a character reference cut off by the end of the
// text, loops forever on a processing instruction followed by text inside an
// element, recurses without a bound on deep nesting and on a DTD entity that
// expands into itself, and a "base64:" attribute makes ValueTree allocate any size
// the text asks for. The block is therefore checked against the plain XML Korvu
// writes before the parser sees it, and refused unless it passes.

namespace Korvu::StateDecoder
{

/** Korvu's largest state (512 slots of 16 notes, every number at full precision)
    is about 0.75 MB of text; anything much larger is not Korvu's. */
constexpr std::size_t kMaxTextBytes = 1u << 20;

/** Korvu writes four levels (state, progression, slot, note). */
constexpr int kMaxDepth = 16;

/** Korvu's widest element is the state itself, with 22 settings. */
constexpr int kMaxAttributesPerElement = 64;

/** Why the block is refused, or nullptr when it may be parsed. A block that passes
    holds, inside copyXmlToBinary's framing (magic number, a length that fits the
    block, at most kMaxTextBytes), valid UTF-8 text of this form: an optional
    leading "<?xml ...?>" declaration, then exactly one element tree with ASCII
    names, matching closing tags, distinct attribute names, quoted attribute values
    whose references are the five named entities or numeric references to valid
    characters, no text, and only whitespace and comments between elements; no
    other processing instruction, no DTD, no CDATA, at most kMaxDepth levels and
    kMaxAttributesPerElement attributes per element. */
const char* findFault (const void* data, int sizeInBytes) noexcept;

/** The tree saved in a block that copyXmlToBinary wrote, or an invalid tree when
    findFault refuses the block or it does not parse. */
juce::ValueTree decode (const void* data, int sizeInBytes);

} // namespace Korvu::StateDecoder
