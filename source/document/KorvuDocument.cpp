#include "document/KorvuDocument.h"

#include "model/RandomDraws.h"
#include "phrase/TimelineEdits.h"

namespace Korvu
{
namespace
{
    /** A fresh seed from the system's random device; never 0, which means "draw one". */
    std::uint32_t nextRandomSeed()
    {
        const auto seed = RandomDraws::readRandomDevice();
        return seed != 0 ? seed : 1337u;
    }

    std::uint32_t bitOf (SettingId id) noexcept { return 1u << (unsigned) id; }
} // namespace

KorvuDocument::KorvuDocument (DocumentListener* documentListener)
    : listener (documentListener)
{
}

KorvuDocument::~KorvuDocument() = default;

//==============================================================================
void KorvuDocument::setSetting (SettingId id, double value)
{
    switch (id)
    {
        case SettingId::lengthBars: setLengthBars ((int) Settings::clamp (Settings::info (id), value)); return;
        case SettingId::bpm: applyTempo (value, true); return;
        default: break;
    }
    changeSetting (id, value, true);
}

void KorvuDocument::setStemChannel (StemType stem, int channel)
{
    // The audio thread picks a change up at its next block and ends what
    // sounds on the old channel there.
    if (stem == StemType::All)
    {
        for (const auto each : { StemType::Chords, StemType::Bass, StemType::Topline })
            setStemChannel (each, channel);
        return;
    }
    setSetting (SettingsStore::stemChannelSetting (stem), channel);
}

bool KorvuDocument::changeSetting (SettingId id, double value, bool toHost)
{
    if (! store.store (id, value))
        return false;
    applySettingChanges (bitOf (id), toHost);
    return true;
}

void KorvuDocument::applySettingChanges (std::uint32_t changedMask, bool toHost)
{
    const EditLock edit (editMutex);
    bool revoice = false, rerender = false;
    for (const auto& setting : Settings::table())
    {
        if ((changedMask & bitOf (setting.id)) == 0)
            continue;
        revoice = revoice || setting.effect == SettingEffect::revoice;
        rerender = rerender || setting.effect == SettingEffect::rerender;
    }

    if (listener != nullptr)
        listener->settingsChanged (changedMask, toHost);

    // One rendering for everything that changed; re-voicing renders too.
    if (revoice)
        revoiceCurrentPhrase();
    else if (rerender)
        rebuildSchedule();
}

void KorvuDocument::takeHostSetting (SettingId id, double value, bool onOwningThread)
{
    if (onOwningThread)
    {
        changeSetting (id, value, false);
        return;
    }
    // Automation on the audio thread, or a host's own thread: store and mark
    // it; the owning thread renders from copies and swaps in, as edits do.
    if (store.store (id, value))
        store.markPending (id);
}

void KorvuDocument::applyPendingSettingChanges()
{
    if (const auto pending = store.takePending(); pending != 0)
        applySettingChanges (pending, false);
}

void KorvuDocument::followTempo (double bpm)
{
    // Keep what sounds: a tempo ramp re-renders often, and the new schedule's
    // note-offs (or the phrase's end) end the notes.
    applyTempo (bpm, false);
}

void KorvuDocument::applyTempo (double value, bool flushSounding)
{
    const EditLock edit (editMutex);
    // Parts of the performance are timed in milliseconds, so a new tempo is
    // rendered; a change too small to render is not stored either.
    if (store.store (SettingId::bpm, value))
        rebuildSchedule (flushSounding);
}

//==============================================================================
Timeline KorvuDocument::voiceAndHumanise (Timeline timeline, const GenerationParams& params) const
{
    voiceLeader.voiceSequence (timeline, params.spread);
    phraseEngine.applyHumanization (timeline, params);
    return timeline;
}

Timeline KorvuDocument::composePhrase (const Timeline& keep, const GenerationParams& params) const
{
    auto timeline = phraseEngine.buildRhythmTimeline (keep, params);
    harmonyEngine.populateHarmony (timeline, params);
    return voiceAndHumanise (std::move (timeline), params);
}

void KorvuDocument::generateNewPhrase (std::uint32_t seed)
{
    const EditLock edit (editMutex);
    generatePhraseKeeping (events, seed);
}

void KorvuDocument::generatePhraseKeeping (const Timeline& keep, std::uint32_t seed)
{
    const EditLock edit (editMutex);
    // The engines see the seed as given (0 lets each draw its own); the
    // performance always gets a real seed.
    auto timeline = composePhrase (keep, store.gatherParams (seed));
    installAsStep (timeline, seed != 0 ? seed : nextRandomSeed());
}

void KorvuDocument::installAsStep (Timeline& timeline, std::uint32_t seed)
{
    auto schedule = prepareSchedule (timeline, seed);
    {
        const std::lock_guard<TimedMutex> lock (stateMutex);
        currentSeed = seed;
        installProgressionLocked (timeline, schedule);
    }
    pushHistorySnapshot();
}

void KorvuDocument::mutateCurrentPhrase()
{
    const EditLock edit (editMutex);
    if (events.empty())
        return;

    const auto params = store.gatherParams (0);
    auto timeline = events;
    harmonyEngine.mutateSequence (timeline, params);
    timeline = voiceAndHumanise (std::move (timeline), params);
    installAsStep (timeline, nextRandomSeed());
}

void KorvuDocument::revoiceCurrentPhrase()
{
    const EditLock edit (editMutex);
    if (events.empty())
        return;

    auto timeline = voiceAndHumanise (events, store.gatherParams (0));
    auto schedule = prepareSchedule (timeline, currentSeed);

    const std::lock_guard<TimedMutex> lock (stateMutex);
    installProgressionLocked (timeline, schedule);
}

void KorvuDocument::rerollPerformancePattern()
{
    const EditLock edit (editMutex);
    std::uint32_t seed = nextRandomSeed();
    if (seed == currentSeed)
        seed ^= 0x9E3779B9u;

    auto schedule = prepareSchedule (events, seed);

    const std::lock_guard<TimedMutex> lock (stateMutex);
    currentSeed = seed;
    rebuildScheduledMidiLocked (schedule);
}

void KorvuDocument::setLengthBars (int bars)
{
    const EditLock edit (editMutex);
    const int newLength = clampLengthBars (bars);
    const int oldLength = (int) store.exchange (SettingId::lengthBars, newLength);
    if (newLength == oldLength)
        return;
    store.markChanged();
    if (listener != nullptr)
        listener->settingsChanged (bitOf (SettingId::lengthBars), true);

    const auto params = store.gatherParams (0);
    const auto fillNewBars = [this, &params] (Timeline skeleton, bool layOutNewBars)
    {
        if (layOutNewBars)
            return composePhrase (skeleton, params);
        harmonyEngine.populateHarmony (skeleton, params);
        return voiceAndHumanise (std::move (skeleton), params);
    };
    auto timeline = TimelineEdits::resizedToLength (events, oldLength, newLength, fillNewBars);
    auto schedule = prepareSchedule (timeline, currentSeed);
    installEdit (timeline, schedule);
}

AnalysisProblem KorvuDocument::adoptHeardProgression (const AnalysisResult& heard)
{
    if (! heard.ok())
        return heard.problem;  // nothing changes

    const EditLock edit (editMutex);
    const auto& progression = heard.progression;
    // The slots come locked, so GENERATE re-fills only what the user unlocks,
    // in the key and scale the notes suggest.
    store.store (SettingId::key, (double) progression.key);
    store.store (SettingId::scale, (double) progression.scale);
    store.store (SettingId::lengthBars, progression.lengthBars);

    auto timeline = voiceAndHumanise (progression.slots, store.gatherParams (0));
    for (size_t i = 0; i < timeline.size(); ++i)
        timeline[i].index = (int) i;
    auto schedule = prepareSchedule (timeline, currentSeed);
    installEdit (timeline, schedule);
    return AnalysisProblem::none;
}

//==============================================================================
Timeline KorvuDocument::getEventsSnapshot() const
{
    const std::lock_guard<TimedMutex> lock (stateMutex);
    return events;
}

std::vector<PerformedNote> KorvuDocument::getPerformedNotesSnapshot() const
{
    const std::lock_guard<TimedMutex> lock (stateMutex);
    return performedNotes;
}

std::vector<ScheduledNoteEvent> KorvuDocument::getScheduledEventsSnapshot() const
{
    const std::lock_guard<TimedMutex> lock (stateMutex);
    return scheduledEvents;
}

std::uint32_t KorvuDocument::getCurrentSeed() const
{
    const std::lock_guard<TimedMutex> lock (stateMutex);
    return currentSeed;
}

std::vector<ChordSpec> KorvuDocument::getSuggestedChordsForCurrentKey() const
{
    return harmonyEngine.getSuggestedReplacements (store.gatherParams (0));
}

bool KorvuDocument::preferFlatsForCurrentKey() const
{
    return HarmonyEngine::shouldPreferFlats (store.getKeyRoot(), store.getScaleType(), store.getMoodType());
}

} // namespace Korvu
