#pragma once

#include "analysis/AnalysisResult.h"

#include <string>

namespace KorvuCli
{

/** What an import found: key, scale, length, tempo (null when the file has none) and the
    slots in the same form as generate's events. */
std::string describeAnalysisAsJson (const Korvu::AnalyzedProgression& progression);

} // namespace KorvuCli
