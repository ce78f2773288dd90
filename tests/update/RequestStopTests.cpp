/*
 * Stalls a check or an installer download on a loopback server, then ends it by a newer request or
 * by destroying the service, and measures how long that call blocks the test. Each case has its
 * own server, folder and service, and two closures hide which kind of request is used. The reply
 * and the pause must be set before the request starts, timing begins only once the stall is seen,
 * and the server is released only after the clock is read.
 */
#include "UpdateTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

using oskel::UpdateService;
using KorvuTest::LoopbackHttpServer;

namespace
{
// Stopping a request aborts its connection at once. A worker whose stop
// waited for the stop time-out instead (2 s for a newer request, 3 s for the
// service's end) would then have its thread killed by force, leaving its
// locks and files as they were.
TEST (RequestStop, AStalledRequestStopsLongBeforeTheStopTimeOut)
{
    // Lies below the shorter time-out of 2 s, so a stop that waits for either time-out fails the
    // test.
    constexpr double kPromptStopMs = 1000.0;

    enum class Request { check, download };
    enum class Stop { byNewerRequest, byDestroyingTheService };
    struct Case
    {
        const char* name;
        Request request;
        Stop stop;
    };

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    for (const auto& c : { Case { "check replaced", Request::check, Stop::byNewerRequest },
                           Case { "check, service destroyed", Request::check, Stop::byDestroyingTheService },
                           Case { "download replaced", Request::download, Stop::byNewerRequest },
                           Case { "download, service destroyed", Request::download, Stop::byDestroyingTheService } })
    {
        SCOPED_TRACE (c.name);
        LoopbackHttpServer server;
        ASSERT_TRUE (server.isListening());
        const KorvuTest::ScopedTempFolder root;
        auto service = std::make_unique<UpdateService> (KorvuTest::loopbackSettings (server), root.get(),
                                                        UpdateService::StartupRefresh::disabled);

        std::function<void()> start;
        std::function<bool()> stalled;
        if (c.request == Request::check)
        {
            server.setJson (KorvuTest::manifestPath().toStdString(), R"({"ok": true, "latest_version": "1.1.0"})");
            // With zero body bytes allowed, the worker is left waiting for a body that doesn't
            // come.
            server.pauseNextReplyAfter (0);
            start = [&] { service->checkForUpdatesNowAsync ([] (UpdateService::UpdateCheckResult) {}); };
            stalled = [&] { return server.isPaused(); };
        }
        else
        {
            LoopbackHttpServer::Reply installer;
            installer.body = KorvuTest::randomBytes (300000, 7);
            server.setReply ("/files/Korvu.pkg", installer);
            // Stopping at 70000 of 300000 bytes leaves 230000 outstanding, so the download can't
            // finish by itself.
            server.pauseNextReplyAfter (70000);

            auto* manifest = new juce::DynamicObject();
            manifest->setProperty ("latest_version", "2.0.0");
            manifest->setProperty ("installer_pkg_url_mac", server.address ("/files/Korvu.pkg"));
            // Handing the manifest over directly avoids a check request, which would use up the
            // pause meant for the installer reply.
            service->updateVersionInfoFromResponse (juce::var (manifest));

            start = [&] { service->startInstallerDownloadAsync ([] (UpdateService::InstallerDownloadResult) {}); };
            // The second condition proves that the worker is already reading the body, not just
            // that the server has sent part of it.
            stalled = [&] { return server.isPaused() && service->getDownloadedBytes() >= 65536; };
        }

        start();
        ASSERT_TRUE (KorvuTest::pumpMessagesUntil (stalled));

        const auto before = juce::Time::getMillisecondCounterHiRes();
        if (c.stop == Stop::byNewerRequest)
            start();
        else
            service.reset();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, kPromptStopMs);

        server.releasePause();
        // After a newer request this ends the second worker while its server still exists; in the
        // other cases the pointer is already null.
        service.reset();
        KorvuTest::drainMessages();
    }
}
} // namespace
