#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

namespace Korvu
{

/**
    Keeps the plug-in's state in the standalone app's settings file, so the
    app opens where the user left it: the state is restored at launch through
    the plug-in's own setStateInformation (which refuses a damaged or foreign
    block as it does in hosts), and written back whenever it has changed
    (looked at every two seconds, so a crash or a kill loses little) and on
    demand when the app quits.

    The state lives under the framework window's own key ("filterState").
    Message thread only.
*/
class PluginStateKeeper final : private juce::Timer
{
public:
    /** Takes the state saved at the last session out of the settings before
        the framework's window is made, so that the window does not restore it
        itself while it opens the audio devices; restore() does, guarded. Only
        the settings in memory lose it: the file keeps it until the keeper next
        writes (the settings' delayed save is a timer, and restore() follows on
        the same message-thread call). */
    static juce::MemoryBlock takeSavedState (juce::PropertiesFile& settings);

    PluginStateKeeper (juce::AudioProcessor& plugin, juce::PropertiesFile& settings);
    ~PluginStateKeeper() override;

    /** Gives the plug-in the saved state, then starts writing it back as it
        changes. A marker in the file brackets the restore: if the last launch
        ended inside it, the saved state is dropped instead, so a state that
        brings the app down can do so only once. False when it was dropped. */
    bool restore (const juce::MemoryBlock& saved);

    /** Writes the plug-in's state to the file if it differs from the last one written. */
    void saveIfChanged();

    /** The settings keys, for tests and tools that read the file. */
    static constexpr const char* kStateKey = "filterState";
    static constexpr const char* kRestoringKey = "restoringPluginState";

private:
    void timerCallback() override { saveIfChanged(); }

    juce::AudioProcessor& plugin;
    juce::PropertiesFile& settings;
    juce::MemoryBlock lastWritten;

    JUCE_DECLARE_NON_COPYABLE (PluginStateKeeper)
};

} // namespace Korvu
