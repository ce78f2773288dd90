#pragma once

#include "editor/BottomRackComponent.h"
#include "editor/ChordTimelineComponent.h"
#include "editor/HeaderComponent.h"
#include "editor/PerformanceStripComponent.h"
#include "editor/WindowActions.h"
#include "export/MidiExportFlow.h"
#include "processor/PluginProcessor.h"
#include "theme/OskelLookAndFeel.h"
#include "theme/PopupMenus.h"
#include "theme/Theme.h"
#include "theme/ThemedTooltipWindow.h"
#include "update/UpdateOverlay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Korvu
{

/**
    Korvu's window, laid out on a 1140 x 660 panel: the header, the
    performance strip, the chord-card timeline and the bottom rack, each a
    part of its own. The plug-in editor scales the panel as one piece to the
    window size.

    The panel keeps what belongs to the whole window: the parts' chrome drawn
    once into one image, the update card, the tooltips, the menus and dialogs,
    the keyboard (Space and the chord keys, wherever the focus went) and the
    30 Hz tick that asks each part what moved.

    It owns no musical state: the parts read the processor's settings and
    flags, call its operations, and keep copies of what they draw.
*/
class KorvuPanel : public juce::Component,
                   public juce::DragAndDropContainer,
                   public juce::FileDragAndDropTarget,
                   private WindowActions,
                   private juce::Timer,
                   private juce::FocusChangeListener
{
public:
    static constexpr int kWidth = 1140;
    static constexpr int kHeight = 660;

    /** Shows this processor, and the update checker the window shares with every other. */
    KorvuPanel (KorvuAudioProcessor& processor, oskel::UpdateService& updateService);
    ~KorvuPanel() override;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;
    void focusGained (FocusChangeType cause) override;
    void mouseDown (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;

    // A MIDI file dropped onto the chord cards is imported.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** The window scale the settings menu ticks, and what choosing one does. */
    std::function<float()> getWindowScale;
    std::function<void (float)> onWindowScaleChosen;

    /** Takes fresh copies of the progression and performance and updates the controls that depend on them. */
    void refreshSnapshots();

    /** One tick of the 30 Hz timer: follows the processor and repaints what
        changed. While something moves (playback, a queued, held or ringing
        chord) only the areas it moved through; the whole window during a drag,
        when anything else it draws has changed or a menu inside it has closed.
        Public so that a test or a benchmark steps the window frame by frame,
        in step with the audio it renders, instead of waiting on the timer. */
    void refreshFrame();
    /** The areas the last tick asked to repaint, in the panel's coordinates. */
    const juce::RectangleList<int>& getAreasRepaintedByLastTick() const noexcept { return tickRepaints; }
    /** How often the whole window was repainted: by a tick, or because something
        that covered it went (a dialog, a menu, another window). */
    int getFullRepaintCount() const noexcept { return fullRepaintCount; }
    /** The chord the computer keyboard holds, or -1. */
    int getKeyboardHeldSlot() const noexcept { return keyboardHeldSlot; }

    ChordTimelineComponent& getTimeline() noexcept { return timeline; }
    KorvuUpdateOverlay& getUpdateOverlay() noexcept { return updateOverlay; }
    /** A control by its member name, for tests and accessibility tools. */
    juce::Component* findControl (const juce::String& name);

    //==============================================================================
    // The gear menu, the chord menu and the export dialogs.
    void showSettingsMenu() override;
    /** The settings menu as it would open now. */
    juce::PopupMenu buildSettingsMenu();
    void handleSettingsResult (int result);
    /** The chord edit menu of a slot that exists, with the suggestions it offers. */
    juce::PopupMenu buildChordEditMenu (int slot, const std::vector<ChordSpec>& suggestions);
    void handleChordEditResult (int slot, const std::vector<ChordSpec>& suggestions, int result);
    void exportMidiWithDialog() override;

private:
    // What the parts ask of the window.
    void handBackKeys() override;
    void progressionChanged() override { refreshSnapshots(); }
    void regenerate() override;
    void redrawWindow() override { repaintWholeWindow(); }
    void layoutChanged() override { backdrop = {}; }
    void recordingChanged() override { rack.followTake(); }
    void openAudioSettings() override;

    void timerCallback() override;
    void globalFocusChanged (juce::Component* focusedComponent) override;
    void listenToWindowKeys();
    void reclaimStrandedKeyboardFocus();
    void syncKeyboardHeldChord();
    void styleStandaloneWindow();
    void repaintWholeWindow();
    void addTickRepaint (juce::Rectangle<int> area, const juce::Component& part);
    int countShownPopups() const;
    void showSettingsFromProcessor();
    std::uint64_t getPaintedStateSignature() const;
    void paintBackdrop (juce::Graphics& g);

    juce::PopupMenu buildStemChannelMenu();
    juce::PopupMenu buildSlotTriggerMenu();
    juce::PopupMenu buildWindowSizeMenu();
    void importMidiWithDialog();
    void importMidiFile (const juce::File& file);
    void copyProgressionCode();
    void pasteProgressionCode();
    std::string romanNumeralFor (const ChordSpec& chord) const;
    /** Shows the progression the notes gave, or says why there is none. */
    void adoptHeardProgression (AnalysisProblem problem, const juce::String& source = {});
    /** Says why an import or a pasted code changed nothing. */
    void tellProgressionUnchanged (const juce::String& title, const juce::String& why);
    /** Asks, then starts over with the default settings and the first phrase. */
    void confirmNewProgression();
    void showChordEditMenu (int slot, juce::Point<int> screenPosition);
    /** The file chooser and questions of an export, each drawing the window again as it closes. */
    MidiExportFlow::Dialogs makeExportDialogs();

    //==============================================================================
    KorvuAudioProcessor& processor;
    oskel::UpdateService& updateService;
    theme::OskelLookAndFeel lookAndFeel;

    HeaderComponent header;
    PerformanceStripComponent performanceStrip;
    ChordTimelineComponent timeline;
    BottomRackComponent rack;

    juce::Component::SafePointer<juce::Button> optionsButtonRef;
    bool standaloneWindowStyled = false;
    juce::Component::SafePointer<juce::DocumentWindow> styledWindow;
    std::unique_ptr<juce::FileChooser> fileChooser;

    KorvuUpdateOverlay updateOverlay;
    // The controls' tooltips show only where a tooltip window exists; it lives
    // inside the panel so that it works in every host and scales with it.
    theme::ThemedTooltipWindow tooltipWindow { this, 700 };

    juce::Image backdrop;  // every part's chrome; rebuilt after a layout change or on a new display scale
    float backdropScale = 0.0f;
    std::uint64_t paintedStateSignature = 0;
    std::uint32_t snapshotRevision = 0;
    std::uint32_t settingsRevision = 0;  // the processor's settings the controls show
    int fullRepaintCount = 0;
    juce::RectangleList<int> tickRepaints;
    int shownPopupCount = 0;  // menus, lists and tooltips open inside the editor at the last tick
    int ticksUntilFocusCheck = 0;

    int keyboardHeldSlot = -1;
    int keyboardHeldKeyCode = 0;

    /** Offers the editor the keys that reach its window while the window itself
        has the focus: a window system may hand the focus back to the window
        (after a dialog, say) just before a key arrives, and until the focus
        has moved on to the editor that key would be lost. */
    struct WindowKeys final : juce::KeyListener
    {
        explicit WindowKeys (KorvuPanel& e) : editor (e) {}
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override;
        bool keyStateChanged (bool isKeyDown, juce::Component*) override;
        bool focusIsOutsideEditor() const;
        KorvuPanel& editor;
    };
    WindowKeys windowKeys { *this };
    juce::Component::SafePointer<juce::Component> keyWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvuPanel)
};

} // namespace Korvu
