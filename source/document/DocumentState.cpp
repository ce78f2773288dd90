#include "document/KorvuDocument.h"

#include "document/ProgressionState.h"

namespace Korvu
{
namespace
{
    const juce::Identifier kStateType ("KorvuState");
} // namespace

juce::ValueTree KorvuDocument::saveState() const
{
    const EditLock edit (editMutex);
    juce::ValueTree state (kStateType);
    for (const auto& setting : Settings::table())
    {
        const double value = store.get (setting.id);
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
    return state;
}

void KorvuDocument::applySettingsFrom (const juce::ValueTree& state, bool keepSessionWiring)
{
    const EditLock edit (editMutex);
    // A state written elsewhere may hold anything: every value is clamped to
    // its range so the engines stay inside their tables. Numbers are read with
    // the progression's bounded reader, never with juce::var's conversions,
    // which overflow on hostile text; a value that is not a finite number (or
    // not a whole one where a whole one belongs) counts as missing, and a
    // missing one (an older state) takes the default.
    std::uint32_t restored = 0;
    for (const auto& setting : Settings::table())
    {
        const bool wiring = setting.effect == SettingEffect::routing || setting.effect == SettingEffect::transport
                         || setting.effect == SettingEffect::view;
        if (keepSessionWiring && wiring)
            continue;
        const auto read = setting.isWholeNumber() ? ProgressionState::readWhole (state, setting.stateId)
                                                  : ProgressionState::readFinite (state, setting.stateId);
        const auto missing = setting.valueInOlderStates.value_or (setting.defaultValue);
        store.storeExactly (setting.id, Settings::clamp (setting, read.value_or (missing)));
        restored |= 1u << (unsigned) setting.id;
    }

    store.markChanged();
    store.dropPending (~0u);  // the restored values win over automation not yet rendered
    if (listener != nullptr)
        listener->settingsChanged (restored, true);
}

void KorvuDocument::restoreState (const juce::ValueTree& state)
{
    const EditLock edit (editMutex);
    applySettingsFrom (state, false);

    // A saved progression comes back exactly; without one (an older state, or
    // one that does not check out) a new phrase is generated for the settings.
    // Either way the restored project starts a history of its own: nothing of
    // what this instance held before (its locks, its undo steps) leaks into it.
    auto saved = ProgressionState::fromTree (state, store.getLengthBars());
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

void KorvuDocument::startNewProgression()
{
    const EditLock edit (editMutex);
    // A state without attributes gives every setting its default. Host sync
    // and the stems' MIDI channels are how Korvu is wired into the session,
    // not part of the music, so they stay.
    applySettingsFrom (juce::ValueTree (kStateType), true);
    generatePhraseKeeping ({}, kFirstPhraseSeed);
    startNewHistory();
}

//==============================================================================
juce::String KorvuDocument::getProgressionCode() const
{
    const EditLock edit (editMutex);
    ProgressionCodeContents contents;
    contents.seed = currentSeed;
    for (const auto id : ProgressionCode::carriedSettings())
        contents.settings[(std::size_t) id] = store.get (id);

    // A phrase just as its seed and settings generate it needs nothing more;
    // edits, locks and settings changed since draw on more than the seed.
    if (composePhrase ({}, store.gatherParams (currentSeed)) != events)
        contents.slots = events;
    return ProgressionCode::encode (contents);
}

ProgressionCodeResult KorvuDocument::applyProgressionCode (const juce::String& code)
{
    auto decoded = ProgressionCode::decode (code);
    if (! decoded.contents)
        return { false, decoded.error };

    const EditLock edit (editMutex);
    auto& contents = *decoded.contents;

    // Stored exactly as carried: the usual render threshold would keep a value
    // a hair away from the code's, and the phrase with it.
    std::uint32_t carriedMask = 0;
    for (const auto id : ProgressionCode::carriedSettings())
    {
        store.storeExactly (id, contents.settings[(std::size_t) id]);
        carriedMask |= 1u << (unsigned) id;
    }
    store.dropPending (carriedMask);  // the code wins over automation not yet rendered
    store.markChanged();
    if (listener != nullptr)
        listener->settingsChanged (carriedMask, true);

    // Either way one history step, and locks of the phrase replaced do not carry over.
    if (! contents.slots)
    {
        generatePhraseKeeping ({}, contents.seed);
        return { true, {} };
    }
    installAsStep (*contents.slots, contents.seed);
    return { true, {} };
}

} // namespace Korvu
