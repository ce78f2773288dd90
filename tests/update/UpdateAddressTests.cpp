#include "update/UpdateConnection.h"

#include <gtest/gtest.h>

using oskel::UpdateAddressPolicy;

namespace
{
TEST (UpdateAddresses, OnlyHttpsOrLoopbackHttpIsContacted)
{
    struct Case
    {
        const char* address;
        bool permitted;
    };

    // Scheme and host are matched without regard to case, and a port is optional but must be a
    // number when its colon is there. Rows such as 127.0.0.1.example.com show why the whole host
    // has to be compared: a prefix match would accept them.
    const Case cases[] {
        { "https://updates.oskel.audio", true },
        { "https://downloads.oskel.audio/korvu/Korvu.pkg", true },
        { "HTTPS://Downloads.Oskel.Audio:8443/x.dmg", true },
        { "http://127.0.0.1:8080/v1/version?product=korvu", true },
        { "http://localhost/files/a.pkg", true },
        { "http://LOCALHOST:1/a", true },
        { "http://downloads.oskel.audio/korvu/Korvu.pkg", false }, // plain http off the loopback host
        { "http://127.0.0.2/a.pkg", false },
        { "http://127.0.0.1.example.com/a.pkg", false },
        { "http://localhost.example.com/a.pkg", false },
        { "http://127.0.0.1@example.com/a.pkg", false }, // user-info trick
        { "https://user@example.com/a.pkg", false },
        { "http://127.0.0.1\\@example.com/a.pkg", false },
        { "http://127.0.0.1:80x/a.pkg", false },
        { "http://127.0.0.1:/a.pkg", false },
        { "ftp://127.0.0.1/a.pkg", false },
        { "file:///tmp/a.pkg", false },
        { "javascript:alert(1)", false },
        { "https://", false },
        { "https:///a.pkg", false },
        { "//downloads.oskel.audio/a.pkg", false },
        { "downloads.oskel.audio/a.pkg", false },
        { "", false },
        { "https://downloads.oskel.audio/a b.pkg", false },
        { " https://downloads.oskel.audio/a.pkg", false }, // callers trim first
        { "https://downloads.oskel.audio/a.pkg\r\nX: y", false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (UpdateAddressPolicy::isPermitted (c.address), c.permitted) << c.address;
        // A permitted address must come back unchanged, including its capitals; a refused one
        // becomes an empty string.
        EXPECT_EQ (UpdateAddressPolicy::filter (c.address), c.permitted ? juce::String (c.address) : juce::String()) << c.address;
    }
}
} // namespace
