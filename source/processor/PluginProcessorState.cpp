#include "processor/PluginProcessor.h"

#include "processor/ProgressionState.h"
#include "processor/StateDecoder.h"

#include <algorithm>

namespace Korvu
{
namespace
{
    const juce::Identifier kStateType ("KorvuState");
} // namespace

void KorvuAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const EditLock edit (editMutex);
    juce::ValueTree state (kStateType);
    for (const auto& setting : Settings::table())
    {
        const double value = getSetting (setting.id);
        if (setting.kind == SettingKind::tempo)
            state.setProperty (setting.stateId, ProgressionState::exactText (value), nullptr);
        else if (setting.isWholeNumber())
            state.setProperty (setting.stateId, (int) value, nullptr);
        else
            state.setProperty (setting.stateId, value, nullptr);
    }

    // The progression itself, so a reopened project plays the chords the user
    // arranged rather than a fresh random phrase.
    state.appendChild (ProgressionState::toTree (getEventsSnapshot(), getCurrentSeed()), nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void KorvuAudioProcessor::applySettingsFrom (const juce::ValueTree& state, bool keepSessionWiring)
{
    const EditLock edit (editMutex);
    // A state written elsewhere may hold anything: every value is clamped to
    // its range so the engines stay inside their tables. Numbers are read with
    // the progression's bounded reader, never with juce::var's conversions,
    // which overflow on hostile text; a value that is not a finite number (or
    // not a whole one where a whole one belongs) counts as missing, and a
    // missing one (an older state) takes the default.
    for (const auto& setting : Settings::table())
    {
        const bool wiring = setting.effect == SettingEffect::routing || setting.effect == SettingEffect::transport
                         || setting.effect == SettingEffect::view;
        if (keepSessionWiring && wiring)
            continue;
        const auto read = setting.isWholeNumber() ? ProgressionState::readWhole (state, setting.stateId)
                                                  : ProgressionState::readFinite (state, setting.stateId);
        const auto missing = setting.valueInOlderStates.value_or (setting.defaultValue);
        settingValues[(std::size_t) setting.id].store (Settings::clamp (setting, read.value_or (missing)));
    }

    ++settingsRevision;
    spaceEffect.setSpaceAmount (getSpace());
    previewSynth.setPreset (getInstrumentPreset());
    pendingSettingChanges.store (0);  // the restored values win over automation not yet rendered
    {
        const std::lock_guard<TimedMutex> lock (stateMutex);
        flushAllPending = true;
    }
    for (const auto& setting : Settings::table())
        hostParameters.publish (setting.id, getSetting (setting.id));
}

void KorvuAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const EditLock edit (editMutex);
    // The block is checked before any parser sees it (see StateDecoder.h).
    const auto state = StateDecoder::decode (data, sizeInBytes);
    if (! state.isValid())
        return;

    applySettingsFrom (state, false);

    // A saved progression comes back exactly; without one (an older state, or
    // one that does not check out) a new phrase is generated for the settings.
    // Either way the restored project starts a history of its own: nothing of
    // what this instance held before (its locks, its undo steps) leaks into it.
    auto saved = ProgressionState::fromTree (state, getLengthBars());
    if (! saved)
    {
        generatePhraseKeeping ({}, 0);
        startNewHistory();
        return;
    }

    auto schedule = prepareSchedule (saved->events, saved->seed);
    {
        const std::lock_guard<TimedMutex> lock (stateMutex);
        currentSeed = saved->seed;
        installProgressionLocked (saved->events, schedule);
    }
    startNewHistory();
}

void KorvuAudioProcessor::startNewProgression()
{
    const EditLock edit (editMutex);
    // A state without attributes gives every setting its default. Host sync
    // and the stems' MIDI channels are how Korvu is wired into the session,
    // not part of the music, so they stay.
    applySettingsFrom (juce::ValueTree (kStateType), true);
    generatePhraseKeeping ({}, kFirstPhraseSeed);
    startNewHistory();
}

} // namespace Korvu
