#pragma once

#include "update/UpdateConnection.h"
#include "update/UpdateService.h"

namespace oskel
{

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
    juce::CriticalSection callbackLock;
    std::function<void (UpdateCheckResult)> callback;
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
    juce::CriticalSection callbackLock;
    std::function<void (InstallerDownloadResult)> callback;
};

} // namespace oskel
