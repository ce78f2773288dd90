/*
 * Builds the JSON text for one analysed progression by writing its summary fields into a
 * JsonWriter and handing the slots to writeChordEvents, which fills the value of the "events" key.
 */
#include "AnalysisReport.h"

#include "ChordEventJson.h"

#include "harmony/HarmonyEngine.h"

#include <limits>

namespace KorvuCli
{

std::string describeAnalysisAsJson (const Korvu::AnalyzedProgression& progression)
{
    JsonWriter json;
    json.beginObject();
    json.key ("key").value ((int) progression.key);
    json.key ("keyName").value (Korvu::getKeyRootLabel (progression.key));
    json.key ("scale").value ((int) progression.scale);
    json.key ("scaleName").value (Korvu::getScaleTypeLabel (progression.scale));
    json.key ("lengthBars").value (progression.lengthBars);
    // NaN stands for a tempo the file did not give; the header promises null there.
    json.key ("bpm").value (progression.bpm.value_or (std::numeric_limits<double>::quiet_NaN()));

    json.key ("events");
    // The mood is fixed, so the spelling of chord names follows key and scale alone.
    const bool preferFlats = Korvu::HarmonyEngine::shouldPreferFlats (progression.key, progression.scale,
                                                                      Korvu::MoodType::NostalgicLoFi);
    writeChordEvents (json, progression.slots, preferFlats);
    json.endObject();
    return json.text() + "\n";
}

} // namespace KorvuCli
