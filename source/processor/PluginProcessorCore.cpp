#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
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
} // namespace

KorvuAudioProcessor::KorvuAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      hostParameters (*this, [this] (SettingId id, double value) { hostParameterChanged (id, value); })
{
    for (const auto& setting : Settings::table())
        settingValues[(std::size_t) setting.id].store (Settings::clamp (setting, setting.defaultValue));

    auditionNotes.reserve (16);

    previewSynth.setPreset (getInstrumentPreset());
    spaceEffect.setSpaceAmount (getSpace());
    generateNewPhrase (kFirstPhraseSeed);

    // The host's tempo reaches the performance through the message thread;
    // without a message loop (the command-line tool) there is no host either.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (kSettingsTimerMs);
}

KorvuAudioProcessor::~KorvuAudioProcessor() = default;

juce::AudioProcessorEditor* KorvuAudioProcessor::createEditor()
{
    // Hosts scan and render plug-ins without opening them; only a window the
    // user sees needs to know about updates.
    auto* editor = new KorvuAudioProcessorEditor (*this);
    editor->beginUpdateChecks();
    return editor;
}

bool KorvuAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void KorvuAudioProcessor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    const double rate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    {
        const std::lock_guard<TimedMutex> lock (stateMutex);
        sampleRate = rate;
    }
    loadMeasurer.reset (rate, samplesPerBlock < 2 ? 1 : samplesPerBlock);
    previewSynth.prepare (rate, samplesPerBlock);
    spaceEffect.prepare (rate);
    spaceEffect.setSpaceAmount (getSpace());

    // Room for a full silence of both tables plus a dense block of notes, so
    // the audio thread never grows it.
    generatedMidi.ensureSize (32768);
    slotTriggerMidi.ensureSize (4096);
    passedMidi.ensureSize (32768);
}

void KorvuAudioProcessor::releaseResources()
{
    previewSynth.allNotesOff();
    spaceEffect.reset();
}

//==============================================================================
namespace
{
    SettingId stemChannelSetting (StemType stem) noexcept
    {
        switch (stem)
        {
            case StemType::Bass: return SettingId::bassChannel;
            case StemType::Topline: return SettingId::toplineChannel;
            case StemType::All:
            case StemType::Chords: break;
        }
        return SettingId::chordsChannel;
    }
} // namespace

void KorvuAudioProcessor::setStemChannel (StemType stem, int channel)
{
    // The audio thread picks a change up at its next block and ends what
    // sounds on the old channel there.
    if (stem == StemType::All)
    {
        for (const auto each : { StemType::Chords, StemType::Bass, StemType::Topline })
            setStemChannel (each, channel);
        return;
    }
    setSetting (stemChannelSetting (stem), channel);
}

int KorvuAudioProcessor::getStemChannel (StemType stem) const noexcept
{
    return settingInt (stemChannelSetting (stem));
}

std::array<int, 4> KorvuAudioProcessor::getStemChannels() const noexcept
{
    return { getStemChannel (StemType::All), getStemChannel (StemType::Chords),
             getStemChannel (StemType::Bass), getStemChannel (StemType::Topline) };
}

//==============================================================================
GenerationParams KorvuAudioProcessor::gatherParams (std::uint32_t seed) const
{
    GenerationParams params;
    params.key = getKeyRoot();
    params.scale = getScaleType();
    params.mood = getMoodType();
    params.phrasing = getPhrasingMode();
    params.spice = getSpice();
    params.spread = getSpread();
    params.lengthBars = getLengthBars();
    params.bpm = getBpm();
    params.seed = seed;
    return params;
}

PerformanceParams KorvuAudioProcessor::makePerformanceParams (std::uint32_t patternSeed) const
{
    PerformanceParams params;
    params.playStyle = getPlayStyle();
    params.arpPattern = getArpPattern();
    params.bassStyle = getBassStyle();
    params.toplineMode = getToplineMode();
    params.energyArc = getEnergyArc();
    params.motion = getMotion();
    params.feel = getFeel();
    params.octaveShift = getOctaveShift();
    params.key = getKeyRoot();
    params.scale = getScaleType();
    params.mood = getMoodType();
    params.lengthBars = getLengthBars();
    params.bpm = getBpm();
    params.patternSeed = patternSeed;
    return params;
}

