#include "document/KorvuDocument.h"

namespace Korvu
{

// The audio thread never reads the history, so it is kept outside the state
// lock: copying a progression into it never holds up the audio.
ProgressionHistory::Snapshot KorvuDocument::currentHistorySnapshot() const
{
    const EditLock edit (editMutex);
    return { events, store.getLengthBars(), currentSeed };
}

void KorvuDocument::pushHistorySnapshot()
{
    const EditLock edit (editMutex);
    history.push (currentHistorySnapshot());
}

void KorvuDocument::restoreHistoryEntry (ProgressionHistory::Snapshot entry)
{
    const EditLock edit (editMutex);
    // The stored notes are used as they are, nothing is re-voiced.
    store.storeExactly (SettingId::lengthBars, entry.lengthBars);
    auto schedule = prepareSchedule (entry.events, entry.seed);

    const std::lock_guard<TimedMutex> lock (stateMutex);
    currentSeed = entry.seed;
    installProgressionLocked (entry.events, schedule);
}

void KorvuDocument::startNewHistory()
{
    const EditLock edit (editMutex);
    history.clear();
    pushHistorySnapshot();
}

void KorvuDocument::stepHistoryBack()
{
    const EditLock edit (editMutex);
    if (auto entry = history.stepBack (currentHistorySnapshot()))
        restoreHistoryEntry (std::move (*entry));
}

void KorvuDocument::stepHistoryForward()
{
    const EditLock edit (editMutex);
    if (auto entry = history.stepForward (currentHistorySnapshot()))
        restoreHistoryEntry (std::move (*entry));
}

KorvuDocument::HistoryPosition KorvuDocument::getHistoryPosition() const
{
    const EditLock edit (editMutex);
    return { history.getPositionOneBased(), history.getCount(), history.canStepBack(), history.canStepForward() };
}

} // namespace Korvu
