/*
 * Fetches an installer into a ".part" file and renames it once it is complete and, where a
 * checksum is known, matches. runInstallerDownload() chooses the address and file names, opens the
 * connection and tries a disk image if the package cannot be had; streamDownload() copies and
 * hashes the data, and moveIntoPlace() finishes. The thread's exit flag ends the work between
 * chunks. Progress goes out through the service's members, the outcome through the returned
 * result.
 */
#include "update/Sha512.h"
#include "update/UpdateConnection.h"
#include "update/UpdateService.h"

namespace oskel
{
namespace
{
    // Also the smallest download accepted as complete, so changing the read size moves that limit
    // too.
    constexpr int kChunkBytes = 65536;
    constexpr int kPartFileBufferBytes = 16384;
    constexpr int kConnectionTimeoutMs = 12000;
    constexpr int kMaxRedirects = 5;
    constexpr int kSha512HexLength = 128;

    using Result = UpdateService::InstallerDownloadResult;

    Result failure (const juce::String& message)
    {
        Result result;
        result.errorMessage = message;
        return result;
    }

    Result cancelledResult()
    {
        auto result = failure ("Download cancelled.");
        result.cancelled = true;
        return result;
    }

    /** A complete part file, checked against its checksum when it has one, moved to where it belongs. */
    Result moveIntoPlace (const juce::File& partFile, const juce::File& target, bool checked, bool checksumMatches)
    {
        // This test comes before the target is touched, so an installer from an earlier download
        // survives a failed checksum.
        if (checked && ! checksumMatches)
        {
            partFile.deleteFile();
            return failure ("Installer checksum verification failed. Please retry in a moment.");
        }

        target.deleteFile();
        if (! partFile.moveFileTo (target))
        {
            partFile.deleteFile();
            return failure ("Could not finalize downloaded installer file.");
        }

        Result result;
        result.success = true;
        // False means that no checksum was compared, not that one failed; a mismatch has already
        // returned as a failure.
        result.verified = checked;
        result.installerPath = target.getFullPathName();
        return result;
    }

    // Looks at the very end of the address, so "setup.pkg?x=1" does not count as an installer.
    bool hasInstallerExtension (const juce::String& address)
    {
        return address.endsWithIgnoreCase (".pkg") || address.endsWithIgnoreCase (".dmg") || address.endsWithIgnoreCase (".exe");
    }

