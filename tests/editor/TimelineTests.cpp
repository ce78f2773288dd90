#include "EditorFixture.h"

using namespace Korvu;
using KorvuTest::EditorFixture;

namespace
{
using Timeline = EditorFixture;

TEST_F (Timeline, OneBarFitsWithoutScrolling)
{
    useOneSlotPerBar (1);
    EXPECT_FLOAT_EQ (editor->getVirtualTimelineWidth(), 1104.0f);
    EXPECT_FLOAT_EQ (editor->getMaxScrollX(), 0.0f);

    const auto before = editor->getScrollX();
    editor->scrollByWheel ({ 300.0f, 300.0f }, 0.0f, -1.0f);
    EXPECT_EQ (editor->getScrollX(), before) << "the wheel does nothing when everything fits";
}

/** The part of the timeline where cards can be seen: inside its frame and above the scrollbar. */
juce::Rectangle<float> visibleCardArea (const KorvuPanel& editor)
{
    const auto t = editor.getTimelineBounds().toFloat();
    const float scrollbarRoom = editor.getMaxScrollX() > 0.0f ? 18.0f : 0.0f;
    return t.reduced (2.0f).withTrimmedBottom (scrollbarRoom);
}

/** Ctrl + wheel at the timeline's left edge, so the phrase's start stays in view. */
void zoomAllTheWayIn (KorvuPanel& editor)
{
    const auto t = editor.getTimelineBounds().toFloat();
    editor.scrollByWheel ({ t.getX(), t.getCentreY() }, 0.0f, 5.0f, true);
}

TEST_F (Timeline, TheWholePhraseShowsWithoutScrollingAtEveryLength)
{
    for (const auto mode : { PhrasingMode::Simple, PhrasingMode::Syncopated, PhrasingMode::Cinematic, PhrasingMode::Groove })
        for (const int bars : { 1, 8, 12, 16 })
        {
            SCOPED_TRACE (juce::String (bars) + " bars, phrasing " + getPhrasingModeLabel (mode));
            processor.getDocument().setSetting (SettingId::phrasing, mode);
            processor.getDocument().setSetting (SettingId::lengthBars, bars);
            processor.getDocument().generateNewPhrase (7u);
            editor->refreshSnapshots();

            EXPECT_FLOAT_EQ (editor->getMaxScrollX(), 0.0f);
            const auto& cards = editor->getCardLayouts();
            ASSERT_EQ (cards.size(), processor.getDocument().getEventsSnapshot().size());
            EXPECT_TRUE (visibleCardArea (*editor).contains (cards.back().cardBounds)) << cards.back().cardBounds.toString();
            EXPECT_TRUE (visibleCardArea (*editor).contains (cards.front().cardBounds));
        }
}

TEST_F (Timeline, ZoomingInWidensCardsAndScrollingReachesTheLastOne)
{
    useOneSlotPerBar (16);
    const float fitWidth = editor->getCardLayouts()[0].cardBounds.getWidth();

    zoomAllTheWayIn (*editor);
    EXPECT_FLOAT_EQ (editor->getTimelineZoom(), 1.0f);
    EXPECT_FLOAT_EQ (editor->getVirtualTimelineWidth(), 1104.0f * 4.0f) << "four bars fill the timeline";
    EXPECT_FLOAT_EQ (dynamic_cast<juce::Slider&> (control ("zoomSlider")).getValue(), 1.0) << "the zoom control follows the wheel";
    const auto& cards = editor->getCardLayouts();
    EXPECT_NEAR (cards[0].cardBounds.getWidth(), (fitWidth + 8.0f) * 4.0f - 8.0f, 0.01f) << "four times the bar, the same gaps";
    EXPECT_FALSE (visibleCardArea (*editor).intersects (cards.back().cardBounds)) << "past the right edge until scrolled";

    editor->scrollByWheel ({ 300.0f, 300.0f }, 0.0f, -100.0f);
    EXPECT_FLOAT_EQ (editor->getScrollX(), editor->getMaxScrollX());
    EXPECT_TRUE (visibleCardArea (*editor).contains (editor->getCardLayouts().back().cardBounds))
        << "the last card clears the edge and the scrollbar";

    editor->scrollByWheel ({ 300.0f, 600.0f }, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ (editor->getScrollX(), editor->getMaxScrollX()) << "outside the timeline the wheel does nothing";

    // Zooming back out through the control shows everything again.
    dynamic_cast<juce::Slider&> (control ("zoomSlider")).setValue (0.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (editor->getMaxScrollX(), 0.0f);
    EXPECT_FLOAT_EQ (editor->getScrollX(), 0.0f);
}

TEST_F (Timeline, ZoomingKeepsTheBeatUnderThePointerInPlace)
{
    useOneSlotPerBar (16);
    const float pointerX = 700.0f;
    const double beat = editor->screenXToBeat (pointerX);
    editor->scrollByWheel ({ pointerX, 300.0f }, 0.0f, 0.5f, true);
    EXPECT_GT (editor->getScrollX(), 0.0f);
    EXPECT_NEAR (editor->screenXToBeat (pointerX), beat, 1.0e-3);
    editor->scrollByWheel ({ pointerX, 300.0f }, 0.0f, -0.25f, true);
    EXPECT_NEAR (editor->screenXToBeat (pointerX), beat, 1.0e-3);
}

TEST_F (Timeline, ShortChordsStayInsideTheirSlots)
{
    useOneSlotPerBar (16);
    processor.getDocument().splitChordSlot (0);   // 2 + 2
    processor.getDocument().splitChordSlot (0);   // 1 + 1
    processor.getDocument().splitChordSlot (0);   // 0.5 + 0.5
    editor->refreshSnapshots();
    const auto& cards = editor->getCardLayouts();
    // 69 px a bar: a half-beat slot is 8.6 px and keeps a 2 px gap on each side.
    EXPECT_NEAR (cards[0].cardBounds.getWidth(), 69.0f / 8.0f - 4.0f, 0.01f);
    for (size_t i = 1; i < cards.size(); ++i)
        EXPECT_LT (cards[i - 1].cardBounds.getRight(), cards[i].cardBounds.getX()) << "cards " << i - 1 << " and " << i << " overlap";
    EXPECT_TRUE (visibleCardArea (*editor).contains (cards.back().cardBounds));
}

TEST_F (Timeline, DropIndexAndIndicator)
{
    useOneSlotPerBar (4);
    const auto& cards = editor->getCardLayouts();
    EXPECT_EQ (editor->computeDropInsertIndex (0.0f), 0);
    EXPECT_EQ (editor->computeDropInsertIndex (cards[1].cardBounds.getCentreX() - 1.0f), 1);
    EXPECT_EQ (editor->computeDropInsertIndex (cards[1].cardBounds.getCentreX() + 1.0f), 2);
    EXPECT_EQ (editor->computeDropInsertIndex (5000.0f), 4);

    EXPECT_FLOAT_EQ (editor->getDropIndicatorX (0), cards[0].cardBounds.getX() - 2.0f);
    EXPECT_FLOAT_EQ (editor->getDropIndicatorX (4), cards[3].cardBounds.getRight() + 2.0f);
    EXPECT_FLOAT_EQ (editor->getDropIndicatorX (2), (cards[1].cardBounds.getRight() + cards[2].cardBounds.getX()) * 0.5f);
}

TEST_F (Timeline, ScreenPositionsMapToBeats)
{
    useOneSlotPerBar (4);  // 1104 px for 16 beats
    EXPECT_DOUBLE_EQ (editor->screenXToBeat (18.0f), 0.0);
    EXPECT_DOUBLE_EQ (editor->screenXToBeat (18.0f + 276.0f), 4.0);
    EXPECT_DOUBLE_EQ (editor->screenXToBeat (-50.0f), 0.0);
    EXPECT_DOUBLE_EQ (editor->screenXToBeat (5000.0f), 16.0);
}

//==============================================================================
TEST_F (Timeline, PressingACardPlaysItUntilReleaseAndAQuickTapRingsOn)
{
    useOneSlotPerBar (4);
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> audio (2, 512);
    const auto noteOffsInNextBlock = [&]
    {
        juce::MidiBuffer midi;
        processor.processBlock (audio, midi);
        int offs = 0;
        for (const auto meta : midi)
            offs += meta.getMessage().isNoteOff() ? 1 : 0;
        return offs;
    };

    struct Case
    {
        juce::uint32 heldForMs;
        bool ringsOn;
    };
    // Away from the 180 ms line, so a millisecond tick during the test cannot flip a case.
    for (const auto& c : { Case { 100, true }, Case { 250, false }, Case { 1000, false } })
    {
        const auto card = editor->getCardLayouts()[2].cardBounds;
        editor->pressAt (card.getCentre(), false);
        const auto pressedAt = juce::Time::getMillisecondCounter();
        EXPECT_EQ (processor.getPlayer().getHeldSlot(), 2);
        noteOffsInNextBlock();

        editor->releaseAt (pressedAt + c.heldForMs);
        EXPECT_EQ (processor.getPlayer().getHeldSlot(), -1);
        EXPECT_EQ (noteOffsInNextBlock() == 0, c.ringsOn) << c.heldForMs << " ms";

        for (int block = 0; block < 200; ++block)  // let any tail finish
            noteOffsInNextBlock();
    }
}

TEST_F (Timeline, DraggingACardMovesTheChord)
{
    useOneSlotPerBar (4);
    const auto before = processor.getDocument().getEventsSnapshot();
    const auto cards = editor->getCardLayouts();

    editor->pressAt (cards[0].cardBounds.getCentre(), false);
    editor->dragTo (cards[0].cardBounds.getCentre().translated (5.0f, 0.0f));
    EXPECT_FALSE (editor->isCardDragActive()) << "closer than 10 px the chord just keeps sounding";
    editor->dragTo ({ cards[2].cardBounds.getCentreX() + 10.0f, cards[2].cardBounds.getCentreY() });
    EXPECT_TRUE (editor->isCardDragActive());
    EXPECT_EQ (processor.getPlayer().getHeldSlot(), -1) << "lifting the card stops its chord";
    EXPECT_EQ (editor->getDropInsertIndex(), 3);
    editor->releaseAt (juce::Time::getMillisecondCounter());

    const auto after = processor.getDocument().getEventsSnapshot();
    EXPECT_TRUE (isSameChord (after[0].spec, before[1].spec));
    EXPECT_TRUE (isSameChord (after[1].spec, before[2].spec));
    EXPECT_TRUE (isSameChord (after[2].spec, before[0].spec));
}

TEST_F (Timeline, ASingleChordNeverStartsACardDrag)
{
    useOneSlotPerBar (1);
    const auto card = editor->getCardLayouts()[0].cardBounds;
    editor->pressAt (card.getCentre(), false);
    editor->dragTo (card.getCentre().translated (60.0f, 0.0f));
    EXPECT_FALSE (editor->isCardDragActive());
    EXPECT_EQ (processor.getPlayer().getHeldSlot(), 0);
    editor->releaseAt (juce::Time::getMillisecondCounter() + 1000);
}

TEST_F (Timeline, DraggingAnEdgeResizesTheNeighbours)
{
    useOneSlotPerBar (4);  // 69 px per beat
    const auto handle = editor->getCardLayouts()[0].resizeHandleBounds;
    editor->pressAt (handle.getCentre(), false);
    editor->dragTo ({ 18.0f + 69.0f * 3.0f, handle.getCentreY() });
    editor->releaseAt (juce::Time::getMillisecondCounter());

    const auto events = processor.getDocument().getEventsSnapshot();
    EXPECT_DOUBLE_EQ (events[0].lengthBeats, 3.0);
    EXPECT_DOUBLE_EQ (events[1].startBeat, 3.0);
}

TEST_F (Timeline, CardIconsLockAndQueuePlayback)
{
    useOneSlotPerBar (4);
    const auto layout = editor->getCardLayouts()[1];
    editor->pressAt (layout.lockIconBounds.getCentre(), false);
    EXPECT_TRUE (processor.getDocument().getEventsSnapshot()[1].locked);
    EXPECT_EQ (processor.getPlayer().getHeldSlot(), -1) << "an icon click plays nothing";

    editor->pressAt (layout.playFromIconBounds.getCentre(), false);
    EXPECT_TRUE (processor.getPlayer().isPlaying());
    EXPECT_DOUBLE_EQ (processor.getPlayer().getDisplayBeat(), 4.0);
}

TEST_F (Timeline, ClickingTheTrackCentresTheThumbThere)
{
    useOneSlotPerBar (16);
    zoomAllTheWayIn (*editor);
    const auto& cards = editor->getCardLayouts();
    ASSERT_FALSE (cards.empty());
    // The track runs from x 30 to 1110 at y 466..472.
    editor->pressAt ({ 1100.0f, 469.0f }, false);
    EXPECT_FLOAT_EQ (editor->getScrollX(), editor->getMaxScrollX());
    editor->dragTo ({ 30.0f, 469.0f });
    EXPECT_FLOAT_EQ (editor->getScrollX(), 0.0f);
    editor->releaseAt (juce::Time::getMillisecondCounter());
}

TEST_F (Timeline, DraggingToTheEdgeScrolls)
{
    useOneSlotPerBar (16);
    zoomAllTheWayIn (*editor);
    editor->scrollByWheel ({ 300.0f, 300.0f }, 0.0f, -1.0f);  // scrollX 220
    const auto cards = editor->getCardLayouts();
    editor->pressAt (cards[2].cardBounds.getCentre(), false);
    editor->dragTo ({ 18.0f, cards[2].cardBounds.getCentreY() });  // 60 px deep into the left zone
    ASSERT_TRUE (editor->isCardDragActive());

    editor->autoScrollWhileDragging();
    EXPECT_FLOAT_EQ (editor->getScrollX(), 220.0f - 16.0f);
    editor->releaseAt (juce::Time::getMillisecondCounter());
}

//==============================================================================
TEST_F (Timeline, ChordKeysPlayTheirSlots)
{
    useOneSlotPerBar (3);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (processor.getPlayer().getHeldSlot(), 0);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('S', juce::ModifierKeys::shiftModifier, 'S')));
    EXPECT_EQ (processor.getPlayer().getHeldSlot(), 1);
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('f'))) << "only three chords";
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 'a')));
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 'a')));
    EXPECT_EQ (editor->getKeyboardHeldSlot(), 1);
}

