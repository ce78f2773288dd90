#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace KorvuTest
{
namespace
{
    // run() looks at stopping between polls, so an idle server ends within about this time.
    constexpr int kAcceptPollMs = 20;
    constexpr int kRequestReadTimeoutMs = 5000;

    int openListener (int& boundPort)
    {
        const auto s = ::socket (AF_INET, SOCK_STREAM, 0);
        if (s < 0)
            return -1;

        const int yes = 1;
        ::setsockopt (s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));

        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port; getsockname() then reads back which one it
        // was.
        address.sin_port = 0;

        socklen_t length = sizeof (address);
        if (::bind (s, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
            || ::listen (s, 16) != 0
            || ::getsockname (s, reinterpret_cast<sockaddr*> (&address), &length) != 0)
        {
            ::close (s);
            return -1;
        }

        boundPort = ntohs (address.sin_port);
        return s;
    }

    const char* reasonPhrase (int status)
    {
        switch (status)
        {
            case 200: return "OK";
            case 301: return "Moved Permanently";
            case 302: return "Found";
            case 307: return "Temporary Redirect";
            case 404: return "Not Found";
            case 500: return "Internal Server Error";
            default: return "Status";
        }
    }

    std::string toLower (std::string s)
    {
        std::transform (s.begin(), s.end(), s.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
        return s;
    }

    std::string trim (const std::string& s)
    {
        const auto first = s.find_first_not_of (" \t\r\n");
        if (first == std::string::npos)
            return {};
        return s.substr (first, s.find_last_not_of (" \t\r\n") - first + 1);
    }
} // namespace

LoopbackHttpServer::LoopbackHttpServer()
{
    listenSocket = openListener (port);
    if (listenSocket >= 0)
        thread = std::thread ([this] { run(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Set before the wake-up, so that serve() finds it on returning from the pause and skips the
    // rest of the body. The thread is joined before the socket it polls is closed.
    stopping = true;
    {
        // Changed under the mutex so that the wake-up cannot fall between the waiting thread's
        // test of released and its going to sleep.
        const std::lock_guard<std::mutex> lock (mutex);
        released = true;
    }
    pauseReleased.notify_all();

    if (thread.joinable())
        thread.join();

    if (listenSocket >= 0)
        ::close (listenSocket);
}

juce::String LoopbackHttpServer::address (const juce::String& target) const
{
    return "http://127.0.0.1:" + juce::String (port) + target;
}

void LoopbackHttpServer::setReply (const std::string& target, Reply reply)
{
    const std::lock_guard<std::mutex> lock (mutex);
    replies[target] = std::move (reply);
}

void LoopbackHttpServer::setJson (const std::string& target, const juce::String& json)
{
    Reply reply;
    reply.body = json.toStdString();
    reply.contentType = "application/json";
    setReply (target, std::move (reply));
}

void LoopbackHttpServer::pauseNextReplyAfter (std::size_t bodyBytes)
{
    const std::lock_guard<std::mutex> lock (mutex);
    pauseAfterBytes = (long long) bodyBytes;
    // Clears a release left from an earlier pause, which would otherwise let this one pass at
    // once.
    released = false;
}

bool LoopbackHttpServer::isPaused() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return paused;
}

void LoopbackHttpServer::releasePause()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        released = true;
    }
    pauseReleased.notify_all();
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::getRequests() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return requests;
}

// Binds a port and frees it again, so that nothing listens there until someone else binds it.
// Returns 0 if no port could be opened.
int LoopbackHttpServer::findClosedPort()
{
    int closedPort = 0;
    const auto s = openListener (closedPort);
    if (s >= 0)
        ::close (s);
    return closedPort;
}

//==============================================================================
void LoopbackHttpServer::run()
{
    while (! stopping)
    {
        pollfd listener { listenSocket, POLLIN, 0 };
        if (::poll (&listener, 1, kAcceptPollMs) <= 0)
            continue;

        const auto client = ::accept (listenSocket, nullptr, nullptr);
        if (client < 0)
            continue;

        serve (client);
        ::shutdown (client, SHUT_RDWR);
        ::close (client);
    }
}

void LoopbackHttpServer::serve (int client)
{
    std::string head;
    char buffer[4096];

    // A request may come in pieces, so reading goes on until the blank line that ends the headers.
    // Bytes after that line are ignored.
    while (head.find ("\r\n\r\n") == std::string::npos)
    {
        pollfd readable { client, POLLIN, 0 };
        // A client that stays silent or hangs up is dropped without a reply and does not appear in
        // requests.
        if (::poll (&readable, 1, kRequestReadTimeoutMs) <= 0 || stopping)
            return;

        const auto n = ::recv (client, buffer, sizeof (buffer), 0);
        if (n <= 0)
            return;
        head.append (buffer, (size_t) n);
    }

    Request request;
    std::istringstream lines (head.substr (0, head.find ("\r\n\r\n")));
    std::string line;
    std::getline (lines, line);
    std::istringstream requestLine (line);
    requestLine >> request.method >> request.target;

    while (std::getline (lines, line))
    {
        // Splits at the first colon, so a Host value with a port stays whole. Names are stored in
        // lower case because HTTP ignores their case.
        const auto colon = line.find (':');
        if (colon != std::string::npos)
            request.headers[toLower (trim (line.substr (0, colon)))] = trim (line.substr (colon + 1));
    }

    Reply reply;
    long long pauseAt = -1;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Logged before the reply goes out, so a test that has received an answer finds its
        // request here.
        requests.push_back (request);

        if (const auto found = replies.find (request.target); found != replies.end())
            reply = found->second;
        else
        {
            reply.status = 404;
            reply.body = "not found";
            reply.contentType = "text/plain";
        }

        // Takes the pause and leaves -1 behind, so that it applies to this reply alone.
        std::swap (pauseAt, pauseAfterBytes);
    }

    std::ostringstream header;
    header << "HTTP/1.1 " << reply.status << " " << reasonPhrase (reply.status) << "\r\n"
           << "Content-Type: " << reply.contentType << "\r\n"
           << "Connection: close\r\n";
    // announcedLength wins over the real size: 200000 with a body of 100000 promises twice what is
    // sent.
    if (reply.sendContentLength)
        header << "Content-Length: " << (reply.announcedLength >= 0 ? reply.announcedLength : (long long) reply.body.size()) << "\r\n";
    if (! reply.location.empty())
        header << "Location: " << reply.location << "\r\n";
    header << "\r\n";

    const auto headerText = header.str();
    if (! sendAll (client, headerText.data(), headerText.size()))
        return;

    // A pause beyond the end is limited to the body: 100000 bytes with a pause at 100000 are sent
    // in full, and then the connection is held open.
    const auto firstPart = pauseAt >= 0 ? std::min ((size_t) pauseAt, reply.body.size()) : reply.body.size();
    if (! sendAll (client, reply.body.data(), firstPart))
        return;

    if (pauseAt >= 0)
    {
        std::unique_lock<std::mutex> lock (mutex);
        paused = true;
        // wait() gives up the mutex while sleeping, so tests can still call isPaused() and
        // releasePause(). If the release came first, it returns at once.
        pauseReleased.wait (lock, [this] { return released; });
        paused = false;
    }

    if (! stopping)
        sendAll (client, reply.body.data() + firstPart, reply.body.size() - firstPart);
}

bool LoopbackHttpServer::sendAll (int client, const char* data, std::size_t size)
{
    // send() may take fewer bytes than offered, so the pointer and the remaining size move on by
    // what was accepted.
    while (size > 0)
    {
        // MSG_NOSIGNAL: a client that hung up must not raise SIGPIPE in the test.
        const auto sent = ::send (client, data, std::min<std::size_t> (size, 16384), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= (size_t) sent;
    }
    return true;
}

} // namespace KorvuTest
