/*
 * Runs installer downloads of UpdateService against an HTTP server on the loopback interface and
 * checks what reaches the caller, the disk and the progress counters. A test puts replies on the
 * server, creates a service on a temporary data folder, announces a release if it needs one and
 * starts the download, whose result arrives in a shared log while the test pumps the message loop.
 * Tests that need a transfer caught half-way set a pause on the server before starting, act once
 * enough bytes or the pause are visible, and then release it.
 */
#include "UpdateTestSupport.h"
#include "update/Sha512.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

using oskel::UpdateService;
using KorvuTest::CallbackLog;
using KorvuTest::LoopbackHttpServer;

namespace
{
using DownloadLog = CallbackLog<UpdateService::InstallerDownloadResult>;

const char* const kInterrupted = "Download interrupted before completion. Please try again.";

juce::String sha512Of (const std::string& bytes)
{
    return oskel::Sha512::hexDigestOf (bytes.data(), bytes.size());
}

/** Downloads from a loopback server into a temporary data folder. */
class InstallerDownloadTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running against a server that has no port.
    void SetUp() override { ASSERT_TRUE (server.isListening()); }

    // With the startup refresh on, a request of the service's own could mix into the server's log,
    // which several tests compare exactly.
    std::unique_ptr<UpdateService> makeService()
    {
        return std::make_unique<UpdateService> (KorvuTest::loopbackSettings (server), root.get(), UpdateService::StartupRefresh::disabled);
    }

    /** Applies a release 2.0.0 build 50 whose installer is the given file on the server. */
    void announceRelease (UpdateService& service, const juce::String& installerPath, const juce::String& checksum,
                          const juce::String& version = "2.0.0", int build = 50)
    {
        // Reference counted: the juce::var made below takes it over and deletes it.
        auto* manifest = new juce::DynamicObject();
        manifest->setProperty ("latest_version", version);
        // The version and build end up in the installer's file name: 2.0.0 and 50 give v2.0.0-b50.
        manifest->setProperty ("latest_build", build);
        manifest->setProperty ("installer_pkg_url_mac", server.address (installerPath));
        manifest->setProperty ("sha512_pkg_mac", checksum);
        service.updateVersionInfoFromResponse (juce::var (manifest));
    }

    void serveFile (const std::string& path, const std::string& bytes)
    {
        LoopbackHttpServer::Reply reply;
        reply.body = bytes;
        server.setReply (path, reply);
    }

    /** Starts a download and pumps messages until its one callback arrived. */
    UpdateService::InstallerDownloadResult download (UpdateService& service)
    {
        const auto log = std::make_shared<DownloadLog>();
        service.startInstallerDownloadAsync (DownloadLog::recorder (log));
        // The callback arrives through the message loop, so blocking here without pumping would
        // wait in vain.
        EXPECT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return ! log->results.empty(); }));
        // Gives a wrongly repeated callback the chance to arrive before the results are counted.
        KorvuTest::drainMessages();

        EXPECT_EQ (log->results.size(), 1u);
        EXPECT_TRUE (log->allOnMessageThread);
        EXPECT_FALSE (service.isDownloadInProgress());
        // EXPECT does not leave the function, so a timeout reaches this line with an empty log.
        return log->results.empty() ? UpdateService::InstallerDownloadResult() : log->results.front();
    }

    juce::File updatesFolder() const { return KorvuTest::dataFolderUnder (root.get()).getChildFile ("Updates"); }

    /** Names of the files in the download folder, sorted. */
    juce::StringArray downloadedFiles() const
    {
        // Subfolders and their contents are not listed, and a missing folder gives an empty list.
        juce::StringArray names;
        for (const auto& f : updatesFolder().findChildFiles (juce::File::findFiles, false))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    static std::string contentsOf (const juce::String& path)
    {
        juce::MemoryBlock data;
        juce::File (path).loadFileAsData (data);
        return { static_cast<const char*> (data.getData()), data.getSize() };
    }

    // Declared first, so it is set up before the other members and torn down after them. The
    // services are local to the test bodies and are gone before these three.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    KorvuTest::ScopedTempFolder root;
    LoopbackHttpServer server;
};

