#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace KorvuTest
{

/**
    A small HTTP/1.1 server on 127.0.0.1 for the update tests: it answers each
    request target with a reply the test set up, one connection at a time,
    and records what it was asked. Its port is chosen by the system, and the
    destructor always stops it.
*/
class LoopbackHttpServer
{
public:
    struct Reply
    {
        int status = 200;
        std::string body;
        std::string contentType = "application/octet-stream";
        /** False: no Content-Length; closing the connection ends the body. */
        bool sendContentLength = true;
        /** When not negative, the Content-Length announced instead of the body's size. */
        long long announcedLength = -1;
        /** Sent as a Location header when not empty. */
        std::string location;
    };

    struct Request
    {
        std::string method;
        std::string target;
        /** Header names in lower case. */
        std::map<std::string, std::string> headers;
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer();

    bool isListening() const noexcept { return listenSocket >= 0; }
    int getPort() const noexcept { return port; }
    /** "http://127.0.0.1:port" + target. */
    juce::String address (const juce::String& target) const;

    /** The reply for one request target (path and query); unknown targets get 404. */
    void setReply (const std::string& target, Reply reply);
    /** Convenience: 200 with a JSON body. */
    void setJson (const std::string& target, const juce::String& json);

    /** The next reply stops after this many body bytes until releasePause() or the server stops. */
    void pauseNextReplyAfter (std::size_t bodyBytes);
    bool isPaused() const;
    void releasePause();

    std::vector<Request> getRequests() const;

    /** A loopback port on which nothing listens (bound once, then closed). */
    static int findClosedPort();

private:
    void run();
    void serve (int client);
    bool sendAll (int client, const char* data, std::size_t size);

    int listenSocket = -1;
    int port = 0;
    std::atomic<bool> stopping { false };
    std::thread thread;

    mutable std::mutex mutex;
    std::condition_variable pauseReleased;
    std::map<std::string, Reply> replies;
    std::vector<Request> requests;
    long long pauseAfterBytes = -1;
    bool paused = false;
    bool released = false;
};

} // namespace KorvuTest
