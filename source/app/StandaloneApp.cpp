// The standalone application: the plug-in in a window of its own, with the
// framework's audio and MIDI device handling (ALSA or JACK), plus a JACK MIDI
// port while the audio runs through JACK.

#include "app/AudioOutputCheck.h"
#include "app/JackMidiOutput.h"
#include "app/Juce7Adaptations.h"
#include "app/PluginStateKeeper.h"
#include "app/StandaloneSettings.h"
#include "app/WindowStyle.h"
#include "editor/PluginEditor.h"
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

class KorvuStandaloneApp : public juce::JUCEApplication,
                           private juce::ChangeListener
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

        // The last session's state is restored below by the keeper, not by the window while it opens the devices.
        auto* settings = appProperties.getUserSettings();
        const auto savedState = PluginStateKeeper::takeSavedState (*settings);

        // The window creates the plug-in holder, which opens the devices from the saved set-up.
        mainWindow = std::make_unique<juce::StandaloneFilterWindow> ("Korvu", theme::bgMain, settings, false, juce::String(),
                                                                     nullptr, juce::Array<juce::StandalonePluginHolder::PluginInOuts> {}, true);

        // Asked by the window from its first frame on; its plug-in holder exists from here.
        gStandaloneAudioOutputProblem = [this]
        {
            auto* holder = mainWindow != nullptr ? mainWindow->getPluginHolder() : nullptr;
            return findAudioOutputProblem (holder != nullptr ? holder->deviceManager.getCurrentAudioDevice() : nullptr);
        };

        if (auto* holder = mainWindow->getPluginHolder())
        {
            if (holder->processor != nullptr)
            {
                stateKeeper = std::make_unique<PluginStateKeeper> (*holder->processor, *settings);
                stateKeeper->restore (savedState);

                // The plug-in plays behind the MIDI tap, which also feeds the JACK MIDI port.
                midiTap = std::make_unique<MidiTapProcessor> (*holder->processor, jackMidi);
                midiTap->installIn (holder->player);
            }

            holder->deviceManager.addChangeListener (this);
            followAudioDevice();
        }

        const auto icon = juce::ImageCache::getFromMemory (KorvuBinaryData::AppIconSmall_png, KorvuBinaryData::AppIconSmall_pngSize);
        if (icon.isValid())
            mainWindow->setIcon (icon);

        mainWindow->setLookAndFeel (&lookAndFeel);
        mainWindow->setUsingNativeTitleBar (true);
        mainWindow->setBackgroundColour (theme::bgMain);
        // The framework's window squeezes a resizable editor while it builds its
        // frame; the editor then asks again for the size the user last chose,
        // and the window follows it.
        mainWindow->setVisible (true);
        juce::MessageManager::callAsync ([this]
        {
            if (mainWindow == nullptr)
                return;
            if (auto* holder = mainWindow->getPluginHolder(); holder != nullptr && holder->processor != nullptr)
                if (auto* editor = dynamic_cast<KorvuAudioProcessorEditor*> (holder->processor->getActiveEditor()))
                    editor->restoreRememberedSize();
            mainWindow->centreWithSize (mainWindow->getWidth(), mainWindow->getHeight());
        });

        if (auto* peer = mainWindow->getPeer())
            applyMacDarkWindowStyle (peer->getNativeHandle());
    }

    void shutdown() override
    {
        gOpenStandaloneAudioSettings = nullptr;
        gStandaloneAudioOutputProblem = nullptr;

        // However the app quits (its window closed, an interrupt), the work is kept.
        if (stateKeeper != nullptr)
            stateKeeper->saveIfChanged();
        stateKeeper.reset();

        if (mainWindow != nullptr)
        {
            if (auto* holder = mainWindow->getPluginHolder())
            {
                holder->deviceManager.removeChangeListener (this);
                holder->saveAudioDeviceState();
                // The player lets go of the tap (and the tap of the plug-in) before either goes.
                holder->stopPlaying();
            }
            jackMidi.close();
            mainWindow.reset();
        }
        midiTap.reset();

        appProperties.saveIfNeeded();

        if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { followAudioDevice(); }

    /** The JACK MIDI port is there exactly while the audio runs through JACK. */
    void followAudioDevice()
    {
        auto* holder = mainWindow != nullptr ? mainWindow->getPluginHolder() : nullptr;
        auto* device = holder != nullptr ? holder->deviceManager.getCurrentAudioDevice() : nullptr;
        const bool onJack = midiTap != nullptr && device != nullptr && device->isOpen() && device->getTypeName() == "JACK";

        if (onJack && ! jackMidi.isOpen() && ! jackMidi.open())
            DBG ("Korvu: no JACK MIDI port: " << jackMidi.getLastError());
        else if (! onJack && jackMidi.isOpen())
            jackMidi.close();
    }

    theme::OskelLookAndFeel lookAndFeel;
    juce::ApplicationProperties appProperties;
    JackMidiOutput jackMidi;
    std::unique_ptr<MidiTapProcessor> midiTap;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<PluginStateKeeper> stateKeeper;  // destroyed before the window and its plug-in
};

} // namespace Korvu

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new Korvu::KorvuStandaloneApp();
}
