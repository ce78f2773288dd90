#pragma once

#include "editor/ChordNameFit.h"
#include "editor/AudioOutputNotice.h"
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
                                  public juce::TooltipClient,
                                  public theme::TooltipAnchor,
                                  private juce::Timer,
                                  private juce::FocusChangeListener
{
public:
    static constexpr int kWidth = 1140;
    static constexpr int kHeight = 660;
    /** How many bars fill the timeline at the closest zoom. */
    static constexpr float kBarsInCloseView = 4.0f;

    /** A chord card on the timeline and its hit areas. */
    struct CardLayout
    {
        int slot = -1;
        juce::Rectangle<float> cardBounds;
        juce::Rectangle<float> lockIconBounds;
        juce::Rectangle<float> playFromIconBounds;
        juce::Rectangle<float> menuIconBounds;
        juce::Rectangle<float> resizeHandleBounds;  // empty for the last card
        FittedChordName name;                        // as much of the chord's name as the card has room for
    };

    /** Shows this processor, and the update checker the window shares with every other. */
    KorvuPanel (KorvuAudioProcessor& processor, oskel::UpdateService& updateService);
    ~KorvuPanel() override;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;
    void focusGained (FocusChangeType cause) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    /** Over a card: its full name, notes and length. */
    juce::String getTooltip() override;
    /** The hovered card, which its tooltip stays clear of. */
    juce::Rectangle<int> getTooltipAnchorArea() override;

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

    //==============================================================================
    // Timeline geometry.
    float getVirtualTimelineWidth() const;
    /** 0 shows the whole phrase, 1 the close view; the beat at anchorX stays put. */
    void setTimelineZoom (float zoom, float anchorX);
    float getTimelineZoom() const noexcept { return timelineZoom; }
    float getMaxScrollX() const;
    double screenXToBeat (float x) const;
    int computeDropInsertIndex (float x) const;
    float getDropIndicatorX (int index) const;
    void rebuildCardLayouts();

    // Timeline gestures, also called by the mouse callbacks.
    void hoverAt (juce::Point<float> position);
    /** Nothing of the timeline is under the pointer any more. */
    void clearHover();
    void pressAt (juce::Point<float> position, bool isPopupMenuClick);
    void dragTo (juce::Point<float> position);
    void releaseAt (juce::uint32 nowMs);
    /** Scrolls the timeline, or zooms it around the pointer (Ctrl or Cmd held). */
    void scrollByWheel (juce::Point<float> position, float deltaX, float deltaY, bool zooms = false);
    void autoScrollWhileDragging();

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
    const std::vector<CardLayout>& getCardLayouts() const noexcept { return cardLayouts; }
    juce::Rectangle<int> getTimelineBounds() const noexcept { return timelineBounds; }
    float getScrollX() const noexcept { return scrollX; }
    int getKeyboardHeldSlot() const noexcept { return keyboardHeldSlot; }
    bool isCardDragActive() const noexcept { return isDraggingCard; }
    int getDropInsertIndex() const noexcept { return dropInsertIndex; }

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

    /** What moves on the timeline, as one tick read it from the processor.
        Painting draws this rather than the processor's latest, so that a
        repaint draws exactly what the tick asked to repaint even when the
        audio thread has moved on since. */
    struct MovingState
    {
        bool playing = false;
        double playheadBeat = 0.0;
        double heldBeat = -1.0;  // where a held or ringing chord's notes are, or -1
        int highlightedSlot = -1, pendingSlot = -1, heldSlot = -1;
    };
    MovingState readMovingState() const;
    void showMovingState (const MovingState& state);
    void repaintWhatMoved (const MovingState& now);
    static bool isLit (const PerformedNote& note, const MovingState& state);
    juce::Rectangle<float> playheadArea (double beat) const;
    juce::Rectangle<float> cardArea (int slot) const;
    juce::Rectangle<float> litNoteArea (size_t noteIndex) const;

    /** Where a card draws its notes, and where one note's bar lies in it (empty
        when the note lies outside the chord). */
    static juce::Rectangle<float> getNoteWell (juce::Rectangle<float> card);
    juce::Rectangle<float> getNoteBar (const ChordEvent& event, juce::Rectangle<float> well, const PerformedNote& note) const;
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
    void paintTimeline (juce::Graphics& g);
    void paintEnergyArc (juce::Graphics& g, EnergyArc arc, juce::Rectangle<float> timeline, float virtualWidth, double totalBeats);
    /** The ruler, the cards as they look at rest and the energy arc. */
    void paintTimelineAtRest (juce::Graphics& g);
    bool isCardAtRest (int slot) const;
    /** A card at rest shows none of the pointer's, playhead's or keys' effects on it. */
    void paintCard (juce::Graphics& g, const CardLayout& layout, float strongPulse, float weakPulse, bool live);
    void paintCardNotes (juce::Graphics& g, const ChordEvent& event, juce::Rectangle<float> well, bool live);
    static juce::Rectangle<float> getNameArea (juce::Rectangle<float> card);
    static bool showsNotes (const ChordEvent& event, juce::Rectangle<float> well);
    static void paintLitNote (juce::Graphics& g, juce::Rectangle<float> bar, juce::Colour colour);
    void paintCardDrag (juce::Graphics& g);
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
    juce::Image timelineLayer;  // the timeline at rest; rebuilt when the cards or the phrase change
    float timelineLayerScale = 0.0f;
    std::uint64_t paintedStateSignature = 0;
    std::uint32_t snapshotRevision = 0;
    std::uint32_t settingsRevision = 0;  // the processor's settings the controls show
    juce::String paintedCpuText;
    int fullRepaintCount = 0;
    juce::RectangleList<int> tickRepaints;
    MovingState shown;
    std::vector<bool> litNotes;  // by index into performedSnapshot, as shown
    int shownPopupCount = 0;  // menus, lists and tooltips open inside the editor at the last tick
    int ticksUntilFocusCheck = 0;

    std::vector<ChordEvent> eventsSnapshot;
    std::vector<PerformedNote> performedSnapshot;
    std::vector<CardLayout> cardLayouts;
    juce::Rectangle<int> timelineBounds;
    juce::Rectangle<float> scrollTrackBounds, scrollThumbBounds;
    float scrollX = 0.0f;
    float timelineZoom = 0.0f;
    juce::Slider zoomSlider;

    int hoveredCard = -1, hoveredLockIcon = -1, hoveredPlayFromIcon = -1, hoveredMenuIcon = -1, hoveredResizeEdge = -1;
    int resizeSlot = -1;
    int pressedSlot = -1;
    juce::uint32 pressTimeMs = 0;
    juce::Point<float> pressPosition;
    bool isDraggingCard = false;
    int dragSourceSlot = -1;
    int dropInsertIndex = -1;
    float dragX = 0.0f;
    bool isDraggingScrollbar = false;
    float scrollGrabOffset = 0.0f;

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
