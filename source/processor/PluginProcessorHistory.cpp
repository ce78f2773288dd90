#include "processor/PluginProcessor.h"

namespace Korvu
{

// The audio thread never reads the history, so it is kept outside the state
// lock: copying a progression into it never holds up the audio.
void KorvuAudioProcessor::pushHistorySnapshot()
{
    const EditLock edit (editMutex);
    if (events.empty())
        return;

    // A new edit after stepping back discards the redo branch.
    if (historyIndex >= 0 && (size_t) historyIndex + 1 < history.size())
        history.erase (history.begin() + historyIndex + 1, history.end());

    history.push_back ({ events, getLengthBars(), currentSeed });
    if ((int) history.size() > kMaxHistoryEntries)
        history.erase (history.begin());

    historyIndex = (int) history.size() - 1;
}

void KorvuAudioProcessor::restoreHistoryEntry (int index)
{
    const EditLock edit (editMutex);
    // Only the message thread changes the history, so reading it needs no lock;
    // the stored notes are used as they are, nothing is re-voiced.
    const auto& entry = history[(size_t) index];
    auto timeline = entry.events;
    const int entryLength = entry.lengthBars;
    const std::uint32_t entrySeed = entry.seed;

    settingValues[(std::size_t) SettingId::lengthBars].store (entryLength);
    auto schedule = prepareSchedule (timeline, entrySeed);

    historyIndex = index;
    const std::lock_guard<TimedMutex> lock (stateMutex);
    currentSeed = entrySeed;
    installProgressionLocked (timeline, schedule);
}

void KorvuAudioProcessor::startNewHistory()
{
    const EditLock edit (editMutex);
    history.clear();
    historyIndex = -1;
    pushHistorySnapshot();
}

void KorvuAudioProcessor::recordUnsavedChanges()
{
    const EditLock edit (editMutex);
    // Locks, boundary drags and re-voicing change the progression without a
    // snapshot of their own; before stepping away from it, keep it, so that
    // stepping forward again returns to exactly what the user had.
    if (historyIndex < 0)
        return;
    const auto& entry = history[(size_t) historyIndex];
    if (entry.events != events || entry.lengthBars != getLengthBars() || entry.seed != currentSeed)
        pushHistorySnapshot();
}

void KorvuAudioProcessor::stepHistoryBack()
{
    const EditLock edit (editMutex);
    recordUnsavedChanges();
    if (historyIndex > 0)
        restoreHistoryEntry (historyIndex - 1);
}

void KorvuAudioProcessor::stepHistoryForward()
{
    const EditLock edit (editMutex);
    recordUnsavedChanges();
    if (historyIndex >= 0 && (size_t) historyIndex + 1 < history.size())
        restoreHistoryEntry (historyIndex + 1);
}

bool KorvuAudioProcessor::canStepHistoryBack() const
{
    const EditLock edit (editMutex);
    return historyIndex > 0;
}

bool KorvuAudioProcessor::canStepHistoryForward() const
{
    const EditLock edit (editMutex);
    return historyIndex >= 0 && (size_t) historyIndex + 1 < history.size();
}

int KorvuAudioProcessor::getHistoryPositionOneBased() const
{
    const EditLock edit (editMutex);
    return historyIndex >= 0 ? historyIndex + 1 : 0;
}

int KorvuAudioProcessor::getHistoryCount() const
{
    const EditLock edit (editMutex);
    return (int) history.size();
}

} // namespace Korvu
