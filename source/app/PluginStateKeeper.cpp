/*
 * Moves the plug-in's state between the settings and the plug-in. takeSavedState() comes first,
 * restore() loads what it returned and starts the timer, and saveIfChanged() writes later
 * differences.
 */
#include "app/PluginStateKeeper.h"

namespace Korvu
{

juce::MemoryBlock PluginStateKeeper::takeSavedState (juce::PropertiesFile& settings)
{
    juce::MemoryBlock saved;
    if (! saved.fromBase64Encoding (settings.getValue (kStateKey)))
        saved.reset();
    settings.removeValue (kStateKey);
    return saved;
}

PluginStateKeeper::PluginStateKeeper (juce::AudioProcessor& p, juce::PropertiesFile& s) : plugin (p), settings (s) {}

PluginStateKeeper::~PluginStateKeeper() { stopTimer(); }

bool PluginStateKeeper::restore (const juce::MemoryBlock& saved)
{
    // The marker is still there only when the last launch never got past the restore.
    const bool lastRestoreFailed = settings.getBoolValue (kRestoringKey);
    const bool restoring = ! lastRestoreFailed && saved.getSize() > 0;

    if (restoring)
    {
        // Has to reach the disk before the plug-in sees the state, or a crash inside
        // setStateInformation() would leave no marker.
        settings.setValue (kRestoringKey, true);
        settings.saveIfNeeded();
        plugin.setStateInformation (saved.getData(), (int) saved.getSize());
    }

    settings.removeValue (kRestoringKey);
    saveIfChanged();
    startTimer (2000);
    return ! lastRestoreFailed;
}

void PluginStateKeeper::saveIfChanged()
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    // takeSavedState() removed the key, so the first call from restore() writes even an unchanged
    // state, and that write also takes the marker's removal to disk.
    if (state == lastWritten && settings.containsKey (kStateKey))
        return;

    settings.setValue (kStateKey, state.toBase64Encoding());
    settings.saveIfNeeded();
    lastWritten = std::move (state);
}

} // namespace Korvu
