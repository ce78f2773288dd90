/*
 * Keeps what is known about the newest release and shares it between the panels and the worker
 * threads. A manifest fetched by the background refresh or a manual check goes through
 * updateVersionInfoFromResponse into the members, then into a small JSON file that is read back at
 * the next start. stateLock guards the release fields and the finished download, while fileLock
 * serialises reading and writing the file. Where both are needed, fileLock is taken first; the
 * opposite order could deadlock. stateRevision is raised after a change, so a reader who sees a
 * new number finds the new state.
 */
#include "update/UpdateService.h"

#include "update/UpdateConnection.h"
#include "update/UpdateWorkers.h"

#include <utility>

namespace oskel
{
namespace
{
    /**
        JUCE's JSON writer escapes characters beyond the Basic Multilingual
        Plane as UTF-16 surrogate pairs, but its reader decodes each half on
        its own, so an emoji in the release notes would come back as two
        broken characters. Joins such pairs; lone halves become U+FFFD.
    */
    juce::String joinSurrogatePairs (const juce::String& text)
    {
        // The two ranges don't overlap, so a code unit is a high half, a low half or an ordinary
        // character.
        const auto isHigh = [] (juce::juce_wchar c) { return c >= 0xd800 && c <= 0xdbff; };
        const auto isLow = [] (juce::juce_wchar c) { return c >= 0xdc00 && c <= 0xdfff; };

        auto found = false;
        // Most texts contain no halves, so they are returned as they came, without being rebuilt.
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            found = found || isHigh (*p) || isLow (*p);

        if (! found)
            return text;

        juce::Array<juce::juce_wchar> characters;
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            auto c = p.getAndAdvance();

            // Looking ahead at the end of the text reads the terminating 0, which is no low half,
            // so a trailing high half becomes U+FFFD. Example: 0xD83D and 0xDE00 give 0x10000 +
            // (0x3D << 10) + 0x200 = 0x1F600.
            if (isHigh (c) && isLow (*p))
                c = 0x10000 + ((c - 0xd800) << 10) + (p.getAndAdvance() - 0xdc00);
            else if (isHigh (c) || isLow (c))
                c = 0xfffd;

            characters.add (c);
        }

        // CharPointer_UTF32 carries no length; the String constructor reads until this zero.
        characters.add (0);
        return juce::String (juce::CharPointer_UTF32 (characters.getRawDataPointer()));
    }

    /** A string value, trimmed; fallback when the key is missing. */
    juce::String readString (const juce::var& object, const char* key, const juce::String& fallback = {})
    {
        return joinSurrogatePairs (object.getProperty (key, fallback).toString().trim());
    }

    /** An address value, trimmed and emptied when the address may not be contacted. */
    juce::String readAddress (const juce::var& object, const char* key, const juce::String& fallback = {})
    {
        return UpdateAddressPolicy::filter (readString (object, key, fallback));
    }

    juce::String hostNameOf (const juce::String& address)
    {
        return juce::URL (address).getDomain();
    }
} // namespace

//==============================================================================
UpdateService::Settings UpdateService::Settings::defaults()
{
    Settings s;
    s.apiBaseUrl = "https://updates.oskel.audio";
    s.productId = "korvu";
    s.websiteUrl = "https://oskel.audio/korvu";
    s.defaultDiskImageUrl = "https://downloads.oskel.audio/korvu/Korvu-latest-mac.dmg";
    s.defaultInstallerPackageUrl = "https://downloads.oskel.audio/korvu/Korvu-latest-mac.pkg";
    return s;
}