PerformanceParams KorvuAudioProcessor::gatherPerformanceParams() const
{
    return makePerformanceParams (getCurrentSeed());
}

//==============================================================================
bool KorvuAudioProcessor::storeSetting (SettingId id, double value) noexcept
{
    const auto& setting = Settings::info (id);
    value = Settings::clamp (setting, value);
    auto& stored = settingValues[(std::size_t) id];
    // A change too small to render is not stored either: what is saved is what plays.
    if (std::abs (stored.load() - value) <= setting.renderThreshold)
        return false;
    stored.store (value);
    ++settingsRevision;
    return true;
}

bool KorvuAudioProcessor::changeSetting (SettingId id, double value)
{
    if (! storeSetting (id, value))
        return false;
    applySettingChanges (1u << (unsigned) id);
    return true;
}

void KorvuAudioProcessor::setSetting (SettingId id, double value)
{
    switch (id)
    {
        case SettingId::lengthBars: setLengthBars ((int) Settings::clamp (Settings::info (id), value)); return;
        case SettingId::bpm: applyTempo (value, true); return;
        case SettingId::hostSync: setHostSyncEnabled (Settings::clamp (Settings::info (id), value) != 0.0); return;
        default: break;
    }
    if (changeSetting (id, value))
        hostParameters.publish (id, getSetting (id));
}

void KorvuAudioProcessor::applySettingChanges (std::uint32_t changedMask)
{
    const EditLock edit (editMutex);
    const auto changed = [changedMask] (SettingId id) { return (changedMask & (1u << (unsigned) id)) != 0; };

    bool revoice = false, rerender = false;
    for (const auto& setting : Settings::table())
    {
        if (! changed (setting.id))
            continue;
        revoice = revoice || setting.effect == SettingEffect::revoice;
        rerender = rerender || setting.effect == SettingEffect::rerender;
    }

    if (changed (SettingId::space))
        spaceEffect.setSpaceAmount (getSpace());
    if (changed (SettingId::preset))
    {
        previewSynth.setPreset (getInstrumentPreset());
        const std::lock_guard<TimedMutex> lock (stateMutex);
        flushAllPending = true;
    }

    // One rendering for everything that changed; re-voicing renders too.
    if (revoice)
        revoiceCurrentPhrase();
    else if (rerender)
        rebuildSchedule();
}

void KorvuAudioProcessor::hostParameterChanged (SettingId id, double value)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        changeSetting (id, value);
        return;
    }
    // Automation on the audio thread, or a host's own thread: store and mark
    // it; the message thread renders from copies and swaps in, as edits do.
    if (storeSetting (id, value))
        pendingSettingChanges.fetch_or (1u << (unsigned) id);
}

void KorvuAudioProcessor::applyPendingSettingChanges()
{
    if (const auto pending = pendingSettingChanges.exchange (0); pending != 0)
        applySettingChanges (pending);
}

void KorvuAudioProcessor::followHostTempo()
{
    // Keep what sounds: a tempo ramp re-renders often, and the new schedule's
    // note-offs (or the phrase's end) end the notes.
    const double seen = hostTempoSeen.exchange (0.0);
    if (seen > 0.0)
        applyTempo (seen, false);
}

void KorvuAudioProcessor::timerCallback()
{
    applyPendingSettingChanges();
    followHostTempo();
}

void KorvuAudioProcessor::applyTempo (double value, bool flushSounding)
{
    const EditLock edit (editMutex);
    // Parts of the performance are timed in milliseconds, so a new tempo is
    // rendered; a change too small to render is not stored either.
    if (storeSetting (SettingId::bpm, value))
        rebuildSchedule (flushSounding);
}

//==============================================================================
Timeline KorvuAudioProcessor::voiceAndHumanise (Timeline timeline, const GenerationParams& params) const
{
    voiceLeader.voiceSequence (timeline, params.spread);
    phraseEngine.applyHumanization (timeline, params);
    return timeline;
}

void KorvuAudioProcessor::generateNewPhrase (std::uint32_t seed)
{
    const EditLock edit (editMutex);
    generatePhraseKeeping (events, seed);
}

