/*
 * Drives UpdateService against a loopback server, from single API requests through manual checks
 * to the automatic refreshes. Workers do the requests while the test thread is the message thread,
 * so asynchronous results arrive only when a test pumps messages. A test sets the server's reply
 * first, starts the service or a check, pumps until a condition holds, and then looks at the
 * callback log, the recorded requests and the state file. Services made in one test share its
 * folder, which is how kept state is observed.
 */
#include "UpdateTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

using oskel::UpdateService;
using KorvuTest::CallbackLog;
using KorvuTest::LoopbackHttpServer;

namespace
{
using CheckLog = CallbackLog<UpdateService::UpdateCheckResult>;

/** Services that talk to a loopback server, with the message loop pumped by the test. */
class UpdateCheckTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can rely on a valid
    // port.
    void SetUp() override { ASSERT_TRUE (server.isListening()); }

    // Returned as a pointer so that a test can destroy the service in the middle of a request.
    std::unique_ptr<UpdateService> makeService (UpdateService::StartupRefresh refresh = UpdateService::StartupRefresh::disabled)
    {
        return std::make_unique<UpdateService> (KorvuTest::loopbackSettings (server), root.get(), refresh);
    }

    // Some tests write this file before making a service; others check whether the service has
    // written it.
    juce::File stateFile() const { return KorvuTest::dataFolderUnder (root.get()).getChildFile ("update_state_v1.json"); }

    std::vector<std::string> requestedTargets() const
    {
        std::vector<std::string> targets;
        for (const auto& r : server.getRequests())
            targets.push_back (r.target);
        return targets;
    }

    // Declared first and so destroyed last, after the server and the folder; services are locals
    // of the tests and are gone before any of these.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    KorvuTest::ScopedTempFolder root;
    LoopbackHttpServer server;
};

// Names the host without its port, and is expected for bad answers as well as for failed
// connections.
const char* const kUnreachableMessage = "Could not reach 127.0.0.1. Check your internet or host firewall settings.";

//==============================================================================
TEST_F (UpdateCheckTest, ApiRequestAsksForTheProductsManifestAsJson)
{
    server.setJson (KorvuTest::manifestPath().toStdString(), R"({"ok": true, "latest_version": "1.2.0"})");
    const auto service = makeService();

    // No HTTP status is -1, so the check below also proves that the call wrote its result.
    int status = -1;
    const auto manifest = service->getJsonFromApi (KorvuTest::manifestPath(), status);

    EXPECT_EQ (status, 200);
    ASSERT_TRUE (manifest.isObject());
    EXPECT_EQ (manifest["latest_version"].toString(), "1.2.0");

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].target, "/v1/version?product=korvu");
    EXPECT_EQ (requests[0].headers.count ("accept"), 1u);
    EXPECT_EQ (requests[0].headers.at ("accept"), "application/json");

    // An error page opens a stream but is no JSON; the status is still reported.
    status = -1;
    // No reply was set for this path, so the server answers 404.
    EXPECT_TRUE (service->getJsonFromApi ("/v1/missing", status).isVoid());
    EXPECT_EQ (status, 404);
}

TEST_F (UpdateCheckTest, ApiRequestToAClosedPortGivesNothingAndStatusZero)
{
    auto settings = KorvuTest::loopbackSettings (server);
    settings.apiBaseUrl = "http://127.0.0.1:" + juce::String (LoopbackHttpServer::findClosedPort());
    const UpdateService service (settings, root.get(), UpdateService::StartupRefresh::disabled);

    int status = -1;
    EXPECT_TRUE (service.getJsonFromApi (KorvuTest::manifestPath(), status).isVoid());
    // No response arrived to take a status from, so the -1 must be overwritten with 0.
    EXPECT_EQ (status, 0);
}