// downloadPageUrl is set from the member `settings`, as the parameter has been moved from by then;
// `settings` must therefore stay declared before it in the class. An empty dataRoot selects the
// user's own application data folder. The workers are created in every mode, so a manual check
// doesn't depend on the startup refresh.
UpdateService::UpdateService (Settings settingsToUse, juce::File dataRoot, StartupRefresh startupRefresh)
    : settings (std::move (settingsToUse)),
      applicationDataRoot (dataRoot == juce::File() ? juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                                    : dataRoot),
      downloadPageUrl (settings.websiteUrl)
{
    downloadWorker = std::make_unique<RequestWorker<DownloadJob>> (*this);
    checkWorker = std::make_unique<RequestWorker<CheckJob>> (*this);
    backgroundThread = std::make_unique<BackgroundRefreshThread> (*this);

    // Leaves before touching the disk or starting the thread; beginDeferredStartup does both
    // later.
    if (startupRefresh == StartupRefresh::deferred)
    {
        startupDeferred = true;
        return;
    }

    loadUpdateStateFromDisk();

    if (startupRefresh == StartupRefresh::enabled)
        backgroundThread->start();
}

void UpdateService::beginDeferredStartup()
{
    // The exchange clears the flag while testing it, so a second call, or one on a service that
    // wasn't deferred, does nothing.
    if (! std::exchange (startupDeferred, false))
        return;

    loadUpdateStateFromDisk();
    backgroundThread->start();
}

UpdateService::~UpdateService()
{
    // The download first (it may be writing into our folder), then the
    // check, then the background refresh; each reads this object's state.
    downloadWorker.reset();
    checkWorker.reset();
    backgroundThread.reset();
}

//==============================================================================
juce::String UpdateService::getInstalledVersionLabel()
{
    return "v" + juce::String (kInstalledVersion) + " (Build " + juce::String (kInstalledBuild) + ")";
}

// Like the getters below, returns a copy made under the lock, because a worker thread may replace
// the value at any moment. Two separate calls can therefore see two different releases.
juce::String UpdateService::getLatestVersionString() const
{
    const juce::ScopedLock sl (stateLock);
    return latestVersion;
}

int UpdateService::getLatestBuildNumber() const
{
    const juce::ScopedLock sl (stateLock);
    return latestBuild;
}

// Version and build are read under one lock, so they belong together. Build 0 counts as unknown
// and is left out: "v1.5.0 (Build 12)", or just "v1.5.0".
juce::String UpdateService::getLatestVersionDisplayLabel() const
{
    const juce::ScopedLock sl (stateLock);
    auto label = "v" + latestVersion;
    if (latestBuild > 0)
        label << " (Build " << latestBuild << ")";
    return label;
}

juce::String UpdateService::getLatestReleaseNotes() const
{
    const juce::ScopedLock sl (stateLock);
    return releaseNotes;
}

juce::String UpdateService::getUpdateDownloadUrl() const
{
    const juce::ScopedLock sl (stateLock);
    return downloadPageUrl;
}

// Falls back to the download page while no installer address is known, so the result need not
// point at an installer.
juce::String UpdateService::getDirectInstallerUrl() const
{
    const juce::ScopedLock sl (stateLock);
    return directInstallerUrl.isNotEmpty() ? directInstallerUrl : downloadPageUrl;
}

juce::String UpdateService::getDirectInstallerChecksum() const
{
    const juce::ScopedLock sl (stateLock);
    return directInstallerSha512;
}

//==============================================================================
void UpdateService::setAutoCheckUpdates (bool shouldCheck)
{
    // Set before the thread starts, because runBackgroundRefresh reads this flag and returns at
    // once while it is off. Switching it on thus looks for an update right away.
    autoCheckUpdates = shouldCheck;
    saveUpdateStateToDisk();
    ++stateRevision;

    if (shouldCheck)
        backgroundThread->start();
}

void UpdateService::refreshBackgroundStatusAsync()
{
    backgroundThread->start();
}

bool UpdateService::isBackgroundRefreshRunning() const
{
    return backgroundThread->isThreadRunning();
}

void UpdateService::checkForUpdatesNowAsync (std::function<void (UpdateCheckResult)> onFinished)
{
    checkWorker->trigger (std::move (onFinished));
}

void UpdateService::startInstallerDownloadAsync (std::function<void (InstallerDownloadResult)> onFinished)
{
    downloadWorker->trigger (std::move (onFinished));
}

