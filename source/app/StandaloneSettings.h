#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace Korvu::StandaloneSettings
{

/** Where the standalone app keeps its settings: "Korvu.settings" in "Oskel/Korvu". */
juce::PropertiesFile::Options makeOptions();

} // namespace Korvu::StandaloneSettings
