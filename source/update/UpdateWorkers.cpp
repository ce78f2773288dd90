/*
 * Gives the update service's threads their start, stop and request steps. A request to stop
 * reaches the thread's listener, which cancels the connection that run() may be waiting on. The
 * job functions bracket each user request: begin() resets state and raises the in-progress flag
 * before the thread starts, run() hands over to the service, and finish() lowers the flag on the
 * worker.
 */
#include "update/UpdateWorkers.h"

#include <juce_events/juce_events.h>

namespace oskel
{

//==============================================================================
UpdateService::NetworkThread::NetworkThread (const juce::String& name)
    : juce::Thread (name)
{
    addListener (this);
}

UpdateService::NetworkThread::~NetworkThread()
{
    removeListener (this);
}

void UpdateService::NetworkThread::startRequest()
{
    // Stopping an earlier request may have left this connection cancelled, so it is renewed before
    // the new thread can use it.
    connection.reset();
    startThread();
}

void UpdateService::NetworkThread::exitSignalSent()
{
    // Runs on the thread that asks for the stop, while run() may still be using the same
    // connection.
    connection.cancel();
}

//==============================================================================
UpdateService::BackgroundRefreshThread::BackgroundRefreshThread (UpdateService& owner)
    : NetworkThread ("OskelUpdateRefresh"), service (owner)
{
}

UpdateService::BackgroundRefreshThread::~BackgroundRefreshThread()
{
    stopThread (kShutdownTimeoutMs);
}

void UpdateService::BackgroundRefreshThread::start()
{
    // Unlike RequestWorker::trigger(), a second call leaves the running request alone and is
    // simply ignored.
    if (! isThreadRunning())
        startRequest();
}

void UpdateService::BackgroundRefreshThread::run()
{
    service.runBackgroundRefresh (connection);
    connection.close();
}

//==============================================================================
void UpdateService::CheckJob::begin (UpdateService& service)
{
    service.checkInProgress = true;
}

UpdateService::UpdateCheckResult UpdateService::CheckJob::run (UpdateService& service, CancellableGet& connection,
                                                               const juce::Thread&)
{
    return service.runManualCheck (connection);
}

void UpdateService::CheckJob::finish (UpdateService& service, const Result&)
{
    // Also reached by a stopped check. trigger() waits for the old thread before begin(), so
    // within that time-out this cannot clear a newer check's flag.
    service.checkInProgress = false;
}

//==============================================================================
void UpdateService::DownloadJob::begin (UpdateService& service)
{
    // The old result and counters are cleared before the flag rises, so a view that sees a
    // download running does not read the previous one's figures.
    service.setFinishedDownload (std::nullopt);
    service.downloadedBytes = 0;
    service.totalBytes = 0;
    service.downloadProgress = 0.0f;
    service.downloadInProgress = true;
}

UpdateService::InstallerDownloadResult UpdateService::DownloadJob::run (UpdateService& service, CancellableGet& connection,
                                                                        const juce::Thread& thread)
{
    return service.runInstallerDownload (connection, thread);
}

void UpdateService::DownloadJob::finish (UpdateService& service, const Result& result)
{
    // Reported to the service before the flag drops, so whoever sees the
    // download end finds its result, also with no callback left to call.
    service.setFinishedDownload (result);
    service.downloadInProgress = false;
}

} // namespace oskel