//==============================================================================
TEST_F (InstallerDownloadTest, VerifiedInstallerLandsUnderItsReleaseNameReplacingOldFiles)
{
    // 200000 bytes are three chunks of 65536 and a rest of 3392, so the size does not fall on a
    // chunk boundary.
    const auto payload = KorvuTest::randomBytes (200000, 1);
    serveFile ("/files/Korvu-1.2.0.pkg", payload);

    const auto service = makeService();
    // The file name is built from the numbers: 1.2.0-beta with build 41 gives v1.2.0-b41, without
    // the suffix.
    announceRelease (*service, "/files/Korvu-1.2.0.pkg", sha512Of (payload), "1.2.0-beta", 41);

    // Leftovers of an earlier attempt are replaced.
    ASSERT_TRUE (updatesFolder().createDirectory());
    ASSERT_TRUE (updatesFolder().getChildFile ("Oskel-korvu-Update-v1.2.0-b41.pkg").replaceWithText ("old"));
    ASSERT_TRUE (updatesFolder().getChildFile ("Oskel-korvu-Update-v1.2.0-b41.pkg.part").replaceWithText ("stale"));

    // Taken after announceRelease() so that its changes are not counted below.
    const auto revision = service->getStateRevision();
    const auto result = download (*service);

    EXPECT_TRUE (result.success);
    EXPECT_TRUE (result.verified);
    EXPECT_FALSE (result.cancelled);
    EXPECT_EQ (result.errorMessage, "");
    EXPECT_EQ (result.installerPath, updatesFolder().getChildFile ("Oskel-korvu-Update-v1.2.0-b41.pkg").getFullPathName());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both byte strings on a failure.
    EXPECT_TRUE (contentsOf (result.installerPath) == payload);
    // A single name also proves that the .part file is gone.
    EXPECT_EQ (downloadedFiles(), juce::StringArray { "Oskel-korvu-Update-v1.2.0-b41.pkg" });

    EXPECT_EQ (service->getDownloadProgress(), 1.0f);
    EXPECT_EQ (service->getDownloadedBytes(), 200000);
    EXPECT_EQ (service->getTotalBytes(), 200000);
    EXPECT_GE (service->getStateRevision(), revision + 2); // started and finished
}

