#pragma once

#include "editor/AudioOutputNotice.h"
#include "editor/ChordTimelineComponent.h"
#include "editor/MidiDragHandleComponent.h"
#include "processor/PluginProcessor.h"
#include "theme/OskelLookAndFeel.h"
#include "theme/PopupMenus.h"
#include "theme/Theme.h"
#include "theme/ThemedTooltipWindow.h"
#include "update/UpdateOverlay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Korvu
{

/**
    Everything Korvu's window shows, laid out on a 1140 x 660 panel: the header
    controls, the performance row, the chord-card timeline and the bottom rack.
    The plug-in editor scales the panel as one piece to the window size.

    The panel owns no musical state. It reads the processor's settings and
    flags, calls its operations, and keeps copies of the progression and
    the performance for drawing.
*/
class KorvuPanel : public juce::Component,
                                  public juce::DragAndDropContainer,
                                  public juce::FileDragAndDropTarget,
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

    /** The window scale the settings menu ticks, and what choosing one does. */
    std::function<float()> getWindowScale;
    std::function<void (float)> onWindowScaleChosen;

    /** Takes fresh copies of the progression and performance and updates the controls that depend on them. */
    void refreshSnapshots();

    /** One tick of the 30 Hz timer: follows the processor and repaints what
        changed. While something moves (playback, a queued, held or ringing
        chord) only the areas it moved through; the whole window during a drag,
        when anything else it draws has changed or a menu inside it has closed.
        Public so tests and benchmarks can step it. */
    void refreshFrame();
    /** The areas the last tick asked to repaint, in the panel's coordinates. */
    const juce::RectangleList<int>& getAreasRepaintedByLastTick() const noexcept { return tickRepaints; }
    /** How often the whole window was repainted: by a tick, or because something
        that covered it went (a dialog, a menu, another window). For tests. */
    int getFullRepaintCount() const noexcept { return fullRepaintCount; }

    ChordTimelineComponent& getTimeline() noexcept { return timeline; }

    // Keyboard playing.
    void syncKeyboardHeldChord();

    // Menus and export.
    void showSettingsMenu();

    // A MIDI file dropped onto the chord cards is imported.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    /** The settings menu as it would open now. */
    juce::PopupMenu buildSettingsMenu();
    juce::PopupMenu buildStemChannelMenu();
    juce::PopupMenu buildSlotTriggerMenu();
    void importMidiWithDialog();
    void copyProgressionCode();
    void pasteProgressionCode();
    std::string romanNumeralFor (const ChordSpec& chord) const;
    void importMidiFile (const juce::File& file);
    /** Shows the progression the notes gave, or says why there is none. */
    void adoptHeardProgression (AnalysisProblem problem, const juce::String& source = {});
    /** Says why an import or a pasted code changed nothing. */
    void tellProgressionUnchanged (const juce::String& title, const juce::String& why);
    juce::PopupMenu buildWindowSizeMenu();
    void handleSettingsResult (int result);
    /** Asks, then starts over with the default settings and the first phrase. */
    void confirmNewProgression();
    void showChordEditMenu (int slot, juce::Point<int> screenPosition);
    /** The chord edit menu of a slot that exists, with the suggestions it offers. */
    juce::PopupMenu buildChordEditMenu (int slot, const std::vector<ChordSpec>& suggestions);
    void exportMidiWithDialog();
    void handleChordEditResult (int slot, const std::vector<ChordSpec>& suggestions, int result);

    //==============================================================================
    int getKeyboardHeldSlot() const noexcept { return keyboardHeldSlot; }

    KorvuUpdateOverlay& getUpdateOverlay() noexcept { return updateOverlay; }

    /** A control by its member name, for tests and accessibility tools. */
    juce::Component* findControl (const juce::String& name);

private:
    static const char* const kRecordTooltip;

    void timerCallback() override;
    void globalFocusChanged (juce::Component* focusedComponent) override;
    void listenToWindowKeys();
    void repaintWholeWindow();
    void repaintArea (juce::Rectangle<float> area);

    int countShownPopups() const;

    void setUpControls();
    /** A menu of a setting's items; a pick is one gesture on its host parameter, if it has one. */
    void addComboBox (juce::ComboBox& box, SettingId setting, std::function<void (int)> onChoose);
    /** A knob over a setting's range; a drag is one gesture on its host parameter, if it has one. */
    void addKnob (juce::Slider& knob, const juce::String& componentId, SettingId setting);
    void addTextButton (juce::Button& button, const juce::String& componentId, const juce::String& tooltip);
    void regenerate();
    void takeFocus();
    void reclaimStrandedKeyboardFocus();
    void updateRecordButton();
    void syncControlsFromProcessor();
    std::uint64_t getPaintedStateSignature() const;
    juce::String getCpuMeterText() const;
    /** Shows the notice while the standalone app has no audio output, and
        stops a playback nobody could hear. True while there is an output. */
    bool followAudioOutput();
    /** Play or stop; without an audio output Play stays off and the notice says why. */
    void startOrStopPlaying (bool play);
    void openAudioSettings();

    // Painting: the backdrop (what only the layout decides, cached as an
    // image) and, over it, by area, what can change from frame to frame.
    void paintBackdrop (juce::Graphics& g);
    void paintHeaderChrome (juce::Graphics& g);
    void paintPerformanceRowChrome (juce::Graphics& g);
    void paintBottomRackChrome (juce::Graphics& g);
    std::array<std::pair<const juce::Slider*, const char*>, 5> getRackKnobs() const;
    void paintHeader (juce::Graphics& g);
    void paintPerformanceRow (juce::Graphics& g);
    void paintValueBox (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, juce::Colour colour, bool bold, float size);
    void paintBottomRack (juce::Graphics& g);

    //==============================================================================
    KorvuAudioProcessor& processor;
    oskel::UpdateService& updateService;
    theme::OskelLookAndFeel lookAndFeel;

    juce::Rectangle<int> headerBounds;
    juce::TextButton playButton, recordButton, loopButton { "LOOP" }, syncButton { "SYNC" };
    bool recordLayoutActive = false;
    juce::ComboBox keyBox, scaleBox, moodBox, phrasingBox;
    juce::TextButton barsDownButton { "-" }, barsUpButton { "+" };
    juce::Rectangle<int> barsValueBounds, barsGroupBounds;
    juce::Slider bpmSlider;
    juce::Rectangle<int> cpuMeterBounds;
    AudioOutputNotice audioOutputNotice;  // over the CPU read-out, while there is no sound
    juce::TextButton settingsButton;
    juce::Component::SafePointer<juce::Button> optionsButtonRef;
    bool standaloneWindowStyled = false;
    juce::Component::SafePointer<juce::DocumentWindow> styledWindow;

    juce::Rectangle<int> performanceStripBounds;
    juce::ComboBox playStyleBox, arpPatternBox;
    juce::TextButton rerollPatternButton;
    juce::ComboBox bassStyleBox, toplineModeBox, energyArcBox;
    juce::TextButton octaveDownButton { "-" }, octaveUpButton { "+" };
    juce::Rectangle<int> octaveValueBounds, octaveGroupBounds;
    juce::TextButton historyBackButton { "<" }, historyForwardButton { ">" };
    juce::Rectangle<int> historyLabelBounds, bottomPanelBounds, harmonyModuleBounds, voicingModuleBounds,
        instrumentModuleBounds, exportModuleBounds;

    juce::TextButton generateButton { "GENERATE" }, mutateButton { "MUTATE" };
    juce::Slider spiceKnob;
    float lastSpiceCommitValue = 0.45f;
    juce::Slider spreadKnob, motionKnob, feelKnob;
    juce::ComboBox instrumentBox;
    juce::Slider spaceKnob;

    MidiDragHandleComponent dragAllHandle, dragChordsHandle, dragBassHandle, dragToplineHandle;
    juce::TextButton exportButton { "EXPORT" }, clearTakeButton { "CLEAR" };
    std::unique_ptr<juce::FileChooser> fileChooser;

    KorvuUpdateOverlay updateOverlay;
    // The controls' tooltips show only where a tooltip window exists; it lives
    // inside the panel so that it works in every host and scales with it.
    theme::ThemedTooltipWindow tooltipWindow { this, 700 };

    juce::Image backdrop;  // rebuilt after a layout change or on a new display scale
    float backdropScale = 0.0f;
    std::uint64_t paintedStateSignature = 0;
    std::uint32_t snapshotRevision = 0;
    std::uint32_t settingsRevision = 0;  // the processor's settings the controls show
    juce::String paintedCpuText;
    int fullRepaintCount = 0;
    juce::RectangleList<int> tickRepaints;
    int shownPopupCount = 0;  // menus, lists and tooltips open inside the editor at the last tick
    int ticksUntilFocusCheck = 0;

    ChordTimelineComponent timeline;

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