TEST_F (Timeline, SpaceTogglesPlaybackButShiftSpaceDoesNot)
{
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (processor.getPlayer().isPlaying());
    EXPECT_TRUE (button ("playButton").getToggleState());
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, ' ')));
    EXPECT_TRUE (processor.getPlayer().isPlaying());
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (processor.getPlayer().isPlaying());
}

//==============================================================================
TEST_F (Timeline, ChordEditResultsReachTheProcessor)
{
    useOneSlotPerBar (4);
    const auto suggestions = processor.getDocument().getSuggestedChordsForCurrentKey();

    editor->handleChordEditResult (1, suggestions, 100 + 8);
    EXPECT_TRUE (isSameChord (processor.getDocument().getEventsSnapshot()[1].spec, suggestions[8]));

    editor->handleChordEditResult (2, suggestions, 1000 + 100 * 3 + 17);  // Ebm11
    const auto custom = processor.getDocument().getEventsSnapshot()[2].spec;
    EXPECT_EQ (custom.root, 3);
    EXPECT_EQ (custom.quality, ChordQuality::Minor11);
    EXPECT_EQ (custom.degree, -1);

    const auto before = processor.getDocument().getEventsSnapshot();
    editor->handleChordEditResult (2, suggestions, 1000 + 100 * 3 + 25);  // no such quality
    editor->handleChordEditResult (2, suggestions, 100 + 13);             // no such suggestion
    EXPECT_EQ (processor.getDocument().getEventsSnapshot(), before);

    editor->handleChordEditResult (0, suggestions, 3);  // split
    EXPECT_EQ (processor.getDocument().getEventsSnapshot().size(), 5u);
    editor->handleChordEditResult (0, suggestions, 4);  // delete
    EXPECT_EQ (processor.getDocument().getEventsSnapshot().size(), 4u);
}

