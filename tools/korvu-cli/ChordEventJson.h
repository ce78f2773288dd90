#pragma once

#include "JsonWriter.h"

#include "model/ChordEvent.h"

namespace KorvuCli
{

/** The chord slots as a JSON array: chord, name, timing, flags and voiced notes of each. */
void writeChordEvents (JsonWriter& json, const Korvu::Timeline& events, bool preferFlats);

} // namespace KorvuCli
