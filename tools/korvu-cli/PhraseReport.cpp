/*
 * Turns the document's current state into one JSON object by feeding a JsonWriter from top to
 * bottom. Seed, code and settings come first, followed by the chord events, the performed notes
 * and the scheduled note events, which are read from snapshots. The document is only read, so the
 * caller must have finished generating the phrase before asking for the report.
 */
#include "PhraseReport.h"

#include "ChordEventJson.h"

namespace KorvuCli
{

std::string describePhraseAsJson (const Korvu::KorvuDocument& document)
{
    JsonWriter json;
    json.beginObject();
    json.key ("seed").value (document.getCurrentSeed());
    json.key ("code").value (document.getProgressionCode().toStdString());

    // Every setting the command line takes, under its saved state's name.
    json.key ("settings").beginObject();
    for (const auto& setting : Korvu::Settings::table())
    {
        // Settings with an empty option name cannot be given on the command line and are left out.
        if (*setting.cliOption == '\0')
            continue;
        const double value = document.settings().get (setting.id);
        json.key (setting.stateId);
        // Unit values are written as floats: 0.7f held in a double would otherwise come out as
        // 0.699999988079071 instead of 0.7. Whole-number settings go out as integers, without a
        // decimal point.
        if (setting.kind == Korvu::SettingKind::unit)
            json.valueFloat ((float) value);
        else if (setting.isWholeNumber())
            json.value ((int) value);
        else
            json.value (value);
    }
    json.endObject();

    const bool preferFlats = document.preferFlatsForCurrentKey();
    json.key ("events");
    writeChordEvents (json, document.getEventsSnapshot(), preferFlats);

    json.key ("performance").beginArray();
    for (const auto& note : document.getPerformedNotesSnapshot())
    {
        json.beginObject();
        json.key ("pitch").value (note.pitch);
        json.key ("velocity").value (note.velocity);
        json.key ("startBeat").value (note.startBeat);
        json.key ("lengthBeats").value (note.lengthBeats);
        // Stems are written as the number behind the enum, here and in the schedule, so reordering
        // that enum would change the output.
        json.key ("stem").value ((int) note.stem);
        json.key ("slotIndex").value (note.slotIndex);
        json.endObject();
    }
    json.endArray();

    // What the plug-in actually plays: the performance clipped into the loop,
    // as note-on and note-off events in beats from the phrase start.
    json.key ("schedule").beginArray();
    for (const auto& event : document.getScheduledEventsSnapshot())
    {
        json.beginObject();
        json.key ("beat").value (event.beat);
        json.key ("pitch").value (event.pitch);
        json.key ("velocity").value (event.velocity);
        json.key ("noteOn").value (event.isNoteOn);
        json.key ("stem").value ((int) event.stem);
        // The channel is not part of the event; it is looked up from the current settings by stem.
        json.key ("channel").value (document.settings().getStemChannel (event.stem));
        json.endObject();
    }
    json.endArray();

    json.endObject();
    return json.text() + "\n";
}

} // namespace KorvuCli
