#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace Korvu::StandaloneSettings
{

/** Where the standalone app keeps its settings: "Korvu.settings" in "Oskel/Korvu". */
juce::PropertiesFile::Options makeOptions();

/** The standalone app always opens fresh: the plug-in state the window saved
    when it closed ("filterState") is dropped. True when something was removed. */
bool discardSavedPluginState (juce::PropertiesFile& settings);

} // namespace Korvu::StandaloneSettings
