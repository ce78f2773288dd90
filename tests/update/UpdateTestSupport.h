#pragma once

#include "LoopbackHttpServer.h"
#include "TestFiles.h"
#include "update/SharedUpdateService.h"
#include "update/UpdateService.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

// JUCE's own dispatch step. MessageManager::runDispatchLoopUntil exists only
// with JUCE_MODAL_LOOPS_PERMITTED, which Korvu's build leaves off (plug-ins
// must not run modal loops), so the tests pump the queue with the function
// that runDispatchLoopUntil itself calls.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace KorvuTest
{

/** Runs the message loop until done() holds or the time-out passes; returns done(). */
inline bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs = 15000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    for (;;)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }

        if (done())
            return true;
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::Thread::sleep (2);
    }
}

/** Delivers every message already queued. */
inline void drainMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

/** What a service callback delivered, and on which thread. */
template <typename Result>
struct CallbackLog
{
    std::vector<Result> results;
    bool allOnMessageThread = true;

    /** A callback that records into this log; it keeps the log alive itself. */
    static std::function<void (Result)> recorder (const std::shared_ptr<CallbackLog>& log)
    {
        return [log] (Result result)
        {
            log->allOnMessageThread = log->allOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
            log->results.push_back (std::move (result));
        };
    }
};

/** Where a service with this application data root keeps its files. */
inline juce::File dataFolderUnder (const juce::File& applicationDataRoot)
{
   #if JUCE_MAC
    return applicationDataRoot.getChildFile ("Application Support/Oskel/Korvu");
   #else
    return applicationDataRoot.getChildFile ("Oskel/Korvu");
   #endif
}

/** Settings whose every address is on the loopback server; the installer defaults are ".dmg" and ".pkg" files there. */
inline oskel::UpdateService::Settings loopbackSettings (const LoopbackHttpServer& server)
{
    oskel::UpdateService::Settings settings;
    settings.apiBaseUrl = server.address ({});
    settings.productId = "korvu";
    settings.websiteUrl = server.address ("/korvu");
    settings.defaultDiskImageUrl = server.address ("/files/default.dmg");
    settings.defaultInstallerPackageUrl = server.address ("/files/default.pkg");
    return settings;
}

/** Settings whose every address is a loopback port nobody listens on: any request fails at once. */
inline oskel::UpdateService::Settings unreachableSettings()
{
    const auto origin = "http://127.0.0.1:" + juce::String (LoopbackHttpServer::findClosedPort());
    oskel::UpdateService::Settings settings;
    settings.apiBaseUrl = origin;
    settings.productId = "korvu";
    settings.websiteUrl = origin + "/korvu";
    settings.defaultDiskImageUrl = origin + "/files/default.dmg";
    settings.defaultInstallerPackageUrl = origin + "/files/default.pkg";
    return settings;
}

/**
    For one test: the update service that Korvu's windows share keeps its
    files in a temporary folder and can reach no server. Make it before the
    first window, inside a JUCE initialiser that ends with the test (JUCE's
    shutdown deletes the shared service).
*/
class IsolatedSharedUpdates
{
public:
    IsolatedSharedUpdates()
    {
        EXPECT_TRUE (oskel::SharedUpdateService::useSetup ({ unreachableSettings(), dataRoot.get() }))
            << "a shared update service made earlier would ignore this test's folder and addresses";
    }

    ~IsolatedSharedUpdates() { oskel::SharedUpdateService::useSetup ({}); }

    oskel::UpdateService& service() const { return oskel::SharedUpdateService::get(); }

private:
    ScopedTempFolder dataRoot;

    JUCE_DECLARE_NON_COPYABLE (IsolatedSharedUpdates)
};

inline juce::String manifestPath()
{
    return "/v1/version?product=korvu";
}

/**
    The release this checkout says it is, read at run time from VERSION and
    BUILD_NUMBER at the project root: what the installed version must match
    once the build has been through CMake.
*/
struct ProjectVersion
{
    juce::String version;
    int build = 0;

    /** How the gear menu and the update card name it: "v1.0.0 (Build 37)". */
    juce::String label() const { return "v" + version + " (Build " + juce::String (build) + ")"; }
};

inline ProjectVersion readProjectVersion()
{
    const juce::File root (KORVU_PROJECT_ROOT);
    const auto firstLine = [&] (const char* name) { return juce::StringArray::fromLines (root.getChildFile (name).loadFileAsString())[0].trim(); };
    return { firstLine ("VERSION"), firstLine ("BUILD_NUMBER").getIntValue() };
}

} // namespace KorvuTest
