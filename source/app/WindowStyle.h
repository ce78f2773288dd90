#pragma once

#include <functional>

namespace Korvu
{

/** Opens the standalone app's audio and MIDI settings dialog; empty outside the standalone app. */
extern std::function<void()> gOpenStandaloneAudioSettings;

/** Gives a native window the dark appearance where the platform has one
    (the macOS window appearance). On other platforms the window keeps the
    look its title bar and frame already have, and this does nothing. */
void applyMacDarkWindowStyle (void* nativeWindowHandle);

} // namespace Korvu
