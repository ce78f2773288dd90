/*
 * Decides which addresses may be contacted and runs GET requests under that rule. open() checks an
 * address, connects, and on a redirect resolves the new location and goes round again, so each hop
 * passes the same check. The stream pointer and the cancelled flag are shared with the thread that
 * calls cancel() and are touched under the lock, while the blocking connect runs outside it. After
 * cancel(), open() fails until reset().
 */
#include "update/UpdateConnection.h"

namespace oskel
{
namespace
{
    bool isHostCharacter (juce::juce_wchar c)
    {
        // The limit of 128 comes first because JUCE's letter test also accepts letters outside
        // ASCII.
        return (c < 128 && juce::CharacterFunctions::isLetterOrDigit (c)) || c == '-' || c == '.';
    }

    /** Scheme (lower case), host (lower case) and the end of the authority; an empty host when malformed. */
    struct AddressParts
    {
        juce::String scheme, host;
        int authorityEnd = -1;
    };

    AddressParts splitAddress (const juce::String& address)
    {
        AddressParts parts;
        const auto schemeEnd = address.indexOf ("://");
        // Zero is refused too, as "://host" has no scheme.
        if (schemeEnd <= 0)
            return parts;

        const auto authorityStart = schemeEnd + 3;
        auto authorityEnd = address.indexOfAnyOf ("/?#", authorityStart);
        if (authorityEnd < 0)
            authorityEnd = address.length();

        const auto authority = address.substring (authorityStart, authorityEnd);
        auto host = authority;
        // The first colon starts the port, so a bracketed IPv6 address fails the digits test below
        // and counts as malformed.
        const auto colon = authority.indexOfChar (':');

        if (colon >= 0)
        {
            const auto port = authority.substring (colon + 1);
            if (port.isEmpty() || ! port.containsOnly ("0123456789"))
                return parts;
            host = authority.substring (0, colon);
        }

        // A strict host alphabet shuts out user-info ("a@b"), escapes and
        // backslash tricks that parsers disagree about.
        for (auto p = host.getCharPointer(); ! p.isEmpty(); ++p)
            if (! isHostCharacter (*p))
                return parts;

        parts.scheme = address.substring (0, schemeEnd).toLowerCase();
        parts.host = host.toLowerCase();
        parts.authorityEnd = authorityEnd;
        return parts;
    }

    bool isRedirectStatus (int status)
    {
        return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    }

    // A colon alone does not make a scheme: in "a/b:c" the slash before it is not a scheme
    // character, so the location is treated as relative.
    bool hasScheme (const juce::String& location)
    {
        const auto colon = location.indexOfChar (':');
        if (colon <= 0 || ! juce::CharacterFunctions::isLetter (location[0]))
            return false;
        return location.substring (0, colon).containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-");
    }

    /** The absolute address a Location header points at, relative to the address that answered. */
    juce::String resolveLocation (const juce::String& base, const juce::String& location)
    {
        if (hasScheme (location))
            return location;

        const auto parts = splitAddress (base);
        if (parts.authorityEnd < 0)
            return {};

        // Must come before the single-slash test, which would also match and would append the new
        // host to the old one as a path.
        if (location.startsWith ("//"))
            return parts.scheme + ":" + location;

        const auto origin = base.substring (0, parts.authorityEnd);
        if (location.startsWithChar ('/'))
            return origin + location;

        auto path = base.substring (parts.authorityEnd);
        path = path.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);
        return origin + path.upToLastOccurrenceOf ("/", false, false) + "/" + location;
    }
} // namespace

//==============================================================================
bool UpdateAddressPolicy::isPermitted (const juce::String& address)
{
    // Covers the whole address, because splitAddress() checks the characters of the host but not
    // those of the path or query.
    for (auto p = address.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p <= ' ' || *p == 127)
            return false;

    const auto parts = splitAddress (address);
    if (parts.host.isEmpty())
        return false;

    if (parts.scheme == "https")
        return true;

    // The host must match exactly; a longer name that merely begins with "localhost" is refused.
    return parts.scheme == "http" && (parts.host == "127.0.0.1" || parts.host == "localhost");
}

juce::String UpdateAddressPolicy::filter (const juce::String& address)
{
    return isPermitted (address) ? address : juce::String();
}

//==============================================================================
CancellableGet::~CancellableGet()
{
    close();
}

juce::InputStream* CancellableGet::open (const juce::String& address, const Options& options, int& statusCode)
{
    statusCode = 0;
    close();

    auto current = address;

    for (int redirects = 0;; ++redirects)
    {
        if (! UpdateAddressPolicy::isPermitted (current))
            return nullptr;

        auto request = std::make_unique<juce::WebInputStream> (juce::URL (current), false);
        request->withConnectionTimeout (options.connectionTimeoutMs).withNumRedirectsToFollow (0);
        if (options.extraHeaders.isNotEmpty())
            request->withExtraHeaders (options.extraHeaders);

        juce::WebInputStream* web = nullptr;
        {
            // Testing the flag and publishing the stream under one lock leaves no gap: cancel()
            // either finds the stream to abort, or has set the flag before this test.
            const juce::ScopedLock sl (lock);
            if (cancelled)
                return nullptr;
            stream = std::move (request);
            web = stream.get();
        }

        // Blocks until the answer starts; cancel() from another thread ends it early.
        const auto connected = web->connect (nullptr);
        statusCode = juce::jmax (0, web->getStatusCode());

        if (! connected || web->isError())
        {
            close();
            return nullptr;
        }

        // Statuses such as 404 can also arrive here with a stream, so callers must look at
        // statusCode as well as the pointer.
        if (! isRedirectStatus (statusCode))
            return web;

        const auto location = web->getResponseHeaders()["Location"].trim();
        if (location.isEmpty())
            return web;

        // With a limit of 5, the sixth request may still answer, but not with another redirect.
        if (redirects >= options.maxRedirects)
        {
            close();
            return nullptr;
        }

        // An unresolvable location becomes an empty string, which the check at the top of the loop
        // refuses.
        current = resolveLocation (current, location);
        close();
    }
}

void CancellableGet::close()
{
    // Declared outside the locked scope so that the stream is destroyed after the lock is
    // released, and a slow teardown does not hold up cancel().
    std::unique_ptr<juce::WebInputStream> finished;
    {
        const juce::ScopedLock sl (lock);
        finished = std::move (stream);
    }
}

void CancellableGet::cancel()
{
    // Holding the lock during the call keeps close() from destroying the stream meanwhile.
    const juce::ScopedLock sl (lock);
    cancelled = true;
    if (stream != nullptr)
        stream->cancel();
}

void CancellableGet::reset()
{
    const juce::ScopedLock sl (lock);
    cancelled = false;
}

} // namespace oskel
