#include "app/StandaloneSettings.h"

namespace Korvu::StandaloneSettings
{

juce::PropertiesFile::Options makeOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Korvu";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = "Oskel/Korvu";
    return options;
}

bool discardSavedPluginState (juce::PropertiesFile& settings)
{
    if (! settings.containsKey ("filterState"))
        return false;

    settings.removeValue ("filterState");
    settings.saveIfNeeded();
    return true;
}

} // namespace Korvu::StandaloneSettings
