/*
 * Checks a block of saved state completely before JUCE's XML parser gets to see it. The block is a
 * four-byte magic number, a four-byte little-endian length and then the text from byte 8.
 * findFault tests that header, then the UTF-8, then the markup, and returns nullptr when all is
 * well or a fixed message naming the first fault. decode runs findFault first and relies on it for
 * its own reads of the length and text.
 */
#include "document/StateDecoder.h"
#include "document/StateEncoder.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace Korvu::StateDecoder
{
namespace
{
    // Built byte by byte, so neither the alignment of the block nor the byte order of the machine
    // matters. The bytes 2c 01 00 00 give 44 + 256 = 300. The caller must have made sure that four
    // bytes are there.
    std::uint32_t readLittleEndian32 (const unsigned char* bytes) noexcept
    {
        return (std::uint32_t) bytes[0] | ((std::uint32_t) bytes[1] << 8) | ((std::uint32_t) bytes[2] << 16)
               | ((std::uint32_t) bytes[3] << 24);
    }

    /** Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, and no zero
        byte (the parser takes it for the end of the text). */
    bool isValidUtf8 (std::string_view text) noexcept
    {
        const auto* p = reinterpret_cast<const unsigned char*> (text.data());
        const auto* const end = p + text.size();

        // The bound is tested before the byte is read, so a sequence cut off by the end of the
        // text fails here instead of reading past it.
        const auto continuation = [&end] (const unsigned char* at, unsigned char low, unsigned char high)
        { return at < end && *at >= low && *at <= high; };

        while (p < end)
        {
            const unsigned char c = *p;
            if (c == 0)
                return false;
            if (c < 0x80)
            {
                ++p;
                continue;
            }

            int extra = 0;
            unsigned char low = 0x80, high = 0xbf;  // the range of the first continuation byte
            // Lead bytes c0 and c1 could only start overlong forms, and 80 to bf are continuation
            // bytes without a lead, so both fall through to the refusal. Some leads also narrow
            // the first continuation byte: after e0 it starts at a0 to exclude overlong forms, and
            // after ed it stops at 9f, because ed a0 80 would be the surrogate U+D800.
            if (c >= 0xc2 && c <= 0xdf)
                extra = 1;
            else if (c >= 0xe0 && c <= 0xef)
            {
                extra = 2;
                if (c == 0xe0)
                    low = 0xa0;
                else if (c == 0xed)
                    high = 0x9f;
            }
            else if (c >= 0xf0 && c <= 0xf4)
            {
                extra = 3;
                // Below 90 the sequence would encode something under U+10000, which has a shorter
                // form. After f4 the last valid sequence is f4 8f bf bf, U+10FFFF.
                if (c == 0xf0)
                    low = 0x90;
                else if (c == 0xf4)
                    high = 0x8f;
            }
            else
                return false;

            if (! continuation (p + 1, low, high))
                return false;
            for (int i = 2; i <= extra; ++i)
                if (! continuation (p + i, 0x80, 0xbf))
                    return false;
            p += 1 + extra;
        }
        return true;
    }

    /** Walks the text once, without recursion, accepting only the plain XML Korvu writes. */
    class MarkupCheck
    {
    public:
        explicit MarkupCheck (std::string_view textToCheck) noexcept : text (textToCheck) {}

        // The readers called from here share one convention: they start with pos on their
        // construct, leave it just behind on success and return nullptr, or return a message that
        // ends the whole check. Between tags only whitespace and comments pass, even inside an
        // element, since the state lives in attributes.
        const char* run() noexcept
        {
            skipWhitespace();
            if (startsWith ("<?xml"))
            {
                const auto close = text.find ("?>", pos + 5);
                if (close == std::string_view::npos)
                    return "unterminated XML declaration";
                pos = close + 2;
            }

            bool rootSeen = false;
            for (;;)
            {
                skipWhitespace();
                if (pos >= text.size())
                    break;
                if (text[pos] != '<')
                    return "text outside the tags";

                // Tested before "<!", which would match a comment too. The search for the end
                // starts behind the opening four characters, so "<!-->" does not close itself with
                // its own dashes.
                if (startsWith ("<!--"))
                {
                    const auto close = text.find ("-->", pos + 4);
                    if (close == std::string_view::npos)
                        return "unterminated comment";
                    pos = close + 3;
                }
                else if (startsWith ("<?"))
                    return "processing instruction after the declaration";
                else if (startsWith ("<!"))
                    return "DTD, CDATA or other declaration";
                else if (startsWith ("</"))
                {
                    if (const auto* fault = readCloseTag())
                        return fault;
                }
                else
                {
                    // Depth is back at 0 once the root has closed, and a self-closing root never
                    // raises it, so rootSeen is what tells a second root from the first.
                    if (rootSeen && depth == 0)
                        return "more than one root element";
                    rootSeen = true;
                    if (const auto* fault = readOpenTag())
                        return fault;
                }
            }

            if (! rootSeen)
                return "no element";
            if (depth != 0)
                return "unclosed element";
            return nullptr;
        }

    private:
        static bool isWhitespace (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
        static bool isNameStart (char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
        static bool isNameChar (char c) noexcept { return isNameStart (c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; }
        static bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

        static int hexValue (char c) noexcept
        {
            if (isDigit (c))
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            if (c >= 'A' && c <= 'F')
                return c - 'A' + 10;
            return -1;
        }

        // Needs pos to be no greater than text.size(), because substr throws beyond that and this
        // function is noexcept. At the very end the piece is empty and matches no prefix.
        bool startsWith (std::string_view prefix) const noexcept { return text.substr (pos, prefix.size()) == prefix; }

        void skipWhitespace() noexcept
        {
            while (pos < text.size() && isWhitespace (text[pos]))
                ++pos;
        }

        /** An ASCII name; empty when there is none at pos. */
        std::string_view readName() noexcept
        {
            const auto start = pos;
            if (pos < text.size() && isNameStart (text[pos]))
                while (pos < text.size() && isNameChar (text[pos]))
                    ++pos;
            return text.substr (start, pos - start);
        }

        /** Names with a prefix are refused, so no "base64:" attribute reaches ValueTree's decoder. */
        bool atPrefixColon() const noexcept { return pos < text.size() && text[pos] == ':'; }

        const char* readOpenTag() noexcept
        {
            ++pos;  // '<'
            const auto name = readName();
            if (name.empty())
                return "element without a name";
            if (atPrefixColon())
                return "name with a prefix";

            for (int attributes = 0;; ++attributes)
            {
                // Remembers where the last attribute or the name ended. If skipping whitespace
                // moves nothing and the tag does not end here, two parts touch, as in a="1"b="2",
                // and the tag is refused.
                const auto before = pos;
                skipWhitespace();
                if (pos >= text.size())
                    return "unterminated tag";
                // A self-closing element is not pushed, so it needs no closing tag and may stand
                // even when kMaxDepth elements are open.
                if (startsWith ("/>"))
                {
                    pos += 2;
                    return nullptr;
                }
                if (text[pos] == '>')
                {
                    ++pos;
                    // Checked before the write, which keeps depth a valid index into open. The
                    // pushed name is what readCloseTag compares with later.
                    if (depth == kMaxDepth)
                        return "elements nested too deep";
                    open[(size_t) depth++] = name;
                    return nullptr;
                }
                if (pos == before)
                    return "attribute not separated by whitespace";
                // Keeps the index passed to readAttribute inside attributeNames.
                if (attributes == kMaxAttributesPerElement)
                    return "too many attributes";
                if (const auto* fault = readAttribute (attributes))
                    return fault;
            }
        }

        // The index is the number of attributes already read in this tag. Entries from index
        // upward may be left over from an earlier tag, so the duplicate search stops before them.
        const char* readAttribute (int index) noexcept
        {
            const auto name = readName();
            if (name.empty())
                return "malformed attribute name";
            if (atPrefixColon())
                return "name with a prefix";
            // ValueTree would keep both and answer with the first; saving it again keeps one.
            for (int i = 0; i < index; ++i)
                if (attributeNames[(size_t) i] == name)
                    return "duplicate attribute";
            attributeNames[(size_t) index] = name;
            skipWhitespace();
            if (pos >= text.size() || text[pos] != '=')
                return "attribute without '='";
            ++pos;
            skipWhitespace();
            if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\''))
                return "attribute value without quotes";

            const char quote = text[pos++];
            // The value ends at the same kind of quote that opened it; the other kind and '>' are
            // ordinary characters here. References are checked in place but not decoded.
            for (;;)
            {
                if (pos >= text.size())
                    return "unterminated attribute value";
                const char c = text[pos];
                if (c == quote)
                {
                    ++pos;
                    return nullptr;
                }
                if (c == '<')
                    return "'<' inside an attribute value";
                if (c == '&')
                {
                    if (const auto* fault = readReference())
                        return fault;
                }
                else
                    ++pos;
            }
        }

        /** One of the five named entities or a numeric reference to a valid character. */
        const char* readReference() noexcept
        {
            ++pos;  // '&'
            // The semicolon is part of each entry, so "&ampx" matches none of them.
            for (std::string_view entity : { "amp;", "lt;", "gt;", "quot;", "apos;" })
                if (startsWith (entity))
                {
                    pos += entity.size();
                    return nullptr;
                }

            if (pos >= text.size() || text[pos] != '#')
                return "unknown entity";
            ++pos;

            const bool hex = pos < text.size() && text[pos] == 'x';
            if (hex)
                ++pos;
            std::uint32_t code = 0;
            int digits = 0;
            for (; pos < text.size() && text[pos] != ';'; ++pos, ++digits)
            {
                const int digit = hex ? hexValue (text[pos]) : (isDigit (text[pos]) ? text[pos] - '0' : -1);
                // Refusing a ninth digit keeps code from wrapping round to a valid number: eight
                // hex digits reach at most ffffffff, which still fits 32 bits. For "&#x41;" the
                // loop computes 4 * 16 + 1 = 65.
                if (digit < 0 || digits == 8)
                    return "malformed character reference";
                code = code * (hex ? 16u : 10u) + (std::uint32_t) digit;
            }
            if (pos >= text.size())
                return "unterminated character reference";
            ++pos;  // ';'
            // Zero digits covers "&#;" and "&#x;". The other limits match isValidUtf8, so a
            // reference cannot bring in a character that the raw text may not contain.
            if (digits == 0 || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                return "character reference to an invalid character";
            return nullptr;
        }

        const char* readCloseTag() noexcept
        {
            pos += 2;  // "</"
            const auto name = readName();
            skipWhitespace();
            if (pos >= text.size() || text[pos] != '>')
                return "malformed closing tag";
            ++pos;
            // Only the innermost open element may close: in "<a><b></a>" the name "a" meets "b"
            // and fails. Testing depth first avoids the index -1, and an empty name fails as well
            // because no empty name is pushed.
            if (depth == 0 || open[(size_t) (depth - 1)] != name)
                return "closing tag does not match";
            --depth;
            return nullptr;
        }

        std::string_view text;
        std::size_t pos = 0;
        // The number of open elements; the entries of open below it are valid. Both arrays hold
        // views into the text, so the text must outlive the check.
        int depth = 0;
        std::array<std::string_view, kMaxDepth> open;
        std::array<std::string_view, kMaxAttributesPerElement> attributeNames;
    };
} // namespace

const char* findFault (const void* data, int sizeInBytes) noexcept
{
    // Nine bytes are the header plus at least one of text. This also rules out negative sizes, so
    // the subtraction of 8 further down cannot wrap.
    if (data == nullptr || sizeInBytes < 9)
        return "too short";

    const auto* bytes = static_cast<const unsigned char*> (data);
    if (readLittleEndian32 (bytes) != StateEncoder::kXmlMagic)
        return "not an XML state block";

    const std::uint32_t length = readLittleEndian32 (bytes + 4);
    // A block of 108 bytes may declare up to 100 bytes of text. Declaring fewer is accepted, and
    // the bytes after the declared text are ignored.
    if (length == 0 || length > (std::uint32_t) sizeInBytes - 8)
        return "declared length does not fit the block";
    if (length > kMaxTextBytes)
        return "too large";

    const std::string_view text (reinterpret_cast<const char*> (bytes + 8), length);
    if (! isValidUtf8 (text))
        return "not UTF-8";
    return MarkupCheck (text).run();
}

// Gives an invalid tree both for a block that findFault refuses and for text that the parser
// itself rejects.
juce::ValueTree decode (const void* data, int sizeInBytes)
{
    if (findFault (data, sizeInBytes) != nullptr)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    // Fits an int, because findFault has held the length to at most sizeInBytes - 8.
    const auto length = (int) readLittleEndian32 (static_cast<const unsigned char*> (data) + 4);
    const auto xml = juce::parseXML (juce::String::fromUTF8 (text, length));
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

} // namespace Korvu::StateDecoder
