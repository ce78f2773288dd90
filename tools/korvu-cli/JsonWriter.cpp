/*
 * Builds JSON text in a single string as the calls arrive, placing commas with the help of a stack
 * that holds one flag per open object or array. Scope starts, keys and values all go through
 * beforeValue(), which decides whether a comma is due. key() then raises a flag so that the value
 * after it follows the colon directly. Nothing records whether a scope is an object or an array,
 * so callers must close scopes in matching order.
 */
#include "JsonWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace KorvuCli
{
namespace
{
    /** Whole numbers written by %g look like integers; JSON readers would take them as ints. */
    std::string keepDecimalPoint (std::string text)
    {
        // An exponent already marks a number as floating point, so 1e+20 stays as it is, while 5
        // becomes 5.0.
        if (text.find_first_of (".eEn") == std::string::npos)
            text += ".0";
        return text;
    }
} // namespace

std::string JsonWriter::formatDouble (double number)
{
    if (! std::isfinite (number))
        return "null";

    char buffer[40];
    // Seventeen significant digits bring back any finite IEEE double, so the last pass is exact
    // even if no shorter one was. 0.1 stops at precision 1, and 120 stops at precision 2 as
    // 1.2e+02.
    for (int precision = 1; precision <= 17; ++precision)
    {
        std::snprintf (buffer, sizeof (buffer), "%.*g", precision, number);
        if (std::strtod (buffer, nullptr) == number)
            break;
    }
    return keepDecimalPoint (buffer);
}

std::string JsonWriter::formatFloat (float number)
{
    if (! std::isfinite (number))
        return "null";

    char buffer[40];
    for (int precision = 1; precision <= 9; ++precision)
    {
        std::snprintf (buffer, sizeof (buffer), "%.*g", precision, (double) number);
        // Comparing as float lets 0.1f stop at "0.1"; read back as a double it would need many
        // more digits.
        if (std::strtof (buffer, nullptr) == number)
            break;
    }
    return keepDecimalPoint (buffer);
}

std::string JsonWriter::quote (std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text)
    {
        switch (c)
        {
            case '"': quoted += "\\\""; break;
            case '\\': quoted += "\\\\"; break;
            case '\n': quoted += "\\n"; break;
            case '\r': quoted += "\\r"; break;
            case '\t': quoted += "\\t"; break;
            case '\b': quoted += "\\b"; break;
            case '\f': quoted += "\\f"; break;
            default:
                // Without the cast, UTF-8 bytes above 0x7f would be negative where char is signed
                // and be escaped as control characters. They are copied through unchanged.
                if ((unsigned char) c < 0x20)
                {
                    char escaped[8];
                    std::snprintf (escaped, sizeof (escaped), "\\u%04x", (unsigned) (unsigned char) c);
                    quoted += escaped;
                }
                else
                {
                    quoted += c;
                }
        }
    }
    return quoted + "\"";
}

void JsonWriter::beforeValue()
{
    // key() has already written any comma, so its value only clears the flag.
    if (afterKey)
    {
        afterKey = false;
        return;
    }
    if (! firstInScope.empty())
    {
        if (! firstInScope.back())
            out += ',';
        firstInScope.back() = false;
    }
}

JsonWriter& JsonWriter::beginObject()
{
    beforeValue();
    out += '{';
    firstInScope.push_back (true);
    return *this;
}

JsonWriter& JsonWriter::endObject()
{
    out += '}';
    // The parent's own flag was cleared when this scope began, so the next sibling gets its comma.
    firstInScope.pop_back();
    return *this;
}

JsonWriter& JsonWriter::beginArray()
{
    beforeValue();
    out += '[';
    firstInScope.push_back (true);
    return *this;
}

JsonWriter& JsonWriter::endArray()
{
    out += ']';
    firstInScope.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key (std::string_view name)
{
    beforeValue();
    out += quote (name);
    out += ':';
    afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::value (std::string_view text)
{
    beforeValue();
    out += quote (text);
    return *this;
}

JsonWriter& JsonWriter::value (bool flag)
{
    beforeValue();
    out += flag ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::value (int number) { return value ((std::int64_t) number); }

JsonWriter& JsonWriter::value (std::int64_t number)
{
    beforeValue();
    out += std::to_string (number);
    return *this;
}

JsonWriter& JsonWriter::value (std::uint32_t number) { return value ((std::int64_t) number); }

JsonWriter& JsonWriter::value (double number)
{
    beforeValue();
    out += formatDouble (number);
    return *this;
}

// Has its own name because a float passed to value() would be promoted to double and written with
// a double's digits.
JsonWriter& JsonWriter::valueFloat (float number)
{
    beforeValue();
    out += formatFloat (number);
    return *this;
}

} // namespace KorvuCli