    juce::String extensionOf (const juce::String& address)
    {
        if (address.endsWithIgnoreCase (".exe"))
            return ".exe";
        if (address.endsWithIgnoreCase (".dmg"))
            return ".dmg";
        // Also the answer for an address with none of the three endings, which the default package
        // address may be.
        return ".pkg";
    }
} // namespace

UpdateService::InstallerDownloadResult UpdateService::runInstallerDownload (CancellableGet& connection, const juce::Thread& thread)
{
    juce::String address, expectedChecksum, version;
    int build = 0;

    {
        // Takes all the values in one hold of the lock, then lets go, so the lock is not held
        // during the slow network work.
        const juce::ScopedLock sl (stateLock);
        address = directInstallerUrl.isNotEmpty() ? directInstallerUrl : downloadPageUrl;
        expectedChecksum = directInstallerSha512.trim().toLowerCase();
        version = latestVersion;
        build = latestBuild;
    }

    // A web page is not an installer: fall back to the current package, whose
    // checksum the manifest did not give.
    if (address.isEmpty() || ! hasInstallerExtension (address))
    {
        address = settings.defaultInstallerPackageUrl;
        expectedChecksum.clear();
    }

    const auto folder = getUpdatesDownloadDir();
    const auto baseName = getInstallerBaseName (settings.productId, version, build);
    const auto extension = extensionOf (address);
    const auto target = folder.getChildFile (baseName + extension);
    const auto partFile = folder.getChildFile (baseName + extension + ".part");

    // juce::FileOutputStream appends to an existing file, so leftovers from an interrupted run
    // would end up in front of the new data.
    partFile.deleteFile();

    CancellableGet::Options options;
    options.connectionTimeoutMs = kConnectionTimeoutMs;
    options.maxRedirects = kMaxRedirects;

    // open() can return a stream for an error page, hence the status test beside the null test.
    int status = 0;
    if (auto* stream = connection.open (address, options, status); stream != nullptr && status < 400)
        return streamDownload (*stream, target, partFile, expectedChecksum, thread);

    connection.close();

    // A missing package may still exist as a disk image.
    if (address.endsWithIgnoreCase (".pkg"))
    {
        status = 0;
        if (auto* stream = connection.open (settings.defaultDiskImageUrl, options, status); stream != nullptr && status < 400)
        {
            const auto diskImagePart = folder.getChildFile (baseName + ".dmg.part");
            diskImagePart.deleteFile();
            // The checksum is left empty because the known one belongs to the other file and could
            // not match. The disk image therefore comes back with verified false.
            return streamDownload (*stream, folder.getChildFile (baseName + ".dmg"), diskImagePart, {}, thread);
        }

        connection.close();
    }

    // Cancelling while connecting aborts the connection; report it as the
    // cancellation it is, not as a network failure.
    if (thread.threadShouldExit())
        return cancelledResult();

    return failure ("Could not download installer from " + juce::URL (settings.defaultInstallerPackageUrl).getDomain()
                    + " (check connection or firewall).");
}

UpdateService::InstallerDownloadResult UpdateService::streamDownload (juce::InputStream& stream, const juce::File& target,
                                                                      const juce::File& partFile, const juce::String& expectedChecksum,
                                                                      const juce::Thread& thread)
{
    // Zero or less means the server did not say how long the body is; totalBytes is then left
    // alone here.
    const auto expectedLength = stream.getTotalLength();
    if (expectedLength > 0)
        totalBytes = expectedLength;

    // The checksum is computed chunk by chunk, so the file never has to be
    // held in memory.
    const auto checkDigest = expectedChecksum.length() == kSha512HexLength;
    Sha512 digest;

    auto out = std::make_unique<juce::FileOutputStream> (partFile, kPartFileBufferBytes);
    if (out->failedToOpen())
        return failure ("Unable to write temporary update file to disk.");

    // Closes the file before deleting it, since Windows refuses to delete a file that is still
    // open.
    const auto discardPartFile = [&out, &partFile]
    {
        out.reset();
        partFile.deleteFile();
    };

    juce::HeapBlock<char> chunk (kChunkBytes);
    std::int64_t received = 0;

    while (! stream.isExhausted())
    {
        if (thread.threadShouldExit())
            break;

        // A read error and the normal end both leave the loop here; the checks after it tell them
        // apart.
        const auto numRead = stream.read (chunk.get(), kChunkBytes);
        if (numRead <= 0)
            break;

        if (! out->write (chunk.get(), (size_t) numRead))
        {
            discardPartFile();
            return failure ("Disk write error while saving update.");
        }

        if (checkDigest)
            digest.update (chunk.get(), (size_t) numRead);

        // The progress is capped at 0.99 because the file still has to be checked and moved. With
        // 131072 bytes expected, the first full chunk gives 0.5 and the last one 0.99 instead of
        // 1.
        received += numRead;

        // Progress before the byte count, so a reader that sees the count sees its progress.
        if (expectedLength > 0)
            downloadProgress = juce::jmin ((float) ((double) received / (double) expectedLength), 0.99f);

        downloadedBytes = received;
    }

    // Also catches a cancel that aborted the read in progress.
    if (thread.threadShouldExit())
    {
        out->flush();
        discardPartFile();
        return cancelledResult();
    }

    // Up to 16384 bytes may still sit in the stream's buffer, so a full disk may show only after
    // this flush.
    out->flush();
    if (out->getStatus().failed())
    {
        discardPartFile();
        return failure ("Disk write error while saving update.");
    }

    // 65535 bytes fail and 65536 pass, which rejects a short text page sent in place of an
    // installer. When the length is unknown, this minimum is the only test.
    const auto complete = received > kChunkBytes - 1 && (expectedLength <= 0 || received >= expectedLength);
    if (! complete)
    {
        discardPartFile();
        return failure ("Download interrupted before completion. Please try again.");
    }

    // The file must be closed before it is moved, and its last bytes must be on their way to disk.
    out.reset();

    // The && skips finishAsHex() when there is nothing to compare, and moveIntoPlace() then
    // ignores its last argument.
    auto result = moveIntoPlace (partFile, target, checkDigest, checkDigest && digest.finishAsHex().equalsIgnoreCase (expectedChecksum));
    if (result.success)
        downloadProgress = 1.0f;
    return result;
}

} // namespace oskel
