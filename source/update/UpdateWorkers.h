#pragma once

#include "update/UpdateConnection.h"
#include "update/UpdateService.h"

#include <juce_events/juce_events.h>

namespace oskel
{

/**
    The callback of the request a worker is running: set by the message
    thread, handed over once by the worker, dropped when a newer request or
    the service's end makes it stale.
*/
template <typename Result>
class PendingCallback
{
public:
    void set (std::function<void (Result)> newCallback)
    {
        const juce::ScopedLock sl (lock);
        callback = std::move (newCallback);
    }

    void drop() { set (nullptr); }

    /** Delivers the result on the message thread, if a callback is still waiting. */
    void post (const Result& result)
    {
        std::function<void (Result)> finished;
        {
            const juce::ScopedLock sl (lock);
            std::swap (finished, callback);
        }

        if (finished != nullptr)
            juce::MessageManager::callAsync ([finished = std::move (finished), result] { finished (result); });
    }

private:
    juce::CriticalSection lock;
    std::function<void (Result)> callback;
};

/**
    A thread of the update service that talks to the network. It aborts its
    request as soon as it is asked to exit (a Thread::Listener on itself), so
    stopping it never waits for a network time-out, and the force-kill that
    follows a missed stop time-out is not reached in practice.

    Whoever derives from it stops the thread in its own destructor, while
    what run() uses still exists.
*/
class UpdateService::NetworkThread : public juce::Thread,
                                     private juce::Thread::Listener
{
public:
    // What stopThread waits before it kills the thread by force, which would
    // leave its locks and files in whatever state they were. The longer of
    // the values the workers once used: a download told to stop may still be
    // closing and removing its part file when the request is aborted.
    static constexpr int kRestartTimeoutMs = 2000;   // a newer request replaces a running one
    static constexpr int kShutdownTimeoutMs = 3000;  // the service goes away

protected:
    explicit NetworkThread (const juce::String& name);
    ~NetworkThread() override;

    /** Starts run() on a fresh connection. */
    void startRequest();

    CancellableGet connection;

private:
    void exitSignalSent() override;
};

/** The silent automatic check. */
class UpdateService::BackgroundRefreshThread final : public NetworkThread
{
public:
    explicit BackgroundRefreshThread (UpdateService& owner);
    ~BackgroundRefreshThread() override;

    /** Starts one refresh unless one is running. */
    void start();

private:
    void run() override;

    UpdateService& service;
};

/**
    Runs one request the user asked for at a time and reports its result
    through a callback; a newer request stops the running one first.

    Job says what the request is:
    - Job::Result, the result handed to the callback;
    - Job::kThreadName;
    - Job::begin (service), on the message thread before the thread starts;
    - Job::run (service, connection, thread), on the worker's thread;
    - Job::finish (service, result), on the worker's thread once run() returns;
    - Job::kReportsStoppedRequests: whether a request stopped by a newer one
      or by the service's end still reaches its callback.
*/
template <typename Job>
class UpdateService::RequestWorker final : public NetworkThread
{
public:
    using Result = typename Job::Result;

    explicit RequestWorker (UpdateService& owner) : NetworkThread (Job::kThreadName), service (owner) {}

    ~RequestWorker() override
    {
        callback.drop();
        stopThread (kShutdownTimeoutMs);
    }

    void trigger (std::function<void (Result)> onFinished)
    {
        stopThread (kRestartTimeoutMs);
        callback.set (std::move (onFinished));

        Job::begin (service);
        ++service.stateRevision;
        startRequest();
    }

private:
    void run() override
    {
        const auto result = Job::run (service, connection, *this);
        connection.close();

        Job::finish (service, result);
        ++service.stateRevision;

        if (threadShouldExit() && ! Job::kReportsStoppedRequests)
            callback.drop();
        else
            callback.post (result);
    }

    UpdateService& service;
    PendingCallback<Result> callback;
};

/** A check the user asked for. */
struct UpdateService::CheckJob
{
    using Result = UpdateCheckResult;
    static constexpr const char* kThreadName = "OskelUpdateCheck";
    // A check is only stopped by a newer request or by the service going
    // away; its failure would then be an artefact of the stop, so its
    // callback is dropped (the newer request's callback replaces it).
    static constexpr bool kReportsStoppedRequests = false;

    static void begin (UpdateService& service);
    static Result run (UpdateService& service, CancellableGet& connection, const juce::Thread& thread);
    static void finish (UpdateService& service, const Result& result);
};

/** The installer download. */
struct UpdateService::DownloadJob
{
    using Result = InstallerDownloadResult;
    static constexpr const char* kThreadName = "OskelUpdateDownloader";
    // A stopped download reports itself cancelled, to whoever started it.
    static constexpr bool kReportsStoppedRequests = true;

    static void begin (UpdateService& service);
    static Result run (UpdateService& service, CancellableGet& connection, const juce::Thread& thread);
    static void finish (UpdateService& service, const Result& result);
};

} // namespace oskel