//==============================================================================
TEST_F (Timeline, KeyCapLightsForACardHeldByTheMouseAsForItsKey)
{
    useOneSlotPerBar (4);
    const auto card = editor->getCardLayouts()[1].cardBounds;
    const juce::Point<int> insideCap ((int) card.getX() + 10, (int) card.getBottom() - 19);

    const auto capColour = [&]
    {
        return editor->createComponentSnapshot (editor->getLocalBounds()).getPixelAt (insideCap.x, insideCap.y);
    };
    const auto greenLead = [] (juce::Colour c) { return c.getGreen() - c.getRed(); };

    const auto idle = capColour();
    editor->pressAt (card.getCentre(), false);
    ASSERT_EQ (processor.getPlayer().getHeldSlot(), 1);
    const auto held = capColour();
    editor->releaseAt (juce::Time::getMillisecondCounter() + 1000);

    // The bass-stem tint (green over red) marks the held cap.
    EXPECT_GT (greenLead (held), greenLead (idle) + 8);
}

TEST_F (Timeline, TheWindowPaintsInEveryState)
{
    useOneSlotPerBar (16);
    processor.getDocument().splitChordSlot (0);
    processor.getDocument().splitChordSlot (0);
    processor.getDocument().toggleSlotLock (3);
    processor.getDocument().setSetting (SettingId::energyArc, EnergyArc::Swell);
    processor.getPlayer().setPlaying (true);
    editor->refreshSnapshots();

    const auto cards = editor->getCardLayouts();
    editor->hoverAt (cards[3].lockIconBounds.getCentre());
    editor->pressAt (cards[4].cardBounds.getCentre(), false);
    editor->dragTo (cards[6].cardBounds.getCentre());

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_EQ (image.getWidth(), 1140);
    // The window background and the timeline well are the theme's dark colours.
    const auto corner = image.getPixelAt (3, 300);
    EXPECT_LT (corner.getBrightness(), 0.2f);
    editor->releaseAt (juce::Time::getMillisecondCounter());
}
} // namespace