TEST_F (InstallerDownloadTest, ChecksumDecidesBetweenVerifiedUncheckedAndRejected)
{
    const auto payload = KorvuTest::randomBytes (100000, 2);
    serveFile ("/files/Korvu.pkg", payload);
    const auto good = sha512Of (payload);

    struct Case
    {
        const char* name;
        juce::String checksum;
        bool success, verified;
        const char* message;
    };

    // Spaces around a checksum and the case of its digits do not matter. With 127 digits or none
    // the file is accepted but stays unverified, whereas a well-formed checksum that differs fails
    // the download and leaves no file.
    const Case cases[] {
        { "matching", good, true, true, "" },
        { "matching, upper case with spaces", "  " + good.toUpperCase() + "\n", true, true, "" },
        { "different", sha512Of ("something else"), false, false, "Installer checksum verification failed. Please retry in a moment." },
        { "none", "", true, false, "" },
        { "not 128 digits: not checked", good.dropLastCharacters (1), true, false, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The rows announce the same release and so the same file name; a file left by an earlier
        // row would hide a missing one.
        updatesFolder().deleteRecursively();

        const auto service = makeService();
        announceRelease (*service, "/files/Korvu.pkg", c.checksum);
        const auto result = download (*service);

        EXPECT_EQ (result.success, c.success);
        EXPECT_EQ (result.verified, c.verified);
        EXPECT_FALSE (result.cancelled);
        EXPECT_EQ (result.errorMessage, c.message);
        EXPECT_EQ (downloadedFiles(), c.success ? juce::StringArray { "Oskel-korvu-Update-v2.0.0-b50.pkg" } : juce::StringArray());
    }
}

TEST_F (InstallerDownloadTest, OnlyMoreThan65535BytesAndTheAnnouncedLengthCountAsComplete)
{
    struct Case
    {
        const char* name;
        size_t sent;
        bool sendLength;
        bool complete;
    };

    // The two limits act separately. 60,000 bytes match their announced length and are still too
    // short, and with no length to compare, one byte decides between 65,535 and 65,536.
    const Case cases[] {
        { "60,000 bytes, announced as such", 60000, true, false },
        { "65,535 bytes of unknown length", 65535, false, false },
        { "65,536 bytes of unknown length", 65536, false, true },
        { "65,536 bytes, announced as such", 65536, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        updatesFolder().deleteRecursively();

        LoopbackHttpServer::Reply reply;
        reply.body = KorvuTest::randomBytes (c.sent, 3);
        reply.sendContentLength = c.sendLength;
        server.setReply ("/files/Korvu.pkg", reply);

        const auto service = makeService();
        announceRelease (*service, "/files/Korvu.pkg", {});
        const auto result = download (*service);

        EXPECT_EQ (result.success, c.complete);
        EXPECT_EQ (result.errorMessage, c.complete ? "" : kInterrupted);
        EXPECT_EQ (downloadedFiles(), c.complete ? juce::StringArray { "Oskel-korvu-Update-v2.0.0-b50.pkg" } : juce::StringArray());
        // Without a Content-Length header the total stays 0.
        EXPECT_EQ (service->getTotalBytes(), c.sendLength ? (std::int64_t) c.sent : 0);
        if (c.complete)
        {
            EXPECT_TRUE (contentsOf (result.installerPath) == reply.body);
        }
    }
}

TEST_F (InstallerDownloadTest, ConnectionLostBeforeTheAnnouncedLengthIsInterrupted)
{
    // 200,000 bytes announced; the server stops after 100,000 and, once the
    // download has taken its first chunk, hangs up.
    LoopbackHttpServer::Reply reply;
    reply.body = KorvuTest::randomBytes (100000, 12);
    // Goes out as Content-Length in place of the body's size, so the client waits for 100,000
    // bytes that do not come.
    reply.announcedLength = 200000;
    server.setReply ("/files/Korvu.pkg", reply);
    // The pause sits at the very end of the body: it keeps the connection open until the release,
    // after which the server has nothing left to send and closes.
    server.pauseNextReplyAfter (100000);

    const auto service = makeService();
    announceRelease (*service, "/files/Korvu.pkg", {});

    const auto log = std::make_shared<DownloadLog>();
    service->startInstallerDownloadAsync (DownloadLog::recorder (log));
    // One full chunk counted proves that the transfer itself had begun, so the failure cannot be
    // mistaken for a failed connection, which has another message and a fallback.
    ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return service->getDownloadedBytes() >= 65536; }));
    server.releasePause();
    ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return ! log->results.empty(); }));

    ASSERT_EQ (log->results.size(), 1u);
    EXPECT_FALSE (log->results[0].success);
    EXPECT_FALSE (log->results[0].cancelled);
    EXPECT_EQ (log->results[0].errorMessage, kInterrupted);
    EXPECT_EQ (service->getTotalBytes(), 200000);
    // The 34,464 bytes after the first chunk were still received and counted before the end was
    // noticed.
    EXPECT_EQ (service->getDownloadedBytes(), 100000);
    EXPECT_LT (service->getDownloadProgress(), 1.0f);
    EXPECT_TRUE (downloadedFiles().isEmpty());
}

TEST_F (InstallerDownloadTest, CancellingStopsTheTransferAndRemovesThePartFile)
{
    serveFile ("/files/Korvu.pkg", KorvuTest::randomBytes (300000, 4));
    // 70000 is just over one chunk: the client can count 65536 bytes but cannot fill a second
    // chunk, which keeps progress at a known value.
    server.pauseNextReplyAfter (70000);

    const auto service = makeService();
    announceRelease (*service, "/files/Korvu.pkg", {});

    const auto log = std::make_shared<DownloadLog>();
    service->startInstallerDownloadAsync (DownloadLog::recorder (log));
    ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return service->getDownloadedBytes() >= 65536; }));

    // Mid-way: progress is visible and the part file is on disk.
    EXPECT_TRUE (service->isDownloadInProgress());
    EXPECT_EQ (service->getTotalBytes(), 300000);
    // 65536 / 300000 is about 0.218.
    EXPECT_NEAR (service->getDownloadProgress(), 65536.0f / 300000.0f, 1.0e-6f);
    EXPECT_EQ (downloadedFiles(), juce::StringArray { "Oskel-korvu-Update-v2.0.0-b50.pkg.part" });

    // The server holds back the rest, so the download is still waiting for data.
    service->cancelInstallerDownload();
    // Waiting before releasePause() shows that the cancel ends a read that gets no data, not one
    // that the server finished.
    ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return ! log->results.empty(); }));
    server.releasePause();
    KorvuTest::drainMessages();

    ASSERT_EQ (log->results.size(), 1u);
    const auto& result = log->results[0];
    EXPECT_FALSE (result.success);
    EXPECT_TRUE (result.cancelled);
    EXPECT_FALSE (result.verified);
    EXPECT_EQ (result.errorMessage, "Download cancelled.");
    EXPECT_EQ (result.installerPath, "");
    EXPECT_TRUE (downloadedFiles().isEmpty());
    EXPECT_FALSE (service->isDownloadInProgress());
}

