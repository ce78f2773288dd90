/*
 * Pins down where the app stores its settings, because a changed name, suffix or folder would
 * leave existing users' settings behind unread.
 */
#include "app/StandaloneSettings.h"

#include <gtest/gtest.h>

using namespace Korvu;

namespace
{
TEST (StandaloneSettings, TheAppKeepsItsSettingsUnderOskelKorvu)
{
    const auto options = StandaloneSettings::makeOptions();
    EXPECT_EQ (options.applicationName, "Korvu");
    EXPECT_EQ (options.filenameSuffix, ".settings");
    EXPECT_EQ (options.osxLibrarySubFolder, "Application Support");

    // ~/Library/Application Support/Oskel/Korvu on macOS, ~/.config/Oskel/Korvu on Linux.
    const auto file = options.getDefaultFile();
    EXPECT_EQ (file.getFileName(), "Korvu.settings");
    EXPECT_EQ (file.getParentDirectory().getFileName(), "Korvu");
    EXPECT_EQ (file.getParentDirectory().getParentDirectory().getFileName(), "Oskel");
   #if JUCE_LINUX || JUCE_BSD
    EXPECT_EQ (file.getParentDirectory().getParentDirectory().getParentDirectory(),
               juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config"));
   #endif
}
} // namespace
