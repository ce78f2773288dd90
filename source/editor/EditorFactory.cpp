#include "editor/PluginEditor.h"

namespace Korvu
{

// Defined with the window, so the processor's library never sees window code.
juce::AudioProcessorEditor* KorvuAudioProcessor::createEditor()
{
    // Hosts scan and render plug-ins without opening them; only a window the
    // user sees needs to know about updates.
    auto* editor = new KorvuAudioProcessorEditor (*this);
    editor->beginUpdateChecks();
    return editor;
}

} // namespace Korvu