TEST_F (InstallerDownloadTest, CancellingWhileConnectingReportsCancelledAndTriesNoFallback)
{
    serveFile ("/files/Korvu.pkg", KorvuTest::randomBytes (100000, 13));
    // Available so that a fallback would succeed and show up in the request log.
    serveFile ("/files/default.dmg", KorvuTest::randomBytes (100000, 14));
    server.pauseNextReplyAfter (0); // headers only: the download is still connecting

    const auto service = makeService();
    announceRelease (*service, "/files/Korvu.pkg", {});

    const auto log = std::make_shared<DownloadLog>();
    service->startInstallerDownloadAsync (DownloadLog::recorder (log));
    // There is no byte count to wait for yet; isPaused() turns true once the headers have been
    // sent.
    ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return server.isPaused(); }));

    service->cancelInstallerDownload();
    ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return ! log->results.empty(); }));
    server.releasePause();

    ASSERT_EQ (log->results.size(), 1u);
    EXPECT_TRUE (log->results[0].cancelled);
    EXPECT_EQ (log->results[0].errorMessage, "Download cancelled.");
    // The one request is for the package: a cancelled connection is not treated as a failed one,
    // which would move on to the disk image.
    EXPECT_EQ (server.getRequests().size(), 1u);
    EXPECT_TRUE (downloadedFiles().isEmpty());
}

TEST_F (InstallerDownloadTest, ANewDownloadCancelsTheRunningOneWhichStillReports)
{
    const auto payload = KorvuTest::randomBytes (300000, 5);
    serveFile ("/files/Korvu.pkg", payload);
    // Applies to one reply, so the second download is sent without a stop.
    server.pauseNextReplyAfter (70000);

    const auto service = makeService();
    announceRelease (*service, "/files/Korvu.pkg", sha512Of (payload));

    const auto first = std::make_shared<DownloadLog>();
    const auto second = std::make_shared<DownloadLog>();

    service->startInstallerDownloadAsync (DownloadLog::recorder (first));
    ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return service->getDownloadedBytes() >= 65536; }));

    // The server handles one connection at a time and is still holding the first, so the second
    // download gets its reply after the release.
    service->startInstallerDownloadAsync (DownloadLog::recorder (second));
    server.releasePause();
    ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return ! second->results.empty(); }));
    KorvuTest::drainMessages();

    // A replaced download reports to its own callback as cancelled; its caller is not left
    // waiting.
    ASSERT_EQ (first->results.size(), 1u);
    EXPECT_TRUE (first->results[0].cancelled);
    ASSERT_EQ (second->results.size(), 1u);
    EXPECT_TRUE (second->results[0].success);
    // The matching checksum shows that no bytes of the first transfer were mixed into the file
    // both downloads are named after.
    EXPECT_TRUE (second->results[0].verified);
    EXPECT_TRUE (contentsOf (second->results[0].installerPath) == payload);
}