// Only raises the worker's exit flag and returns without waiting, so the download may still be
// running for a moment afterwards.
void UpdateService::cancelInstallerDownload()
{
    downloadWorker->signalThreadShouldExit();
}

std::optional<UpdateService::InstallerDownloadResult> UpdateService::getFinishedDownload() const
{
    const juce::ScopedLock sl (stateLock);
    return finishedDownload;
}

// Hands out each finished download once. Testing and marking happen under the same lock, so of two
// panels asking together only one gets the result; the other can still read it through
// getFinishedDownload.
std::optional<UpdateService::InstallerDownloadResult> UpdateService::takeFinishedDownloadToHandle()
{
    const juce::ScopedLock sl (stateLock);
    if (! finishedDownload.has_value() || finishedDownloadHandled)
        return std::nullopt;
    finishedDownloadHandled = true;
    return finishedDownload;
}

// A new result counts as unhandled again. Passing nullopt clears the previous one.
void UpdateService::setFinishedDownload (std::optional<InstallerDownloadResult> result)
{
    const juce::ScopedLock sl (stateLock);
    finishedDownload = std::move (result);
    finishedDownloadHandled = false;
}

void UpdateService::reloadFromDisk()
{
    loadUpdateStateFromDisk();
}

//==============================================================================
bool UpdateService::isRemoteVersionNewer (const juce::String& localVersion, const juce::String& remoteVersion)
{
    const auto local = juce::StringArray::fromTokens (localVersion.trim(), ".", {});
    const auto remote = juce::StringArray::fromTokens (remoteVersion.trim(), ".", {});

    // Major, minor and patch only; a fourth component is not compared.
    for (int i = 0; i < 3; ++i)
    {
        const auto l = local[i].getIntValue();
        const auto r = remote[i].getIntValue();
        if (l != r)
            return r > l;
    }

    return false;
}

// The second call, with the arguments swapped, rules out an older version whose build number
// happens to be higher. Builds decide only between equal versions and only when both are known:
// 1.4.0 build 7 against 1.4.0 build 9 is an update, against build 0 it is not.
bool UpdateService::isRemoteUpdateNewer (const juce::String& localVersion, int localBuild,
                                         const juce::String& remoteVersion, int remoteBuild)
{
    if (isRemoteVersionNewer (localVersion, remoteVersion))
        return true;
    if (isRemoteVersionNewer (remoteVersion, localVersion))
        return false;
    return localBuild > 0 && remoteBuild > 0 && localBuild < remoteBuild;
}

bool UpdateService::isUpdateAvailableFor (const juce::String& version, int build)
{
    return isRemoteUpdateNewer (kInstalledVersion, kInstalledBuild, version, build);
}

// Gives the name without an extension. Version "1.5.0 beta" with build 12 and product "korvu"
// becomes "Oskel-korvu-Update-v1.5.0-b12"; a build below 1 adds no suffix.
juce::String UpdateService::getInstallerBaseName (const juce::String& productId, const juce::String& version, int build)
{
    // Only digits and dots reach the file name, whatever the manifest sent.
    auto versionPart = version.retainCharacters ("0123456789.");
    if (versionPart.isEmpty())
        versionPart = "latest";

    auto name = "Oskel-" + productId + "-Update-v" + versionPart;
    if (build >= 1)
        name << "-b" << build;
    return name;
}

//==============================================================================
juce::File UpdateService::getDataFolder() const
{
    // Beside the standalone app's settings: ~/Library/Application Support/Oskel/Korvu
    // on macOS, and the conventional settings place elsewhere (~/.config/Oskel/Korvu).
   #if JUCE_MAC
    const auto base = applicationDataRoot.getChildFile ("Application Support");
   #else
    const auto base = applicationDataRoot;
   #endif
    // createDirectory also makes missing parents and accepts an existing folder. Its result isn't
    // examined, so a caller may receive a folder that could not be created.
    const auto folder = base.getChildFile ("Oskel").getChildFile ("Korvu");
    folder.createDirectory();
    return folder;
}

