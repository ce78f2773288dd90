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

TEST (StandaloneSettings, TheSavedPluginStateIsDroppedAndTheRestKept)
{
    juce::TemporaryFile temporary (".settings");
    const auto file = temporary.getFile();

    {
        juce::PropertiesFile settings (file, {});
        settings.setValue ("audioSetup", "<DEVICESETUP/>");
        settings.setValue ("filterState", "c29tZSBzdGF0ZQ==");
        settings.saveIfNeeded();
    }
    {
        juce::PropertiesFile settings (file, {});
        EXPECT_TRUE (StandaloneSettings::discardSavedPluginState (settings));
    }

    juce::PropertiesFile reread (file, {});
    EXPECT_FALSE (reread.containsKey ("filterState")) << "the removal was saved";
    EXPECT_EQ (reread.getValue ("audioSetup"), "<DEVICESETUP/>");

    const auto modified = file.getLastModificationTime();
    EXPECT_FALSE (StandaloneSettings::discardSavedPluginState (reread)) << "nothing to drop the second time";
    EXPECT_EQ (file.getLastModificationTime(), modified);
}
} // namespace