TEST_F (InstallerDownloadTest, DestroyingTheServiceMidDownloadDropsTheCallbackAndThePartFile)
{
    serveFile ("/files/Korvu.pkg", KorvuTest::randomBytes (300000, 6));
    server.pauseNextReplyAfter (70000);

    auto service = makeService();
    announceRelease (*service, "/files/Korvu.pkg", {});

    // Outlives the service, so a late callback would be recorded and not lost.
    const auto log = std::make_shared<DownloadLog>();
    service->startInstallerDownloadAsync (DownloadLog::recorder (log));
    ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return service->getDownloadedBytes() >= 65536; }));

    // The server is still holding the reply, so destruction has to end a download that is waiting
    // for data.
    service.reset();
    server.releasePause();
    KorvuTest::drainMessages();

    EXPECT_TRUE (log->results.empty());
    EXPECT_TRUE (downloadedFiles().isEmpty());
}

TEST_F (InstallerDownloadTest, DiskProblemsAreReportedAndLeaveNoPartFile)
{
    serveFile ("/files/Korvu.pkg", KorvuTest::randomBytes (100000, 15));
    const auto dataFolder = KorvuTest::dataFolderUnder (root.get());

    struct Case
    {
        const char* name;
        // Returns void because ASSERT_TRUE needs that; a failure inside leaves just the lambda,
        // not the test.
        std::function<void()> breakDisk;
        const char* message;
    };

    // The first obstacle stops the download before a part file can be opened. The second lets the
    // whole body be written and blocks the final step, because a folder that is not empty cannot
    // be replaced by a file.
    const Case cases[] {
        { "the download folder cannot be made",
          [&] { ASSERT_TRUE (dataFolder.getChildFile ("Updates").replaceWithText ("a file in the way")); },
          "Unable to write temporary update file to disk." },
        { "a folder holds the installer's name",
          [&] { ASSERT_TRUE (updatesFolder().getChildFile ("Oskel-korvu-Update-v2.0.0-b50.pkg/keep").create()); },
          "Could not finalize downloaded installer file." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The first case leaves a file named Updates, which would stand in the way of the folder
        // the second one needs.
        dataFolder.deleteRecursively();

        const auto service = makeService();
        announceRelease (*service, "/files/Korvu.pkg", {});
        c.breakDisk();
        const auto result = download (*service);

        EXPECT_FALSE (result.success);
        EXPECT_FALSE (result.cancelled);
        EXPECT_EQ (result.errorMessage, c.message);
        EXPECT_FALSE (updatesFolder().getChildFile ("Oskel-korvu-Update-v2.0.0-b50.pkg.part").exists());
    }
}

//==============================================================================
TEST_F (InstallerDownloadTest, MissingPackageFallsBackToTheDefaultDiskImageUnchecked)
{
    const auto diskImage = KorvuTest::randomBytes (100000, 7);
    serveFile ("/files/default.dmg", diskImage);

    const auto service = makeService();
    // Matches neither file. Applied to the disk image it would reject the download, so success
    // without verified shows that it was dropped.
    announceRelease (*service, "/files/Korvu-2.0.0.pkg", sha512Of ("the package, which is missing"));
    const auto result = download (*service);

    EXPECT_TRUE (result.success);
    EXPECT_FALSE (result.verified); // the package's checksum does not apply to the disk image
    EXPECT_EQ (result.installerPath, updatesFolder().getChildFile ("Oskel-korvu-Update-v2.0.0-b50.dmg").getFullPathName());
    EXPECT_TRUE (contentsOf (result.installerPath) == diskImage);
    EXPECT_EQ (downloadedFiles(), juce::StringArray { "Oskel-korvu-Update-v2.0.0-b50.dmg" });

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 2u);
    // The package is asked for first and answers 404, because no reply was set for it.
    EXPECT_EQ (requests[0].target, "/files/Korvu-2.0.0.pkg");
    EXPECT_EQ (requests[1].target, "/files/default.dmg");
}

