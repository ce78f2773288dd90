// korvu-window-snapshots: draws Korvu's window headless, in the states a new
// user meets first, into PNG files, so a change to the window can be looked
// at without a display. Usage: korvu-window-snapshots OUTPUT_FOLDER

#include "editor/PluginEditor.h"

#include <iostream>

using namespace Korvu;

namespace
{
// Reports a failure on the console and in its result instead of stopping, so the caller can go on
// to the next picture.
bool save (const juce::Image& image, const juce::File& file)
{
    // Without this, the stream would continue at the end of a picture left from an earlier run.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    const bool ok = out.openedOk() && png.writeImageToStream (image, out);
    std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return ok;
}

juce::Image snapshot (juce::Component& window)
{
    // A scale factor of 1 gives one pixel per component unit, so the picture's size follows the
    // window's own bounds.
    return window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: korvu-window-snapshots OUTPUT_FOLDER\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    out.createDirectory();
    // createTempFile() only picks an unused name; the folder itself is made by the next call.
    const auto settingsRoot = juce::File::createTempFile ("korvu-snapshots");
    settingsRoot.createDirectory();
    // The window's remembered size and the update checker's files go there,
    // so the user's own are untouched.
    oskel::SharedUpdateService::useSetup ({ oskel::UpdateService::Settings::defaults(), settingsRoot });

    // Each scene below has its own block, in which the editor is declared after the processor it
    // refers to and so is destroyed first.
    bool ok = true;
    {
        auto processor = std::make_unique<KorvuAudioProcessor>();
        KorvuAudioProcessorEditor editor (*processor);
        for (const auto& [name, scale] : { std::pair { "default-75.png", 0.75f }, { "default-100.png", 1.0f }, { "default-200.png", 2.0f } })
        {
            editor.setWindowScale (scale);
            // save() stands on the left so that it runs even after an earlier failure; swapped, &&
            // would skip the remaining pictures.
            ok = save (snapshot (editor), out.getChildFile (name)) && ok;
        }
        // The window's size is remembered between editors, so without this the later scenes could
        // open at double size.
        editor.setWindowScale (1.0f);
    }
    {
        auto processor = std::make_unique<KorvuAudioProcessor>();
        processor->getDocument().setSetting (SettingId::lengthBars, 16);
        // The length is set first so that the phrase is made for sixteen bars. The fixed seed asks
        // for the same phrase on each run, which keeps pictures comparable.
        processor->getDocument().generateNewPhrase (2024u);
        KorvuAudioProcessorEditor editor (*processor);
        auto& timeline = editor.getPanel().getTimeline();
        ok = save (snapshot (editor), out.getChildFile ("sixteen-bars-whole.png")) && ok;
        // Uses the same editor as the picture before, so the two differ only in the timeline's
        // zoom.
        timeline.zoomTo (1.0f, (float) timeline.getWellBounds().getX());
        ok = save (snapshot (editor), out.getChildFile ("sixteen-bars-close.png")) && ok;
    }
    {
        // Eight bars ending on a one-beat chord, the pointer resting on it.
        auto processor = std::make_unique<KorvuAudioProcessor>();
        processor->getDocument().setSetting (SettingId::lengthBars, 8);
        processor->getDocument().generateNewPhrase (2024u);
        const int last = (int) processor->getDocument().getEventsSnapshot().size() - 1;
        // With eight slots, last is 7: the first split makes a slot 8, and the second divides that
        // one again, leaving the shortest chord at the end.
        processor->getDocument().splitChordSlot (last);
        processor->getDocument().splitChordSlot (last + 1);
        KorvuAudioProcessorEditor editor (*processor);
        auto& panel = editor.getPanel();
        // JUCE timers need a running message loop, which this tool never starts, so the panel is
        // refreshed by hand before the card positions are read.
        panel.refreshSnapshots();
        auto& timeline = panel.getTimeline();
        const auto card = timeline.getCardLayouts().back().cardBounds;
        const auto now = juce::Time::getCurrentTime();
        // Calls the handler directly with a made-up event, as no real pointer is there. The
        // timeline is named as the event's component, so the card's centre can be given in the
        // timeline's own coordinates.
        timeline.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), card.getCentre(), {}, 1.0f, 0.0f, 0.0f,
                                              0.0f, 0.0f, &timeline, &timeline, now, card.getCentre(), now, 0, false));
        juce::TooltipWindow* tips = nullptr;
        for (auto* child : panel.getChildren())
            if (auto* t = dynamic_cast<juce::TooltipWindow*> (child))
                tips = t;
        // Shown directly, since the usual hover delay would need the message loop. displayTip()
        // expects a screen position, hence the conversion. If the panel has no tooltip window, the
        // picture is taken without one.
        if (tips != nullptr)
            tips->displayTip (timeline.localPointToGlobal (card.getCentre().toInt()), timeline.getTooltip());
        // Card bounds are relative to the timeline; adding its position moves them into its
        // parent's coordinates.
        const auto cardInWindow = card + timeline.getPosition().toFloat();
        std::cout << "one-beat card: " << cardInWindow.toString() << ", tooltip \"" << timeline.getTooltip().replace ("\n", " | ") << "\"\n";
        ok = save (snapshot (editor), out.getChildFile ("one-beat-card-tooltip.png")) && ok;
    }
    {
        // The options a producer turns on from the gear menu: numerals under
        // the names, slots on MIDI notes named on the key caps.
        auto processor = std::make_unique<KorvuAudioProcessor>();
        processor->getDocument().generateNewPhrase (2024u);
        processor->getDocument().setSetting (SettingId::romanNumerals, 1.0);
        processor->getDocument().setSetting (SettingId::slotTriggers, 2.0);
        KorvuAudioProcessorEditor editor (*processor);
        editor.getPanel().refreshSnapshots();
        ok = save (snapshot (editor), out.getChildFile ("numerals-and-note-caps.png")) && ok;
    }
    // All editors and processors are gone by now, their blocks having ended. One failed picture is
    // enough for exit status 1.
    settingsRoot.deleteRecursively();
    return ok ? 0 : 1;
}
