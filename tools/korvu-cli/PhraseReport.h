#pragma once

#include "processor/PluginProcessor.h"

#include <string>

namespace KorvuCli
{

/** The processor's current phrase as JSON: seed, settings, chord slots and performed notes. */
std::string describePhraseAsJson (const Korvu::KorvuAudioProcessor& processor);

} // namespace KorvuCli
