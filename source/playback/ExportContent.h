#pragma once

#include "document/KorvuDocument.h"
#include "export/MidiExportFlow.h"
#include "playback/LiveRecorder.h"

namespace Korvu
{

/** What the export dialog, the drag handles and the command-line tool write, as it
    stands now: the recorded take when there is one, else the performance with its
    chord markers. The layout is left to the caller (single track). */
MidiExportFlow::Content exportContentOf (const KorvuDocument& document, const LiveRecorder& recorder);

} // namespace Korvu
