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
    The three threads of the update service. Each aborts its network request
    as soon as it is asked to exit (a Thread::Listener on itself), so stopping
    one never waits for a network time-out, and the force-kill that follows a
    missed stop time-out is not reached in practice.
*/

/** The silent automatic check. */
class UpdateService::BackgroundRefreshThread final : public juce::Thread,
                                                     private juce::Thread::Listener
{
public:
    explicit BackgroundRefreshThread (UpdateService& owner);
    ~BackgroundRefreshThread() override;

    /** Starts one refresh unless one is running. */
    void start();

private:
    void run() override;
    void exitSignalSent() override;

    UpdateService& service;
    CancellableGet connection;
};

/** A check the user asked for, reported through a callback. */
class UpdateService::UpdateCheckWorker final : public juce::Thread,
                                               private juce::Thread::Listener
{
public:
    explicit UpdateCheckWorker (UpdateService& owner);
    ~UpdateCheckWorker() override;

    void trigger (std::function<void (UpdateCheckResult)> onFinished);

private:
    void run() override;
    void exitSignalSent() override;

    UpdateService& service;
    CancellableGet connection;
    PendingCallback<UpdateCheckResult> callback;
};

/** The installer download, reported through a callback. */
class UpdateService::InstallerDownloadWorker final : public juce::Thread,
                                                     private juce::Thread::Listener
{
public:
    explicit InstallerDownloadWorker (UpdateService& owner);
    ~InstallerDownloadWorker() override;

    void trigger (std::function<void (InstallerDownloadResult)> onFinished);

private:
    void run() override;
    void exitSignalSent() override;

    UpdateService& service;
    CancellableGet connection;
    PendingCallback<InstallerDownloadResult> callback;
};

} // namespace oskel