juce::File UpdateService::getUpdateStateFile() const
{
    return getDataFolder().getChildFile (kStateFileName);
}

juce::File UpdateService::getUpdatesDownloadDir() const
{
    const auto folder = getDataFolder().getChildFile ("Updates");
    folder.createDirectory();
    return folder;
}

//==============================================================================
juce::String UpdateService::getManifestPath() const
{
    return "/v1/version?product=" + settings.productId;
}

// Blocks the calling thread until the answer is complete or fails. The connection is local, so no
// other thread can cancel it.
juce::var UpdateService::getJsonFromApi (const juce::String& path, int& status) const
{
    CancellableGet connection;
    return fetchJson (connection, path, status);
}

// Returns a void var when the connection fails or the text isn't JSON, which callers detect with
// isObject(). The connection belongs to the caller and can serve to cancel the request from
// outside.
juce::var UpdateService::fetchJson (CancellableGet& connection, const juce::String& path, int& status) const
{
    status = 0;

    CancellableGet::Options options;
    options.extraHeaders = "Accept: application/json\r\n";
    options.connectionTimeoutMs = 6000;

    auto* stream = connection.open (settings.apiBaseUrl + path, options, status);
    if (stream == nullptr)
        return {};

    // The status is not checked: an error page is simply not a manifest.
    const auto text = stream->readEntireStreamAsString();
    // The whole text has been copied out by now; the stream must not be used after this.
    connection.close();
    return juce::JSON::parse (text);
}

// Takes over the release described by a manifest. A manifest that is no object or names no version
// changes nothing, so the release known before stays.
void UpdateService::updateVersionInfoFromResponse (const juce::var& manifest)
{
    if (! manifest.isObject())
        return;

    const auto version = readString (manifest, "latest_version");
    const auto build = (int) manifest.getProperty ("latest_build", 0);
    const auto notes = readString (manifest, "release_notes");
    const auto diskImageUrl = readAddress (manifest, "download_url_mac", settings.defaultDiskImageUrl);
    const auto packageUrl = readAddress (manifest, "installer_pkg_url_mac");
    const auto packageChecksum = readString (manifest, "sha512_pkg_mac");
    const auto diskImageChecksum = readString (manifest, "sha512_dmg_mac");

    // The package is preferred unless only the disk image can be verified.
    const auto usePackage = packageUrl.isNotEmpty() && (packageChecksum.isNotEmpty() || diskImageChecksum.isEmpty());
    // Address and checksum are chosen as a pair, so one file is never checked against the other's
    // sum. A package without a checksum thus loses to a disk image that has one, but wins when
    // neither has.
    const InstallerChoice installer = usePackage ? InstallerChoice { packageUrl, packageChecksum }
                                                 : InstallerChoice { diskImageUrl, diskImageChecksum };

    if (version.isEmpty())
        return;

    const auto available = isUpdateAvailableFor (version, build);

    {
        const juce::ScopedLock sl (stateLock);
        latestVersion = version;
        latestBuild = build;
        releaseNotes = notes;
        if (diskImageUrl.isNotEmpty())
            downloadPageUrl = diskImageUrl;
        if (installer.address.isNotEmpty())
            directInstallerUrl = installer.address;
        // Replaced even when empty, unlike the addresses, so that an earlier release's checksum
        // doesn't linger.
        directInstallerSha512 = installer.checksum;
    }

    // stateLock has been released here, as it must be: saving takes fileLock first and then
    // stateLock.
    updateAvailable = available;
    saveUpdateStateToDisk();
    ++stateRevision;
}