Timeline KorvuAudioProcessor::composePhrase (const Timeline& keep, const GenerationParams& params) const
{
    auto timeline = phraseEngine.buildRhythmTimeline (keep, params);
    harmonyEngine.populateHarmony (timeline, params);
    return voiceAndHumanise (std::move (timeline), params);
}

void KorvuAudioProcessor::generatePhraseKeeping (const Timeline& keep, std::uint32_t seed)
{
    const EditLock edit (editMutex);
    // The engines see the seed as given (0 lets each draw its own); the
    // performance always gets a real seed.
    const auto params = gatherParams (seed);
    const std::uint32_t patternSeed = seed != 0 ? seed : nextRandomSeed();

    auto timeline = composePhrase (keep, params);
    auto schedule = prepareSchedule (timeline, patternSeed);

    {
        const std::lock_guard<TimedMutex> lock (stateMutex);
        currentSeed = patternSeed;
        installProgressionLocked (timeline, schedule);
    }
    pushHistorySnapshot();
}

void KorvuAudioProcessor::mutateCurrentPhrase()
{
    const EditLock edit (editMutex);
    if (events.empty())
        return;

    const auto params = gatherParams (0);
    const std::uint32_t patternSeed = nextRandomSeed();

    auto timeline = events;
    harmonyEngine.mutateSequence (timeline, params);
    timeline = voiceAndHumanise (std::move (timeline), params);
    auto schedule = prepareSchedule (timeline, patternSeed);

    {
        const std::lock_guard<TimedMutex> lock (stateMutex);
        currentSeed = patternSeed;
        installProgressionLocked (timeline, schedule);
    }
    pushHistorySnapshot();
}

void KorvuAudioProcessor::revoiceCurrentPhrase()
{
    const EditLock edit (editMutex);
    if (events.empty())
        return;

    auto timeline = voiceAndHumanise (events, gatherParams (0));
    auto schedule = prepareSchedule (timeline, currentSeed);

    const std::lock_guard<TimedMutex> lock (stateMutex);
    installProgressionLocked (timeline, schedule);
}

void KorvuAudioProcessor::rerollPerformancePattern()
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

void KorvuAudioProcessor::setLengthBars (int bars)
{
    const EditLock edit (editMutex);
    const int newLength = clampLengthBars (bars);
    const int oldLength = (int) settingValues[(std::size_t) SettingId::lengthBars].exchange (newLength);
    if (newLength == oldLength)
        return;

    const auto params = gatherParams (0);
    const auto fillNewBars = [this, &params] (Timeline skeleton, bool layOutNewBars)
    {
        if (layOutNewBars)
            return composePhrase (skeleton, params);
        harmonyEngine.populateHarmony (skeleton, params);
        return voiceAndHumanise (std::move (skeleton), params);
    };
    auto timeline = TimelineEdits::resizedToLength (events, oldLength, newLength, fillNewBars);
    auto schedule = prepareSchedule (timeline, currentSeed);

    {
        const std::lock_guard<TimedMutex> lock (stateMutex);
        installProgressionLocked (timeline, schedule);
    }
    pushHistorySnapshot();
}

//==============================================================================
Timeline KorvuAudioProcessor::getEventsSnapshot() const
{
    const std::lock_guard<TimedMutex> lock (stateMutex);
    return events;
}

std::vector<PerformedNote> KorvuAudioProcessor::getPerformedNotesSnapshot() const
{
    const std::lock_guard<TimedMutex> lock (stateMutex);
    return performedNotes;
}

std::vector<KorvuAudioProcessor::ScheduledNoteEvent> KorvuAudioProcessor::getScheduledEventsSnapshot() const
{
    const std::lock_guard<TimedMutex> lock (stateMutex);
    return scheduledEvents;
}

std::vector<ChordSpec> KorvuAudioProcessor::getSuggestedChordsForCurrentKey() const
{
    return harmonyEngine.getSuggestedReplacements (gatherParams (0));
}

bool KorvuAudioProcessor::preferFlatsForCurrentKey() const
{
    return HarmonyEngine::shouldPreferFlats (getKeyRoot(), getScaleType(), getMoodType());
}

std::uint32_t KorvuAudioProcessor::getCurrentSeed() const
{
    const std::lock_guard<TimedMutex> lock (stateMutex);
    return currentSeed;
}

} // namespace Korvu
