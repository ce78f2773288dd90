#include "processor/PluginProcessor.h"

#include "processor/ProgressionState.h"
#include "processor/SettingRanges.h"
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
    state.setProperty ("key", keyRoot.load(), nullptr);
    state.setProperty ("scale", scaleType.load(), nullptr);
    state.setProperty ("mood", moodType.load(), nullptr);
    state.setProperty ("phrasing", phrasingMode.load(), nullptr);
    state.setProperty ("lengthBars", lengthBars.load(), nullptr);
    state.setProperty ("spice", (double) spice.load(), nullptr);
    state.setProperty ("spread", (double) spread.load(), nullptr);
    state.setProperty ("space", (double) space.load(), nullptr);
    state.setProperty ("playStyle", playStyle.load(), nullptr);
    state.setProperty ("arpPattern", arpPattern.load(), nullptr);
    state.setProperty ("bassStyle", bassStyle.load(), nullptr);
    state.setProperty ("toplineMode", toplineMode.load(), nullptr);
    state.setProperty ("energyArc", energyArc.load(), nullptr);
    state.setProperty ("motion", (double) motion.load(), nullptr);
    state.setProperty ("feel", (double) feel.load(), nullptr);
    state.setProperty ("octaveShift", octaveShift.load(), nullptr);
    state.setProperty ("preset", (int) previewSynth.getPreset(), nullptr);
    state.setProperty ("bpm", ProgressionState::exactText (bpm.load()), nullptr);
    state.setProperty ("hostSync", hostSyncEnabled.load(), nullptr);
    state.setProperty ("chordsChannel", getStemChannel (StemType::Chords), nullptr);
    state.setProperty ("bassChannel", getStemChannel (StemType::Bass), nullptr);
    state.setProperty ("toplineChannel", getStemChannel (StemType::Topline), nullptr);

    // The progression itself, so a reopened project plays the chords the user
    // arranged rather than a fresh random phrase.
    state.appendChild (ProgressionState::toTree (getEventsSnapshot(), getCurrentSeed()), nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

namespace
{
    // A state written elsewhere may hold anything: every value is clamped to
    // its range so the engines stay inside their tables. Numbers are read with
    // the progression's bounded reader, never with juce::var's conversions,
    // which overflow on hostile text; a value that is not a finite number (or
    // not a whole one where a whole one belongs) counts as missing.
    double readNumber (const juce::ValueTree& state, const char* name, double fallback)
    {
        return ProgressionState::readFinite (state, name).value_or (fallback);
    }

    int readInt (const juce::ValueTree& state, const char* name, int fallback)
    {
        const auto number = ProgressionState::readWhole (state, name);
        return number ? (int) std::clamp (*number, -1.0e9, 1.0e9) : fallback;
    }

    // (Narrowing a double beyond float's range to float is undefined, so it is clamped first.)
    float readUnit (const juce::ValueTree& state, const char* name, double fallback)
    {
        return SettingRanges::clampUnit ((float) std::clamp (readNumber (state, name, fallback), -1.0, 2.0));
    }
} // namespace

void KorvuAudioProcessor::applyMusicalSettings (const juce::ValueTree& state)
{
    const EditLock edit (editMutex);
    keyRoot.store (SettingRanges::clampEnum (readInt (state, "key", 0), kNumKeys));
    scaleType.store (SettingRanges::clampEnum (readInt (state, "scale", 0), kNumScaleTypes));
    moodType.store (SettingRanges::clampEnum (readInt (state, "mood", 5), kNumMoods));
    phrasingMode.store (SettingRanges::clampEnum (readInt (state, "phrasing", 2), kNumPhrasingModes));
    lengthBars.store (clampLengthBars (readInt (state, "lengthBars", 8)));
    spice.store (readUnit (state, "spice", 0.45));
    spread.store (readUnit (state, "spread", 0.4));
    playStyle.store (SettingRanges::clampEnum (readInt (state, "playStyle", 1), kNumPlayStyles));
    arpPattern.store (SettingRanges::clampEnum (readInt (state, "arpPattern", 0), kNumArpPatterns));
    bassStyle.store (SettingRanges::clampEnum (readInt (state, "bassStyle", 0), kNumBassStyles));
    toplineMode.store (SettingRanges::clampEnum (readInt (state, "toplineMode", 1), kNumToplineModes));
    energyArc.store (SettingRanges::clampEnum (readInt (state, "energyArc", 4), kNumEnergyArcs));
    motion.store (readUnit (state, "motion", 0.5));
    feel.store (readUnit (state, "feel", 0.45));
    octaveShift.store (std::clamp (readInt (state, "octaveShift", 0), -2, 2));

    const float restoredSpace = readUnit (state, "space", 0.5);
    space.store (restoredSpace);
    spaceEffect.setSpaceAmount (restoredSpace);

    previewSynth.setPreset (static_cast<InstrumentPreset> (SettingRanges::clampEnum (readInt (state, "preset", 6), kNumInstrumentPresets)));
    {
        const std::lock_guard<TimedMutex> lock (stateMutex);
        flushAllPending = true;
    }

    bpm.store (SettingRanges::clampBpm (readNumber (state, "bpm", 92.0)));
}

void KorvuAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const EditLock edit (editMutex);
    // The block is checked before any parser sees it (see StateDecoder.h).
    const auto state = StateDecoder::decode (data, sizeInBytes);
    if (! state.isValid())
        return;

    applyMusicalSettings (state);
    hostSyncEnabled.store (readInt (state, "hostSync", 1) != 0);
    // States saved before stems had channels play everything on channel 1, as they did.
    setStemChannel (StemType::Chords, readInt (state, "chordsChannel", 1));
    setStemChannel (StemType::Bass, readInt (state, "bassChannel", 1));
    setStemChannel (StemType::Topline, readInt (state, "toplineChannel", 1));

    // A saved progression comes back exactly; without one (an older state, or
    // one that does not check out) a new phrase is generated for the settings.
    // Either way the restored project starts a history of its own: nothing of
    // what this instance held before (its locks, its undo steps) leaks into it.
    auto saved = ProgressionState::fromTree (state, lengthBars.load());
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
    applyMusicalSettings (juce::ValueTree (kStateType));
    generatePhraseKeeping ({}, kFirstPhraseSeed);
    startNewHistory();
}

} // namespace Korvu
