#pragma once

#include "editor/KorvuPanel.h"
#include "editor/WindowScale.h"
#include "update/SharedUpdateService.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Korvu
{

/**
    Korvu's plug-in window: the panel, scaled as one piece. The window keeps
    the panel's aspect ratio at every size, so a resize never reflows the
    layout; the user picks a size in the settings menu or drags the corner,
    and the last size is remembered for every new window.
*/
class KorvuAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit KorvuAudioProcessorEditor (KorvuAudioProcessor& processor);
    ~KorvuAudioProcessorEditor() override;

    void resized() override;

    /** Resizes the window to the panel at this scale and remembers it. */
    void setWindowScale (float scale);
    float getWindowScale() const noexcept { return windowScale; }
    /** Back to the size last chosen, after a window squeezed the editor while it was built. */
    void restoreRememberedSize() { setWindowScale (rememberedScale.getRemembered()); }

    KorvuPanel& getPanel() noexcept { return panel; }

    /**
        For a window the user sees: starts the update checker the first time
        (it reads its saved state and, when the user lets it, asks once for a
        newer release). Hosts scan and render plug-ins without opening them,
        and tools draw the window off screen; neither calls this.
    */
    void beginUpdateChecks() { updateService.beginDeferredStartup(); }

private:
    oskel::UpdateService& updateService;
    KorvuPanel panel;
    WindowScale rememberedScale;
    float windowScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvuAudioProcessorEditor)
};

} // namespace Korvu