TEST_F (InstallerDownloadTest, RedirectToARefusedAddressIsNotFollowed)
{
    // The network layer itself would follow this user-info address back to
    // this server; the address policy must stop it, so the disk image is used.
    LoopbackHttpServer::Reply redirect;
    redirect.status = 302;
    redirect.location = "http://127.0.0.1@127.0.0.1:" + std::to_string (server.getPort()) + "/cdn/Korvu.pkg";
    server.setReply ("/files/Korvu.pkg", redirect);
    // Served so that following the redirect would succeed; the request log then tells the
    // difference.
    serveFile ("/cdn/Korvu.pkg", KorvuTest::randomBytes (100000, 8));
    serveFile ("/files/default.dmg", KorvuTest::randomBytes (100000, 9));

    const auto service = makeService();
    announceRelease (*service, "/files/Korvu.pkg", {});
    const auto result = download (*service);

    EXPECT_TRUE (result.success);
    EXPECT_TRUE (result.installerPath.endsWith ("Oskel-korvu-Update-v2.0.0-b50.dmg"));
    for (const auto& r : server.getRequests())
        EXPECT_NE (r.target, "/cdn/Korvu.pkg");

    // A redirect on the loopback host is followed.
    const auto payload = KorvuTest::randomBytes (100000, 10);
    // A path without a host is resolved against the server that sent it, so it stays on 127.0.0.1.
    // The status is still 302 from above.
    redirect.location = "/cdn/Korvu.pkg";
    server.setReply ("/files/Korvu.pkg", redirect);
    serveFile ("/cdn/Korvu.pkg", payload);
    announceRelease (*service, "/files/Korvu.pkg", sha512Of (payload));

    const auto followed = download (*service);
    EXPECT_TRUE (followed.success);
    // The checksum still applies after a redirect, unlike after a fallback.
    EXPECT_TRUE (followed.verified);
    EXPECT_TRUE (followed.installerPath.endsWith ("Oskel-korvu-Update-v2.0.0-b50.pkg"));
}

TEST_F (InstallerDownloadTest, WhenNothingCanBeDownloadedItSaysFromWhere)
{
    struct Case
    {
        const char* name;
        const char* installer;
        std::vector<std::string> requested;
    };

    // Nothing is served: every address answers 404.
    const Case cases[] {
        { "package, then the disk image", "/files/Korvu.pkg", { "/files/Korvu.pkg", "/files/default.dmg" } },
        { "a disk image has no fallback", "/files/Korvu.dmg", { "/files/Korvu.dmg" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The server keeps its log across the cases, so a case compares what was added since this
        // point.
        const auto before = server.getRequests().size();

        const auto service = makeService();
        announceRelease (*service, c.installer, {});
        const auto result = download (*service);

        EXPECT_FALSE (result.success);
        EXPECT_FALSE (result.cancelled);
        // The message names the host, without port or path.
        EXPECT_EQ (result.errorMessage, "Could not download installer from 127.0.0.1 (check connection or firewall).");
        EXPECT_TRUE (downloadedFiles().isEmpty());

        std::vector<std::string> requested;
        const auto requests = server.getRequests();
        for (auto i = before; i < requests.size(); ++i)
            requested.push_back (requests[i].target);
        EXPECT_EQ (requested, c.requested);
    }
}

TEST_F (InstallerDownloadTest, AddressWithoutAnInstallerExtensionGetsTheDefaultPackageUnchecked)
{
    const auto package = KorvuTest::randomBytes (100000, 11);
    serveFile ("/files/default.pkg", package);

    // With no release known the address is the web page, which is no installer.
    {
        const auto service = makeService();
        const auto result = download (*service);

        EXPECT_TRUE (result.success);
        EXPECT_FALSE (result.verified);
        // This service was told of no release, so the name gets 1.0.0 and 37, which
        // announceRelease() did not supply.
        EXPECT_EQ (result.installerPath, updatesFolder().getChildFile ("Oskel-korvu-Update-v1.0.0-b37.pkg").getFullPathName());
        EXPECT_TRUE (contentsOf (result.installerPath) == package);
    }

    // Nor is an address that does not end in an installer's extension; its
    // checksum is dropped along with it.
    const auto service = makeService();
    // Build 0 counts as no build, so the name below ends in v2.0.0 without a -b part.
    announceRelease (*service, "/files/get?id=3", sha512Of ("not the default package"), "2.0.0", 0);
    const auto result = download (*service);

    EXPECT_TRUE (result.success);
    EXPECT_FALSE (result.verified);
    EXPECT_EQ (result.installerPath, updatesFolder().getChildFile ("Oskel-korvu-Update-v2.0.0.pkg").getFullPathName());
    // The log still holds the request of the first download, hence back().
    EXPECT_EQ (server.getRequests().back().target, "/files/default.pkg");
}
} // namespace