TEST_F (UpdateCheckTest, RedirectsAreFollowedOnlyToPermittedAddressesAndAtMostFiveTimes)
{
    const auto redirect = [] (const std::string& location)
    {
        LoopbackHttpServer::Reply reply;
        reply.status = 302;
        reply.location = location;
        // Not JSON, so a redirect page taken for the final answer can't pass as an object.
        reply.body = "moved";
        return reply;
    };

    server.setReply ("/relative", redirect ("/v1/moved?product=korvu"));
    server.setJson ("/v1/moved?product=korvu", R"({"latest_version": "1.2.0"})");
    server.setReply ("/absolute", redirect (server.address ("/v1/moved?product=korvu").toStdString()));
    // Userinfo the network layer would happily follow back to this server.
    server.setReply ("/userinfo", redirect ("http://127.0.0.1@127.0.0.1:" + std::to_string (server.getPort()) + "/v1/moved?product=korvu"));
    server.setReply ("/to-file", redirect ("file:///etc/hostname"));
    server.setReply ("/loop", redirect ("/loop"));

    const auto service = makeService();

    struct Case
    {
        const char* path;
        bool arrives;
        // Shows how far the request got: for a refused redirect, just the first target.
        std::vector<std::string> requested;
    };

    // The loop row expects six requests, the original and five followed redirects; the sixth
    // redirect is not followed.
    const Case cases[] {
        { "/relative", true, { "/relative", "/v1/moved?product=korvu" } },
        { "/absolute", true, { "/absolute", "/v1/moved?product=korvu" } },
        { "/userinfo", false, { "/userinfo" } },
        { "/to-file", false, { "/to-file" } },
        { "/loop", false, std::vector<std::string> (6, "/loop") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // The server keeps its record across the cases, so each one compares just the entries
        // added after this count.
        const auto before = server.getRequests().size();

        int status = 0;
        const auto json = service->getJsonFromApi (c.path, status);
        EXPECT_EQ (json.isObject(), c.arrives);

        const auto all = requestedTargets();
        EXPECT_EQ (std::vector<std::string> (all.begin() + (std::ptrdiff_t) before, all.end()), c.requested);
    }
}

//==============================================================================
TEST_F (UpdateCheckTest, ManualCheckAppliesTheManifestAndReportsOnceOnTheMessageThread)
{
    // The version is the same 1.0.0 that a service reports before any answer, so it is build 38
    // that makes this an update.
    server.setJson (KorvuTest::manifestPath().toStdString(),
                    R"({"ok": true, "latest_version": "1.0.0", "latest_build": 38, "release_notes": "Fixes.",)"
                    R"( "download_url_mac": "https://downloads.oskel.audio/korvu/Korvu-1.0.0-b38.dmg"})");
    const auto service = makeService();
    const auto log = std::make_shared<CheckLog>();
    const auto revision = service->getStateRevision();

    service->checkForUpdatesNowAsync (CheckLog::recorder (log));
    // No messages have been pumped yet, so the check must be marked as running before the call
    // returns.
    EXPECT_TRUE (service->isCheckInProgress());
    EXPECT_GT (service->getStateRevision(), revision);

    ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return ! log->results.empty(); }));
    // Pumping stops at the first result; draining gives a second callback the chance to show up
    // before the count is taken.
    KorvuTest::drainMessages();

    ASSERT_EQ (log->results.size(), 1u);
    EXPECT_TRUE (log->allOnMessageThread);
    const auto& result = log->results[0];
    EXPECT_TRUE (result.success);
    EXPECT_TRUE (result.updateAvailable);
    EXPECT_EQ (result.latestVersion, "1.0.0");
    EXPECT_EQ (result.latestBuild, 38);
    EXPECT_EQ (result.releaseNotes, "Fixes.");
    EXPECT_EQ (result.errorMessage, "");

    EXPECT_FALSE (service->isCheckInProgress());
    EXPECT_TRUE (service->isUpdateAvailable());
    EXPECT_EQ (service->getUpdateDownloadUrl(), "https://downloads.oskel.audio/korvu/Korvu-1.0.0-b38.dmg");
    // A second service on the same folder, with its refresh disabled, can know build 38 only from
    // disk.
    EXPECT_EQ (UpdateService (KorvuTest::loopbackSettings (server), root.get(), UpdateService::StartupRefresh::disabled).getLatestBuildNumber(), 38)
        << "the answer is kept in the state file";
}

