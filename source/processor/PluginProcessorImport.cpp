/*
 * Turns a MIDI file, a block of MIDI data or the recorded take into the current progression. Each
 * source has its own analysis, and all three results end in adoptHeardProgression, which makes the
 * changes.
 */
#include "processor/PluginProcessor.h"

#include "analysis/ProgressionAnalyzer.h"

namespace Korvu
{

AnalysisProblem KorvuAudioProcessor::importMidiFile (const juce::File& file)
{
    return adoptHeardProgression (ProgressionAnalyzer::analyzeMidiFile (file));
}

AnalysisProblem KorvuAudioProcessor::importMidiData (const void* data, std::size_t size)
{
    return adoptHeardProgression (ProgressionAnalyzer::analyzeMidiData (data, size));
}

AnalysisProblem KorvuAudioProcessor::takeToProgression()
{
    return adoptHeardProgression (ProgressionAnalyzer::analyzeNotes (getRecordedTakeNotesSnapshot(), getBpm()));
}

AnalysisProblem KorvuAudioProcessor::adoptHeardProgression (const AnalysisResult& heard)
{
    if (! heard.ok())
        return heard.problem;  // nothing changes

    // Taken after the analysis has finished and kept to the end, so no other edit under this lock
    // comes between the new settings and the new notes.
    const EditLock edit (editMutex);
    const auto& progression = heard.progression;
    // The slots come locked, so GENERATE re-fills only what the user unlocks,
    // in the key and scale the notes suggest.
    storeSetting (SettingId::key, (double) progression.key);
    storeSetting (SettingId::scale, (double) progression.scale);
    storeSetting (SettingId::lengthBars, progression.lengthBars);

    auto timeline = voiceAndHumanise (progression.slots, gatherParams (0));
    for (size_t i = 0; i < timeline.size(); ++i)
        timeline[i].index = (int) i;
    // The seed stays as it was; the schedule is built from the renumbered timeline and installed
    // together with it.
    auto schedule = prepareSchedule (timeline, currentSeed);
    installEdit (timeline, schedule);
    return AnalysisProblem::none;
}

} // namespace Korvu
