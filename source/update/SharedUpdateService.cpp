/*
 * Creates one UpdateService on first use and hands out that same object until JUCE's shutdown
 * deletes its holder. The stored setup is read at creation, so useSetup() must come before the
 * first get().
 */
#include "update/SharedUpdateService.h"

#include <juce_events/juce_events.h>

namespace oskel
{

class SharedUpdateService::Instance final : private juce::DeletedAtShutdown
{
public:
    explicit Instance (const Setup& setup)
        : service (setup.settings, setup.applicationDataRoot, UpdateService::StartupRefresh::deferred)
    {
    }

    // Clearing the pointer keeps get() from returning a deleted service.
    ~Instance() override { current = nullptr; }

    static Setup& nextSetup()
    {
        static Setup setup;
        return setup;
    }

    static inline Instance* current = nullptr;
    UpdateService service;
};

UpdateService& SharedUpdateService::get()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (Instance::current == nullptr)
        Instance::current = new Instance (Instance::nextSetup());

    return Instance::current->service;
}

bool SharedUpdateService::useSetup (Setup setup)
{
    JUCE_ASSERT_MESSAGE_THREAD

    Instance::nextSetup() = std::move (setup);
    return Instance::current == nullptr;
}

} // namespace oskel
