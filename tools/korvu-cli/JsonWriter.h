#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace KorvuCli
{

/**
    A small streaming JSON writer. Numbers are written so they read back
    exactly: doubles and floats take the shortest text that parses to the
    same value (a float as a float), and whole doubles keep a ".0".
*/
class JsonWriter
{
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key (std::string_view name);

    JsonWriter& value (std::string_view text);
    JsonWriter& value (const char* text) { return value (std::string_view (text)); }
    JsonWriter& value (bool flag);
    JsonWriter& value (int number);
    JsonWriter& value (std::int64_t number);
    JsonWriter& value (std::uint32_t number);
    JsonWriter& value (double number);
    JsonWriter& valueFloat (float number);

    const std::string& text() const noexcept { return out; }

    static std::string formatDouble (double number);
    static std::string formatFloat (float number);
    static std::string quote (std::string_view text);

private:
    void beforeValue();

    std::string out;
    std::vector<bool> firstInScope;
    bool afterKey = false;
};

} // namespace KorvuCli
