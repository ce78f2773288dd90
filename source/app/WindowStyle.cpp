#include "app/WindowStyle.h"

namespace Korvu
{

std::function<void()> gOpenStandaloneAudioSettings;

void applyMacDarkWindowStyle (void* nativeWindowHandle)
{
    // Only macOS has a per-window dark appearance to switch on; Linux window
    // managers draw their own frames, so there is nothing to do here.
    (void) nativeWindowHandle;
}

} // namespace Korvu
