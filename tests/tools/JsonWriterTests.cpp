/*
 * Checks the JSON text writer: number formatting, string quoting, and documents built by chained
 * key, value, begin and end calls. Numbers are parsed again with the C library, and the nested
 * document is compared both as exact text and after JUCE's JSON parser has read it.
 */
#include "JsonWriter.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

using KorvuCli::JsonWriter;

namespace
{
TEST (JsonWriter, NumbersReadBackExactly)
{
    for (double value : { 0.0, 1.0, -2.5, 0.1, 92.0, 1.0 / 3.0, 6.02214076e23, 5e-324, 123456789.123456789, -0.0045 })
    {
        const auto text = JsonWriter::formatDouble (value);
        EXPECT_EQ (std::strtod (text.c_str(), nullptr), value) << text;
        // Either mark will do: 92.0 needs the point, while a very large or small value may use an
        // exponent.
        EXPECT_NE (text.find_first_of (".e"), std::string::npos) << "a double keeps its decimal point: " << text;
    }
    EXPECT_EQ (JsonWriter::formatDouble (92.0), "92.0");
    EXPECT_EQ (JsonWriter::formatDouble (0.1), "0.1");
}

TEST (JsonWriter, FloatsUseTheirOwnShortestForm)
{
    // Widened to double, 0.45f is 0.449999988..., so formatting through the double path would give
    // a longer text.
    EXPECT_EQ (JsonWriter::formatFloat (0.45f), "0.45");
    EXPECT_EQ (JsonWriter::formatFloat (0.4f), "0.4");
    EXPECT_EQ (JsonWriter::formatFloat (1.0f), "1.0");
    for (float value : { 0.7f, 0.123456f, 1.0e-7f, 3.4e38f })
        EXPECT_EQ (std::strtof (JsonWriter::formatFloat (value).c_str(), nullptr), value);
}

TEST (JsonWriter, NonFiniteNumbersBecomeNull)
{
    EXPECT_EQ (JsonWriter::formatDouble (std::numeric_limits<double>::infinity()), "null");
    EXPECT_EQ (JsonWriter::formatFloat (std::numeric_limits<float>::quiet_NaN()), "null");
}

TEST (JsonWriter, StringsAreEscaped)
{
    EXPECT_EQ (JsonWriter::quote ("Dm/B"), "\"Dm/B\"");
    // The byte 0x01 has no short escape in JSON, so it takes the four-digit form.
    EXPECT_EQ (JsonWriter::quote ("a\"b\\c\nd\te\x01"), "\"a\\\"b\\\\c\\nd\\te\\u0001\"");
}

TEST (JsonWriter, NestedStructuresParseBack)
{
    JsonWriter json;
    json.beginObject();
    // Above 2147483647, so passing it through a signed 32-bit integer would turn it negative.
    json.key ("seed").value ((std::uint32_t) 4000000000u);
    json.key ("name").value ("C#m7b5 \"quoted\"");
    json.key ("list").beginArray().value (1).value (true).value (2.5).beginObject().key ("x").value (false).endObject().endArray();
    json.key ("empty").beginArray().endArray();
    json.endObject();

    EXPECT_EQ (json.text(), "{\"seed\":4000000000,\"name\":\"C#m7b5 \\\"quoted\\\"\",\"list\":[1,true,2.5,{\"x\":false}],\"empty\":[]}");

    const auto parsed = juce::JSON::parse (juce::String (json.text()));
    EXPECT_EQ ((juce::int64) parsed["seed"], 4000000000LL);
    EXPECT_EQ (parsed["name"].toString(), "C#m7b5 \"quoted\"");
    EXPECT_EQ (parsed["list"].size(), 4);
}
} // namespace