TEST_F (UpdateCheckTest, FailedChecksReportOneMessageAndChangeNothing)
{
    struct Case
    {
        const char* name;
        int status;
        const char* body; // nullptr: nothing listens
    };

    // The rejected JSON bodies carry version 9.0.0, so applying one by mistake would show in the
    // version and update checks below.
    const Case cases[] {
        { "unreachable", 0, nullptr },
        { "ok is false", 200, R"({"ok": false, "latest_version": "9.0.0", "latest_build": 900})" },
        { "ok is missing", 200, R"({"latest_version": "9.0.0", "latest_build": 900})" },
        { "not an object", 200, R"([{"ok": true, "latest_version": "9.0.0"}])" },
        { "server error page", 500, "<html>busy</html>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        auto settings = KorvuTest::loopbackSettings (server);
        if (c.body == nullptr)
            settings.apiBaseUrl = "http://127.0.0.1:" + juce::String (LoopbackHttpServer::findClosedPort());
        else
        {
            LoopbackHttpServer::Reply reply;
            reply.status = c.status;
            reply.body = c.body;
            reply.contentType = "application/json";
            server.setReply (KorvuTest::manifestPath().toStdString(), reply);
        }

        UpdateService service (settings, root.get(), UpdateService::StartupRefresh::disabled);
        const auto log = std::make_shared<CheckLog>();
        service.checkForUpdatesNowAsync (CheckLog::recorder (log));

        ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return ! log->results.empty(); }));
        KorvuTest::drainMessages();
        ASSERT_EQ (log->results.size(), 1u);
        EXPECT_FALSE (log->results[0].success);
        EXPECT_FALSE (log->results[0].updateAvailable);
        EXPECT_EQ (log->results[0].errorMessage, kUnreachableMessage);

        EXPECT_FALSE (service.isCheckInProgress());
        EXPECT_EQ (service.getLatestVersionString(), "1.0.0");
        EXPECT_FALSE (service.isUpdateAvailable());
        // The folder is shared by all rows, so a file written by an earlier case would be caught
        // here too.
        EXPECT_FALSE (stateFile().exists());
    }
}

TEST_F (UpdateCheckTest, ANewCheckReplacesTheCallbackOfOneStillWaiting)
{
    server.setJson (KorvuTest::manifestPath().toStdString(), R"({"ok": true, "latest_version": "1.1.0", "latest_build": 2})");
    server.pauseNextReplyAfter (0); // the first check hangs after the response headers
    const auto service = makeService();

    const auto first = std::make_shared<CheckLog>();
    const auto second = std::make_shared<CheckLog>();

    service->checkForUpdatesNowAsync (CheckLog::recorder (first));
    // Waiting for the pause makes sure that the second check replaces a request already under way,
    // not one that hasn't reached the server.
    ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return server.isPaused(); }));

    service->checkForUpdatesNowAsync (CheckLog::recorder (second));
    // The server handles one connection at a time, so it must leave the paused reply before it can
    // answer the second check.
    server.releasePause();

    ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return ! second->results.empty(); }));
    // Gives a late callback from the first check time to arrive before its log is expected to be
    // empty.
    KorvuTest::drainMessages();

    EXPECT_TRUE (first->results.empty());
    ASSERT_EQ (second->results.size(), 1u);
    EXPECT_TRUE (second->results[0].success);
    EXPECT_EQ (second->results[0].latestVersion, "1.1.0");
    EXPECT_FALSE (service->isCheckInProgress());
}

TEST_F (UpdateCheckTest, DestroyingTheServiceDuringACheckDropsItsCallback)
{
    server.setJson (KorvuTest::manifestPath().toStdString(), R"({"ok": true, "latest_version": "1.1.0"})");
    server.pauseNextReplyAfter (0);

    auto service = makeService();
    // The test holds its own reference to the log, so it can still be read once the service is
    // gone.
    const auto log = std::make_shared<CheckLog>();
    service->checkForUpdatesNowAsync (CheckLog::recorder (log));
    ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return server.isPaused(); }));

    // The reply is still held back here, so the service has to end with its request unfinished.
    service.reset();
    server.releasePause();
    KorvuTest::drainMessages();

    EXPECT_TRUE (log->results.empty());
}

