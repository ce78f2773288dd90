/*
 * Writes a timeline as one JSON array into a writer the caller owns, one object per chord slot
 * with a nested array for its notes. The array is a bare value, so inside an object the caller has
 * to write the key first, as describeAnalysisAsJson does with "events". An empty timeline still
 * gives an empty array.
 */
#include "ChordEventJson.h"

namespace KorvuCli
{

void writeChordEvents (JsonWriter& json, const Korvu::Timeline& events, bool preferFlats)
{
    json.beginArray();
    for (const auto& event : events)
    {
        json.beginObject();
        json.key ("index").value (event.index);
        json.key ("root").value (event.spec.root);
        json.key ("bass").value (event.spec.bass);
        json.key ("quality").value ((int) event.spec.quality);
        json.key ("degree").value (event.spec.degree);
        json.key ("borrowed").value (event.spec.borrowed);
        // preferFlats affects this text only; root and bass above are written as stored.
        json.key ("name").value (event.spec.getDisplayName (preferFlats));
        json.key ("startBeat").value (event.startBeat);
        json.key ("lengthBeats").value (event.lengthBeats);
        json.key ("anticipated").value (event.anticipated);
        json.key ("passing").value (event.passing);
        json.key ("locked").value (event.locked);
        json.key ("notes").beginArray();
        for (const auto& note : event.notes)
        {
            json.beginObject();
            json.key ("pitch").value (note.pitch);
            json.key ("velocity").value (note.velocity);
            json.key ("offsetBeats").value (note.offsetBeats);
            json.key ("isBass").value (note.isBass);
            json.endObject();
        }
        json.endArray();
        json.endObject();
    }
    json.endArray();
}

} // namespace KorvuCli
