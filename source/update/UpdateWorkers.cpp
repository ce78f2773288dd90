#include "update/UpdateWorkers.h"

#include <juce_events/juce_events.h>

namespace oskel
{

//==============================================================================
UpdateService::BackgroundRefreshThread::BackgroundRefreshThread (UpdateService& owner)
    : juce::Thread ("OskelUpdateRefresh"), service (owner)
{
    addListener (this);
}

UpdateService::BackgroundRefreshThread::~BackgroundRefreshThread()
{
    stopThread (3000);
    removeListener (this);
}

void UpdateService::BackgroundRefreshThread::start()
{
    if (isThreadRunning())
        return;

    connection.reset();
    startThread();
}

void UpdateService::BackgroundRefreshThread::run()
{
    service.runBackgroundRefresh (connection);
    connection.close();
}

void UpdateService::BackgroundRefreshThread::exitSignalSent()
{
    connection.cancel();
}

//==============================================================================
UpdateService::UpdateCheckWorker::UpdateCheckWorker (UpdateService& owner)
    : juce::Thread ("OskelUpdateCheck"), service (owner)
{
    addListener (this);
}

UpdateService::UpdateCheckWorker::~UpdateCheckWorker()
{
    callback.drop();

    stopThread (2500);
    removeListener (this);
}

void UpdateService::UpdateCheckWorker::trigger (std::function<void (UpdateCheckResult)> onFinished)
{
    stopThread (1500);
    callback.set (std::move (onFinished));

    service.checkInProgress = true;
    ++service.stateRevision;
    connection.reset();
    startThread();
}

void UpdateService::UpdateCheckWorker::run()
{
    const auto result = service.runManualCheck (connection);
    connection.close();

    service.checkInProgress = false;
    ++service.stateRevision;

    // A check is only stopped by a newer request or by the service going
    // away; its failure would then be an artefact of the stop, so its
    // callback is dropped (the newer request's callback replaces it).
    if (threadShouldExit())
        callback.drop();
    else
        callback.post (result);
}

void UpdateService::UpdateCheckWorker::exitSignalSent()
{
    connection.cancel();
}

//==============================================================================
UpdateService::InstallerDownloadWorker::InstallerDownloadWorker (UpdateService& owner)
    : juce::Thread ("OskelUpdateDownloader"), service (owner)
{
    addListener (this);
}

UpdateService::InstallerDownloadWorker::~InstallerDownloadWorker()
{
    callback.drop();

    signalThreadShouldExit();
    stopThread (3000);
    removeListener (this);
}

void UpdateService::InstallerDownloadWorker::trigger (std::function<void (InstallerDownloadResult)> onFinished)
{
    signalThreadShouldExit();
    stopThread (2000);
    callback.set (std::move (onFinished));

    service.setFinishedDownload (std::nullopt);
    service.downloadedBytes = 0;
    service.totalBytes = 0;
    service.downloadProgress = 0.0f;
    service.downloadInProgress = true;
    ++service.stateRevision;
    connection.reset();
    startThread();
}

void UpdateService::InstallerDownloadWorker::run()
{
    const auto result = service.runInstallerDownload (connection, *this);
    connection.close();

    // Reported to the service before the flag drops, so whoever sees the
    // download end finds its result, also with no callback left to call.
    service.setFinishedDownload (result);
    service.downloadInProgress = false;
    ++service.stateRevision;

    callback.post (result);
}

void UpdateService::InstallerDownloadWorker::exitSignalSent()
{
    connection.cancel();
}

} // namespace oskel