//==============================================================================
TEST_F (UpdateCheckTest, ConstructionRefreshAppliesTheManifestSilentlyWithoutConsultingOk)
{
    // The same false flag fails a manual check, but the refresh at construction still applies
    // version and build.
    server.setJson (KorvuTest::manifestPath().toStdString(), R"({"ok": false, "latest_version": "1.0.1", "latest_build": 3})");

    const auto service = makeService (UpdateService::StartupRefresh::enabled);
    // This refresh takes no callback, so the test polls the running flag instead.
    ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return ! service->isBackgroundRefreshRunning(); }));

    EXPECT_TRUE (service->isUpdateAvailable());
    EXPECT_EQ (service->getLatestVersionString(), "1.0.1");
    EXPECT_TRUE (stateFile().existsAsFile());
    EXPECT_EQ (requestedTargets(), std::vector<std::string> { "/v1/version?product=korvu" });
}

TEST_F (UpdateCheckTest, DeferredServiceTouchesNeitherDiskNorNetworkUntilStartedAndStartsOnce)
{
    ASSERT_TRUE (stateFile().getParentDirectory().createDirectory());
    // Disk and server give different versions, which tells the stages apart: 1.0.0 before the
    // start, 1.0.5 from the file, 1.0.6 from the network.
    ASSERT_TRUE (stateFile().replaceWithText (R"({"latest_version": "1.0.5", "latest_build": 40})"));
    server.setJson (KorvuTest::manifestPath().toStdString(), R"({"latest_version": "1.0.6", "latest_build": 41})");

    const auto service = makeService (UpdateService::StartupRefresh::deferred);
    // Leaves a worker started too early 50 ms to reach the server, where its request would be
    // recorded.
    juce::Thread::sleep (50);
    KorvuTest::drainMessages();

    EXPECT_EQ (service->getLatestVersionString(), "1.0.0");
    EXPECT_FALSE (service->isUpdateAvailable());
    EXPECT_TRUE (server.getRequests().empty());

    service->beginDeferredStartup();
    EXPECT_EQ (service->getLatestVersionString(), "1.0.5") << "the state file is read at once";
    ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return ! service->isBackgroundRefreshRunning(); }));
    EXPECT_EQ (service->getLatestVersionString(), "1.0.6");

    // The request count stays at 1, so a repeated start must not send another.
    service->beginDeferredStartup();
    ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return ! service->isBackgroundRefreshRunning(); }));
    EXPECT_EQ (server.getRequests().size(), 1u);
}

TEST_F (UpdateCheckTest, NoAutomaticRequestWhileAutoCheckIsOffUntilItIsSwitchedOn)
{
    ASSERT_TRUE (stateFile().getParentDirectory().createDirectory());
    // The setting must be on disk before construction, because the startup refresh consults it.
    ASSERT_TRUE (stateFile().replaceWithText (R"({"auto_check_updates": false})"));
    server.setJson (KorvuTest::manifestPath().toStdString(), R"({"latest_version": "1.0.1"})");

    const auto service = makeService (UpdateService::StartupRefresh::enabled);
    ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return ! service->isBackgroundRefreshRunning(); }));
    // A refresh asked for by code counts as automatic as well, so it too must send nothing while
    // the setting is off.
    service->refreshBackgroundStatusAsync();
    ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return ! service->isBackgroundRefreshRunning(); }));

    EXPECT_TRUE (server.getRequests().empty());
    EXPECT_FALSE (service->isUpdateAvailable());

    // Switching the setting on starts a refresh by itself. The total of one request confirms that
    // the two earlier refreshes weren't merely postponed.
    service->setAutoCheckUpdates (true);
    ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return ! service->isBackgroundRefreshRunning(); }));

    EXPECT_EQ (server.getRequests().size(), 1u);
    EXPECT_TRUE (service->isUpdateAvailable());
}
} // namespace
