#include "processor/PluginProcessor.h"

namespace Korvu
{

// The audio thread never reads the history, so it is kept outside the state
// lock: copying a progression into it never holds up the audio.
ProgressionHistory::Snapshot KorvuAudioProcessor::currentHistorySnapshot() const
{
    const EditLock edit (editMutex);
    return { events, getLengthBars(), currentSeed };
}

void KorvuAudioProcessor::pushHistorySnapshot()
{
    const EditLock edit (editMutex);
    history.push (currentHistorySnapshot());
}

void KorvuAudioProcessor::restoreHistoryEntry (ProgressionHistory::Snapshot entry)
{
    const EditLock edit (editMutex);
    // The stored notes are used as they are, nothing is re-voiced.
    settingValues[(std::size_t) SettingId::lengthBars].store (entry.lengthBars);
    auto schedule = prepareSchedule (entry.events, entry.seed);

    const std::lock_guard<TimedMutex> lock (stateMutex);
    currentSeed = entry.seed;
    installProgressionLocked (entry.events, schedule);
}

void KorvuAudioProcessor::startNewHistory()
{
    const EditLock edit (editMutex);
    history.clear();
    pushHistorySnapshot();
}

void KorvuAudioProcessor::stepHistoryBack()
{
    const EditLock edit (editMutex);
    if (auto entry = history.stepBack (currentHistorySnapshot()))
        restoreHistoryEntry (std::move (*entry));
}

void KorvuAudioProcessor::stepHistoryForward()
{
    const EditLock edit (editMutex);
    if (auto entry = history.stepForward (currentHistorySnapshot()))
        restoreHistoryEntry (std::move (*entry));
}

bool KorvuAudioProcessor::canStepHistoryBack() const
{
    const EditLock edit (editMutex);
    return history.canStepBack();
}

bool KorvuAudioProcessor::canStepHistoryForward() const
{
    const EditLock edit (editMutex);
    return history.canStepForward();
}

int KorvuAudioProcessor::getHistoryPositionOneBased() const
{
    const EditLock edit (editMutex);
    return history.getPositionOneBased();
}

int KorvuAudioProcessor::getHistoryCount() const
{
    const EditLock edit (editMutex);
    return history.getCount();
}

} // namespace Korvu
