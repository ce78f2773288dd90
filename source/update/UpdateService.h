#pragma once

#include <KorvuVersion.h>

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace oskel
{

class CancellableGet;

/**
    Finds out whether a newer release exists and downloads its installer.

    It asks the release web service for a small JSON manifest, keeps what it
    learned in a JSON state file so the answer survives restarts, and
    downloads the installer into a folder of its own through a part file,
    checking its SHA-512 when the manifest gives one.

    Threads: the public operations run on the message thread. Three threads
    of the service do the network work: a background refresh (silent), a
    worker for the checks the user asks for and one for the installer
    download. Their callbacks are posted to the message thread
    with juce::MessageManager::callAsync, at most once per request; a new
    request replaces a callback that has not been called yet, and callbacks
    still pending when the service is destroyed are dropped. The release
    strings are guarded by a lock; flags and progress are atomics that any
    thread may read.

    Only https addresses are contacted (plain http on the loopback host only);
    a manifest or state file naming any other address has that address
    treated as empty.
*/
class UpdateService
{
public:
    /** The addresses and identity the service works with; not user-editable. */
    struct Settings
    {
        /** Base address of the release web service: scheme and host, no trailing slash. */
        juce::String apiBaseUrl;
        /** Sent to the service and used in installer file names. */
        juce::String productId;
        /** The product's web page: the initial download page. */
        juce::String websiteUrl;
        /** The current macOS disk image (".dmg"): the manifest's default and the fallback download. */
        juce::String defaultDiskImageUrl;
        /** The current macOS installer package (".pkg"): used when the chosen installer address is unusable. */
        juce::String defaultInstallerPackageUrl;

        /** The production values. */
        static Settings defaults();
    };

    struct UpdateCheckResult
    {
        bool success = false;
        bool updateAvailable = false;
        juce::String latestVersion;
        int latestBuild = 0;
        juce::String releaseNotes;
        juce::String errorMessage;
    };

    struct InstallerDownloadResult
    {
        bool success = false;
        bool cancelled = false;
        /** True only when the file's SHA-512 matched a 128-digit checksum; an installer without it should not be opened blindly. */
        bool verified = false;
        /** Full path of the finished file. */
        juce::String installerPath;
        juce::String errorMessage;
    };

    /**
        What construction does. `enabled` loads the state file and starts one
        background refresh; `disabled` only loads (tests stay off the
        network); `deferred` touches neither disk nor network until
        beginDeferredStartup(), so a plug-in that a host merely scans or
        renders offline never reaches the network.
    */
    enum class StartupRefresh
    {
        enabled,
        disabled,
        deferred
    };

    /** This build's release, from VERSION and BUILD_NUMBER at the project root. */
    static constexpr const char* kInstalledVersion = KORVU_VERSION_STRING;
    static constexpr int kInstalledBuild = KORVU_BUILD_NUMBER;
    static constexpr const char* kStateFileName = "update_state_v1.json";

    /**
        Loads the state file and, unless told otherwise, starts one background
        refresh. applicationDataRoot stands in for the user's application data
        directory; an empty File means the real one.
    */
    explicit UpdateService (Settings settings = Settings::defaults(),
                            juce::File applicationDataRoot = {},
                            StartupRefresh startupRefresh = StartupRefresh::enabled);

    /** Cancels a download and stops the three threads; pending callbacks are dropped. */
    ~UpdateService();

    const Settings& getSettings() const noexcept { return settings; }

    //==============================================================================
    /** "v" + kInstalledVersion + " (Build " + kInstalledBuild + ")", e.g. "v1.0.0 (Build 37)". */
    static juce::String getInstalledVersionLabel();

    juce::String getLatestVersionString() const;
    int getLatestBuildNumber() const;
    /** "v" + version, and " (Build n)" when the build is above 0. */
    juce::String getLatestVersionDisplayLabel() const;
    juce::String getLatestReleaseNotes() const;
    /** The page to open in the browser. */
    juce::String getUpdateDownloadUrl() const;
    /** The installer file to download, or the download page when none is known. */
    juce::String getDirectInstallerUrl() const;
    /** The expected SHA-512 of the installer as the manifest gave it (may be empty). */
    juce::String getDirectInstallerChecksum() const;

    bool isUpdateAvailable() const noexcept { return updateAvailable.load(); }
    bool getAutoCheckUpdates() const noexcept { return autoCheckUpdates.load(); }
    bool isCheckInProgress() const noexcept { return checkInProgress.load(); }
    bool isDownloadInProgress() const noexcept { return downloadInProgress.load(); }
    /** 0 to 1. */
    float getDownloadProgress() const noexcept { return downloadProgress.load(); }
    std::int64_t getDownloadedBytes() const noexcept { return downloadedBytes.load(); }
    /** The expected length, 0 while not known. */
    std::int64_t getTotalBytes() const noexcept { return totalBytes.load(); }
    /** Goes up on every visible change, so a view knows when to repaint. */
    std::int64_t getStateRevision() const noexcept { return stateRevision.load(); }

    //==============================================================================
    /** After a deferred construction: loads the state file and starts the background refresh, once. Otherwise does nothing. */
    void beginDeferredStartup();

    /** Stores and saves the setting; switching it on starts a background refresh if none is running. */
    void setAutoCheckUpdates (bool shouldCheck);
    /** Starts a silent background refresh unless one is running. */
    void refreshBackgroundStatusAsync();
    bool isBackgroundRefreshRunning() const;
    /** Checks now; the callback gets the result on the message thread. */
    void checkForUpdatesNowAsync (std::function<void (UpdateCheckResult)> onFinished);
    /** Downloads the installer; the callback gets the result on the message thread. */
    void startInstallerDownloadAsync (std::function<void (InstallerDownloadResult)> onFinished);
    /** Asks a running download to stop; it then reports a cancelled result. */
    void cancelInstallerDownload();

    /**
        The latest download's result once it has finished, whoever started it
        and whether or not its callback still had anyone to call: a view that
        was closed and opened again learns here how the download ended.
        Empty while a download runs and before the first one.
    */
    std::optional<InstallerDownloadResult> getFinishedDownload() const;
    /**
        The finished download's result for the one view that acts on it (opens
        the installer, removes an unverified one); every later call, from any
        view, gets nothing until the next download finishes.
    */
    std::optional<InstallerDownloadResult> takeFinishedDownloadToHandle();
    /** Reads the state file again (another instance may have written it). */
    void reloadFromDisk();

    //==============================================================================
    /** True if remote is newer than local, comparing major, minor and patch as integers. */
    static bool isRemoteVersionNewer (const juce::String& localVersion, const juce::String& remoteVersion);
    /** Version first; with equal versions, the larger build wins when both builds are above 0. */
    static bool isRemoteUpdateNewer (const juce::String& localVersion, int localBuild,
                                     const juce::String& remoteVersion, int remoteBuild);
    /** "Oskel-" + product + "-Update-v" + version digits and dots ("latest" if none) + "-b" + build (when above 0). */
    static juce::String getInstallerBaseName (const juce::String& productId, const juce::String& version, int build);

    //==============================================================================
    /** The data folder; its "Oskel" and "Korvu" folders are created when missing. */
    juce::File getDataFolder() const;
    juce::File getUpdateStateFile() const;
    /** "Updates" in the data folder, created when asked for. */
    juce::File getUpdatesDownloadDir() const;

    /** GETs apiBaseUrl + path as JSON; a void var when no stream opened. status receives the HTTP status, 0 if none. */
    juce::var getJsonFromApi (const juce::String& path, int& status) const;
    /** Applies a release manifest (see the .cpp); anything but a JSON object with a "latest_version" changes nothing. */
    void updateVersionInfoFromResponse (const juce::var& manifest);

    void saveUpdateStateToDisk();
    void loadUpdateStateFromDisk();

private:
    class NetworkThread;
    class BackgroundRefreshThread;
    template <typename Job>
    class RequestWorker;
    struct CheckJob;
    struct DownloadJob;

    struct InstallerChoice
    {
        juce::String address, checksum;
    };

    static bool isUpdateAvailableFor (const juce::String& version, int build);
    juce::String getManifestPath() const;
    juce::var fetchJson (CancellableGet& connection, const juce::String& path, int& status) const;

    void runBackgroundRefresh (CancellableGet& connection);
    UpdateCheckResult runManualCheck (CancellableGet& connection);
    InstallerDownloadResult runInstallerDownload (CancellableGet& connection, const juce::Thread& thread);
    void setFinishedDownload (std::optional<InstallerDownloadResult> result);
    InstallerDownloadResult streamDownload (juce::InputStream& stream, const juce::File& target, const juce::File& partFile,
                                            const juce::String& expectedChecksum, const juce::Thread& thread);

    const Settings settings;
    const juce::File applicationDataRoot;
    bool startupDeferred = false;

    // Guards the release strings and build; fileLock orders state-file reads
    // and writes (taken before stateLock, never after it).
    juce::CriticalSection stateLock, fileLock;
    juce::String latestVersion { kInstalledVersion };
    int latestBuild = kInstalledBuild;
    juce::String releaseNotes;
    juce::String downloadPageUrl;
    juce::String directInstallerUrl;
    juce::String directInstallerSha512;
    std::optional<InstallerDownloadResult> finishedDownload;
    bool finishedDownloadHandled = false;

    std::atomic<bool> updateAvailable { false };
    std::atomic<bool> autoCheckUpdates { true };
    std::atomic<bool> checkInProgress { false };
    std::atomic<bool> downloadInProgress { false };
    std::atomic<float> downloadProgress { 0.0f };
    std::atomic<std::int64_t> downloadedBytes { 0 };
    std::atomic<std::int64_t> totalBytes { 0 };
    std::atomic<std::int64_t> stateRevision { 1 };

    std::unique_ptr<RequestWorker<DownloadJob>> downloadWorker;
    std::unique_ptr<RequestWorker<CheckJob>> checkWorker;
    std::unique_ptr<BackgroundRefreshThread> backgroundThread;

    JUCE_DECLARE_NON_COPYABLE (UpdateService)
};

} // namespace oskel
