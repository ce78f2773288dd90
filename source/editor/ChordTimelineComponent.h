#pragma once

#include "editor/ChordNameFit.h"
#include "processor/PluginProcessor.h"
#include "theme/ThemedTooltipWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace Korvu
{

/**
    The chord cards on their ruler: a well the phrase fills, with a zoom control
    and the help line under it. The timeline draws the cards, the playhead and
    the lit notes, and turns the pointer into gestures: a held card sounds, a
    dragged card moves, a dragged edge resizes, the wheel scrolls or zooms.

    The cards are not components of their own: the timeline draws them at rest
    once into an image and, over it, only the cards that something lights, so
    that a tick of playback repaints a strip and not the row.

    It keeps copies of the progression and the performance for drawing; every
    change goes through the processor, and the window hears of it.
*/
class ChordTimelineComponent : public juce::Component,
                               public juce::TooltipClient,
                               public theme::TooltipAnchor
{
public:
    /** How many bars fill the timeline at the closest zoom. */
    static constexpr float kBarsInCloseView = 4.0f;
    /** The row under the well: the zoom control and the help line. */
    static constexpr int kHelpRowHeight = 20;

    /** A chord card and its hit areas, in the timeline's coordinates. */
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

    explicit ChordTimelineComponent (KorvuAudioProcessor& processor);
    ~ChordTimelineComponent() override;

    // What the timeline asks of the window around it.
    /** A click on the timeline: the window takes the keys, so chord keys keep working. */
    std::function<void()> onPressed;
    /** A lock, a move or a resize changed the progression. */
    std::function<void()> onProgressionEdited;
    /** A right-click or the card's menu icon. */
    std::function<void (int slot, juce::Point<int> screenPosition)> onChordMenuRequested;
    /** False while nobody could hear playback: the play-from icon then starts nothing. */
    std::function<bool()> canPlay;

    /** Takes fresh copies of the progression and the performance. */
    void showProgression();
    const std::vector<ChordEvent>& getChords() const noexcept { return eventsSnapshot; }
    const std::vector<CardLayout>& getCardLayouts() const noexcept { return cardLayouts; }

    //==============================================================================
    // The view: the zoom control and Ctrl + wheel end here.
    /** 0 shows the whole phrase, 1 the close view; the beat at anchorX stays put. */
    void zoomTo (float zoom, float anchorX);
    float getZoom() const noexcept { return zoom; }
    float getScrollX() const noexcept { return scrollX; }
    float getMaxScrollX() const;
    /** How wide the whole phrase is drawn at this zoom. */
    float getVirtualWidth() const;
    /** The beat under a point of the timeline. */
    double beatAt (float x) const;
    /** Where the drop indicator stands for a card dropped before the card at index. */
    float getDropIndicatorX (int index) const;
    /** The well the cards lie in, without the row under it. */
    juce::Rectangle<int> getWellBounds() const;

    //==============================================================================
    // Gestures in progress, which the window's tick follows.
    bool isMovingACard() const noexcept { return isDraggingCard; }
    /** Where the lifted card would land. */
    int getDropInsertIndex() const noexcept { return dropInsertIndex; }
    /** A card, an edge or the scrollbar is being dragged. */
    bool isDragging() const noexcept { return isDraggingCard || resizeSlot >= 0 || isDraggingScrollbar; }
    /** A card or an edge is being dragged: the progression is the user's until they let go. */
    bool isEditingProgression() const noexcept { return isDraggingCard || resizeSlot >= 0; }
    /** While a card is held near an edge, the view scrolls towards it; once a tick. */
    void autoScrollWhileDragging();

    //==============================================================================
    // What moves: the playhead, the lit cards and notes.
    /** Takes the processor's moving state as drawn, when the whole timeline is drawn again. */
    void showCurrentMotion();
    /** Repaints only the areas where something moved since the last look, and returns them. */
    juce::RectangleList<int> repaintWhatMoved();
    /** Drops the image of the cards at rest: the octave, the arc or the spelling may have changed. */
    void forgetRestingImage() { restingImage = {}; }

    /** The chrome under the timeline, which the window caches with its own backdrop. */
    void paintBackdrop (juce::Graphics& g) const;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    /** Over a card: its full name, notes and length. */
    juce::String getTooltip() override;
    /** The hovered card, which its tooltip stays clear of. */
    juce::Rectangle<int> getTooltipAnchorArea() override;

    /** The zoom control, for the window's list of controls. */
    juce::Slider& getZoomSlider() noexcept { return zoomSlider; }

private:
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

    /** Which card and which of its parts the pointer is over. */
    struct Hover
    {
        int card = -1, lockIcon = -1, playFromIcon = -1, menuIcon = -1, resizeEdge = -1;
        bool operator== (const Hover& other) const;
    };

    /** How one card is lit as it is drawn. */
    struct CardLook
    {
        bool playing = false, queued = false, held = false, hovered = false;
        float strongPulse = 0.0f, weakPulse = 0.0f;
        bool live = false;  // false: at rest, showing none of the pointer's, playhead's or keys' effects
    };

    int clampedBars() const;
    double totalBeats() const { return clampedBars() * 4.0; }
    void rebuildCardLayouts();
    void clampScroll();
    void setScrollX (float newScrollX);
    int computeDropInsertIndex (float x) const;
    void repaintAll();

    // Gestures.
    void hoverAt (juce::Point<float> position);
    Hover findHover (juce::Point<float> position) const;
    void setHover (const Hover& now);
    const CardLayout* resizeHandleAt (juce::Point<float> position) const;
    bool pressScrollbar (juce::Point<float> position);
    void pressCard (const CardLayout& layout, juce::Point<float> position, bool isPopupMenuClick);
    void dragScrollbarTo (float x);
    void dragCardTo (juce::Point<float> position);
    void release (int heldForMs);
    void scrollByWheel (juce::Point<float> position, float delta, bool zooms);

    // What moves.
    MovingState readMovingState() const;
    void showMovingState (const MovingState& state);
    static bool isLit (const PerformedNote& note, const MovingState& state);
    juce::Rectangle<float> playheadArea (double beat) const;
    juce::Rectangle<float> cardArea (int slot) const;
    juce::Rectangle<float> litNoteArea (size_t noteIndex) const;

    // Painting.
    void paintRestingImage (juce::Graphics& g);
    void paintAtRest (juce::Graphics& g);
    void paintRuler (juce::Graphics& g);
    void paintEnergyArc (juce::Graphics& g, EnergyArc arc);
    void paintLitNotesOfCardsAtRest (juce::Graphics& g);
    void paintPlayhead (juce::Graphics& g);
    void paintScrollbar (juce::Graphics& g);
    bool isCardAtRest (int slot) const;
    CardLook lookOf (int slot, float strongPulse, float weakPulse) const;
    void paintCard (juce::Graphics& g, const CardLayout& layout, const CardLook& look);
    void paintMenuIcon (juce::Graphics& g, const CardLayout& layout, const CardLook& look) const;
    void paintPlayFromIcon (juce::Graphics& g, const CardLayout& layout, const CardLook& look) const;
    void paintLockIcon (juce::Graphics& g, const CardLayout& layout, const CardLook& look, bool locked) const;
    void paintCardName (juce::Graphics& g, const CardLayout& layout, const ChordEvent& event, const CardLook& look) const;
    void paintNoteNames (juce::Graphics& g, juce::Rectangle<float> card, const ChordEvent& event) const;
    void paintKeyCap (juce::Graphics& g, juce::Rectangle<float> card, int slot, bool held) const;
    void paintResizeHandle (juce::Graphics& g, const CardLayout& layout, const CardLook& look) const;
    void paintCardNotes (juce::Graphics& g, const ChordEvent& event, juce::Rectangle<float> well, bool live);
    void paintCardDrag (juce::Graphics& g);
    void paintDropIndicator (juce::Graphics& g);
    /** Where a card draws its notes, and where one note's bar lies in it (empty
        when the note lies outside the chord). */
    static juce::Rectangle<float> getNoteWell (juce::Rectangle<float> card);
    juce::Rectangle<float> getNoteBar (const ChordEvent& event, juce::Rectangle<float> well, const PerformedNote& note) const;
    static juce::Rectangle<float> getNameArea (juce::Rectangle<float> card);
    static bool showsNotes (const ChordEvent& event, juce::Rectangle<float> well);
    static void paintLitNote (juce::Graphics& g, juce::Rectangle<float> bar, juce::Colour colour);

    //==============================================================================
    KorvuAudioProcessor& processor;

    std::vector<ChordEvent> eventsSnapshot;
    std::vector<PerformedNote> performedSnapshot;
    std::vector<CardLayout> cardLayouts;
    juce::Rectangle<float> scrollTrackBounds, scrollThumbBounds;
    float scrollX = 0.0f;
    float zoom = 0.0f;
    juce::Slider zoomSlider;

    juce::Image restingImage;  // the ruler, the cards at rest and the arc; rebuilt when the cards or the phrase change
    float restingImageScale = 0.0f;
    MovingState shown;
    std::vector<bool> litNotes;  // by index into performedSnapshot, as shown

    Hover hovered;
    int resizeSlot = -1;
    int pressedSlot = -1;
    juce::Point<float> pressPosition;
    bool isDraggingCard = false;
    int dragSourceSlot = -1;
    int dropInsertIndex = -1;
    float dragX = 0.0f;
    bool isDraggingScrollbar = false;
    float scrollGrabOffset = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordTimelineComponent)
};

} // namespace Korvu
