// The standalone application: the plug-in in a window of its own, with the
// framework's audio and MIDI device handling.

#include "app/StandaloneSettings.h"
#include "app/WindowStyle.h"
#include "theme/OskelLookAndFeel.h"
#include "theme/Theme.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <KorvuBinaryData.h>
#include <KorvuVersion.h>

namespace Korvu
{

class KorvuStandaloneApp : public juce::JUCEApplication
{
public:
    KorvuStandaloneApp() { appProperties.setStorageParameters (StandaloneSettings::makeOptions()); }

    const juce::String getApplicationName() override { return "Korvu"; }
    const juce::String getApplicationVersion() override { return KORVU_VERSION_STRING; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override { quit(); }

    void initialise (const juce::String&) override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

        gOpenStandaloneAudioSettings = []
        {
            if (auto* holder = juce::StandalonePluginHolder::getInstance())
                holder->showAudioSettingsDialog();
        };

        auto* settings = appProperties.getUserSettings();
        StandaloneSettings::discardSavedPluginState (*settings);

        // The window creates the plug-in holder, which opens the devices from the saved set-up.
        mainWindow = std::make_unique<juce::StandaloneFilterWindow> ("Korvu", theme::bgMain, settings, false, juce::String(),
                                                                     nullptr, juce::Array<juce::StandalonePluginHolder::PluginInOuts> {}, true);

        const auto icon = juce::ImageCache::getFromMemory (KorvuBinaryData::AppIconSmall_png, KorvuBinaryData::AppIconSmall_pngSize);
        if (icon.isValid())
            mainWindow->setIcon (icon);

        mainWindow->setLookAndFeel (&lookAndFeel);
        mainWindow->setUsingNativeTitleBar (true);
        mainWindow->setBackgroundColour (theme::bgMain);
        mainWindow->setContentComponentSize (1140, 660);
        mainWindow->centreWithSize (mainWindow->getWidth(), mainWindow->getHeight());
        mainWindow->setVisible (true);

        if (auto* peer = mainWindow->getPeer())
            applyMacDarkWindowStyle (peer->getNativeHandle());
    }

    void shutdown() override
    {
        gOpenStandaloneAudioSettings = nullptr;

        if (mainWindow != nullptr)
        {
            if (auto* holder = mainWindow->getPluginHolder())
                holder->saveAudioDeviceState();
            mainWindow.reset();
        }

        appProperties.saveIfNeeded();

        if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

private:
    theme::OskelLookAndFeel lookAndFeel;
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};

} // namespace Korvu

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new Korvu::KorvuStandaloneApp();
}
