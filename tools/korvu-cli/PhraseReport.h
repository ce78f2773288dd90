#pragma once

#include "document/KorvuDocument.h"

#include <string>

namespace KorvuCli
{

/** The document's current phrase as JSON: seed, settings, chord slots and performed notes. */
std::string describePhraseAsJson (const Korvu::KorvuDocument& document);

} // namespace KorvuCli
