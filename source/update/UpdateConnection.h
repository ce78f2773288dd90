#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace oskel
{

/**
    The addresses the update service may contact: https only, so a manifest
    or installer cannot be swapped on the way; plain http is accepted for the
    loopback host alone, where the tests run their server.
*/
struct UpdateAddressPolicy
{
    /** True for "https://host[:port]..." and "http://127.0.0.1[:port]..." or "http://localhost[:port]...". */
    static bool isPermitted (const juce::String& address);

    /** The address when it is permitted, else an empty string. */
    static juce::String filter (const juce::String& address);
};

/**
    One GET request at a time whose connection another thread may abort.

    The workers abort their request when their thread is asked to exit, so
    that a cancelled download or a closing plug-in does not wait for a
    network time-out. Redirects are followed here rather than by the network
    backend so that every hop passes UpdateAddressPolicy.
*/
class CancellableGet
{
public:
    struct Options
    {
        juce::String extraHeaders;
        int connectionTimeoutMs = 0;
        int maxRedirects = 5;
    };

    CancellableGet() = default;
    ~CancellableGet();

    /**
        Opens the address and returns its stream, which stays owned here until
        close() or the next open(). Returns nullptr when an address on the way
        is not permitted, the server cannot be reached, there are too many
        redirects, or cancel() was called. statusCode receives the last HTTP
        status seen, 0 when there was none.
    */
    juce::InputStream* open (const juce::String& address, const Options& options, int& statusCode);

    /** Releases the stream. */
    void close();

    /** Any thread: aborts the open or read in progress and makes later opens fail until reset(). */
    void cancel();

    /** Allows opening again after cancel(); call while no request runs. */
    void reset();

private:
    juce::CriticalSection lock;
    std::unique_ptr<juce::WebInputStream> stream;
    bool cancelled = false;

    JUCE_DECLARE_NON_COPYABLE (CancellableGet)
};

} // namespace oskel
