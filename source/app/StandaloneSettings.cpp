#include "app/StandaloneSettings.h"

namespace Korvu::StandaloneSettings
{

juce::PropertiesFile::Options makeOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Korvu";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
   #if JUCE_LINUX || JUCE_BSD
    // The framework would put the folder straight into the home folder; settings belong in ~/.config.
    options.folderName = ".config/Oskel/Korvu";
   #else
    options.folderName = "Oskel/Korvu";
   #endif
    return options;
}

} // namespace Korvu::StandaloneSettings
