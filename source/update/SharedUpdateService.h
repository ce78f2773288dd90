#pragma once

#include "update/UpdateService.h"

namespace oskel
{

/**
    The one update service that every Korvu window in this process shares,
    so several instances in one host check once and show the same download.

    It is made, without touching disk or network, when the first window asks
    for it, and kept until JUCE shuts down (the host removes the last Korvu
    instance, or the app quits): a download goes on after its window closes,
    and the next window shows how it ended. A host that only scans or renders
    Korvu never opens a window and so never makes it.

    Message thread only.
*/
class SharedUpdateService
{
public:
    /** Where the service looks: its addresses and the folder standing in for the user's application data. */
    struct Setup
    {
        UpdateService::Settings settings = UpdateService::Settings::defaults();
        /** Empty: the user's own application data folder. */
        juce::File applicationDataRoot;
    };

    /** The shared service, made with the current setup on first use. */
    static UpdateService& get();

    /**
        The setup the service is made with from now on (the default one until
        this is called); a service that already exists keeps its own.
        Returns false in that case.
    */
    static bool useSetup (Setup setup);

private:
    class Instance;

    SharedUpdateService() = delete;
};

} // namespace oskel
