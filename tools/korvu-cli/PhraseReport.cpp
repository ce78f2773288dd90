#include "PhraseReport.h"

#include "JsonWriter.h"

namespace KorvuCli
{

std::string describePhraseAsJson (const Korvu::KorvuAudioProcessor& processor)
{
    JsonWriter json;
    json.beginObject();
    json.key ("seed").value (processor.getCurrentSeed());

    json.key ("settings").beginObject();
    json.key ("key").value ((int) processor.getKeyRoot());
    json.key ("scale").value ((int) processor.getScaleType());
    json.key ("mood").value ((int) processor.getMoodType());
    json.key ("phrasing").value ((int) processor.getPhrasingMode());
    json.key ("lengthBars").value (processor.getLengthBars());
    json.key ("spice").valueFloat (processor.getSpice());
    json.key ("spread").valueFloat (processor.getSpread());
    json.key ("bpm").value (processor.getBpm());
    json.key ("playStyle").value ((int) processor.getPlayStyle());
    json.key ("arpPattern").value ((int) processor.getArpPattern());
    json.key ("bassStyle").value ((int) processor.getBassStyle());
    json.key ("toplineMode").value ((int) processor.getToplineMode());
    json.key ("energyArc").value ((int) processor.getEnergyArc());
    json.key ("motion").valueFloat (processor.getMotion());
    json.key ("feel").valueFloat (processor.getFeel());
    json.key ("octaveShift").value (processor.getOctaveShift());
    json.key ("chordsChannel").value (processor.getStemChannel (Korvu::StemType::Chords));
    json.key ("bassChannel").value (processor.getStemChannel (Korvu::StemType::Bass));
    json.key ("toplineChannel").value (processor.getStemChannel (Korvu::StemType::Topline));
    json.endObject();

    const bool preferFlats = processor.preferFlatsForCurrentKey();
    json.key ("events").beginArray();
    for (const auto& event : processor.getEventsSnapshot())
    {
        json.beginObject();
        json.key ("index").value (event.index);
        json.key ("root").value (event.spec.root);
        json.key ("bass").value (event.spec.bass);
        json.key ("quality").value ((int) event.spec.quality);
        json.key ("degree").value (event.spec.degree);
        json.key ("borrowed").value (event.spec.borrowed);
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

    json.key ("performance").beginArray();
    for (const auto& note : processor.getPerformedNotesSnapshot())
    {
        json.beginObject();
        json.key ("pitch").value (note.pitch);
        json.key ("velocity").value (note.velocity);
        json.key ("startBeat").value (note.startBeat);
        json.key ("lengthBeats").value (note.lengthBeats);
        json.key ("stem").value ((int) note.stem);
        json.key ("slotIndex").value (note.slotIndex);
        json.endObject();
    }
    json.endArray();

    // What the plug-in actually plays: the performance clipped into the loop,
    // as note-on and note-off events in beats from the phrase start.
    json.key ("schedule").beginArray();
    for (const auto& event : processor.getScheduledEventsSnapshot())
    {
        json.beginObject();
        json.key ("beat").value (event.beat);
        json.key ("pitch").value (event.pitch);
        json.key ("velocity").value (event.velocity);
        json.key ("noteOn").value (event.isNoteOn);
        json.key ("stem").value ((int) event.stem);
        json.key ("channel").value (processor.getStemChannel (event.stem));
        json.endObject();
    }
    json.endArray();

    json.endObject();
    return json.text() + "\n";
}

} // namespace KorvuCli