//==============================================================================
void UpdateService::saveUpdateStateToDisk()
{
    // Held to the end, so that two threads saving at once can't write an older state over a newer
    // one.
    const juce::ScopedLock fl (fileLock);

    auto* object = new juce::DynamicObject();
    // This var owns the object by reference count; the raw pointer is valid only while it lives.
    const juce::var state (object);
    object->setProperty ("auto_check_updates", autoCheckUpdates.load());

    {
        // Covers just the copying. The file is written after its release, so getters don't wait
        // for the disk.
        const juce::ScopedLock sl (stateLock);
        object->setProperty ("latest_version", latestVersion);
        object->setProperty ("latest_build", latestBuild);
        object->setProperty ("release_notes", releaseNotes);
        object->setProperty ("download_url", downloadPageUrl);
        object->setProperty ("direct_installer_url", directInstallerUrl);
        object->setProperty ("direct_installer_sha512", directInstallerSha512);
    }

    // replaceWithText writes a temporary file and moves it over the old one,
    // so another instance never reads half a file.
    getUpdateStateFile().replaceWithText (juce::JSON::toString (state, true, 15), false, false, "\n");
}

// Without a file, or with one that holds no JSON object, everything keeps its present value. The
// auto-check setting is applied even when no release is stored, and counts as on when its key is
// missing.
void UpdateService::loadUpdateStateFromDisk()
{
    const juce::ScopedLock fl (fileLock);

    const auto file = getUpdateStateFile();
    if (! file.existsAsFile())
        return;

    const auto state = juce::JSON::parse (file.loadFileAsString());
    if (! state.isObject())
        return;

    autoCheckUpdates = (bool) state.getProperty ("auto_check_updates", true);

    const auto version = readString (state, "latest_version");
    if (version.isNotEmpty())
    {
        // Addresses from the file pass the same filter as those from the manifest; one that is
        // rejected leaves the current address in place.
        const auto pageUrl = readAddress (state, "download_url");
        const auto installerUrl = readAddress (state, "direct_installer_url");

        const juce::ScopedLock sl (stateLock);
        latestVersion = version;
        latestBuild = (int) state.getProperty ("latest_build", 0);
        releaseNotes = readString (state, "release_notes");
        if (pageUrl.isNotEmpty())
            downloadPageUrl = pageUrl;
        if (installerUrl.isNotEmpty())
            directInstallerUrl = installerUrl;
        directInstallerSha512 = readString (state, "direct_installer_sha512");
    }

    // Worked out anew instead of being stored, because the installed version may have changed
    // since the file was written. After an update to 1.5.0, a stored 1.5.0 with the same build is
    // no longer offered.
    updateAvailable = isUpdateAvailableFor (getLatestVersionString(), getLatestBuildNumber());
    ++stateRevision;
}

//==============================================================================
void UpdateService::runBackgroundRefresh (CancellableGet& connection)
{
    if (! autoCheckUpdates.load())
        return;

    // Silent: the "ok" flag is not consulted and failures are not reported.
    int status = 0;
    const auto manifest = fetchJson (connection, getManifestPath(), status);
    if (manifest.isObject())
        updateVersionInfoFromResponse (manifest);
}

// Runs whether or not auto-check is on. Unlike the background refresh it requires "ok" to be true;
// a failed connection, an error page and a refusal all end in the same message and leave the known
// release untouched.
UpdateService::UpdateCheckResult UpdateService::runManualCheck (CancellableGet& connection)
{
    int status = 0;
    const auto manifest = fetchJson (connection, getManifestPath(), status);

    UpdateCheckResult result;

    if (manifest.isObject() && (bool) manifest.getProperty ("ok", false))
    {
        updateVersionInfoFromResponse (manifest);
        // The values are read back from the service, not from the manifest, so the result matches
        // what was kept. If the manifest named no version, they describe the release known before.
        result.success = true;
        result.updateAvailable = updateAvailable.load();
        result.latestVersion = getLatestVersionString();
        result.latestBuild = getLatestBuildNumber();
        result.releaseNotes = getLatestReleaseNotes();
    }
    else
    {
        result.errorMessage = "Could not reach " + hostNameOf (settings.apiBaseUrl) + ". Check your internet or host firewall settings.";
    }

    return result;
}

} // namespace oskel