namespace
{
TEST_F (Timeline, HoveringACardOffersItsFullNameNotesAndLength)
{
    useOneSlotPerBar (8);
    processor.getDocument().splitChordSlot (7);  // 2 + 2
    processor.getDocument().splitChordSlot (8);  // 1 + 1: the phrase ends on a one-beat chord
    editor->refreshSnapshots();
    const auto events = processor.getDocument().getEventsSnapshot();
    const auto& last = events.back();
    ASSERT_DOUBLE_EQ (last.lengthBeats, 1.0);

    editor->hoverAt (editor->getCardLayouts().back().cardBounds.getCentre());
    const auto lines = juce::StringArray::fromLines (editor->getTooltip());
    ASSERT_EQ (lines.size(), 3) << editor->getTooltip();
    EXPECT_EQ (lines[0], juce::String (last.spec.getDisplayName (processor.getDocument().preferFlatsForCurrentKey())));
    EXPECT_EQ (juce::StringArray::fromTokens (lines[1], " ", {}).size(), (int) last.notes.size());
    EXPECT_EQ (lines[2], "1 beat");

    editor->hoverAt (editor->getCardLayouts()[0].cardBounds.getCentre());
    EXPECT_TRUE (editor->getTooltip().endsWith ("\n4 beats"));

    editor->clearHover();
    EXPECT_TRUE (editor->getTooltip().isEmpty()) << "away from the cards there is nothing to say";
}
} // namespace
