/*
 * Plays the user at the chord timeline with a simulated mouse, keys and menu results, then checks
 * the layout, the document and the player. Most tests set up a phrase of equal one-bar chords with
 * useOneSlotPerBar, read the card rectangles from cards(), and aim the Pointer at them in timeline
 * coordinates. What the gesture did is read back from the timeline's scroll, zoom and drag state,
 * from the document's event snapshot, or from the player's held slot. Tests that edit the document
 * directly call refreshSnapshots before they read cards. Rectangles go stale after a zoom, scroll
 * or edit, so they are fetched again or copied on purpose.
 */
#include "EditorFixture.h"

using namespace Korvu;
using KorvuTest::EditorFixture;
using KorvuTest::Pointer;

namespace
{
/** The timeline of a fresh window, and the mouse on it. Positions are in the timeline's
    coordinates: its well starts at 0, 0 (18, 112 in the window). */
class Timeline : public EditorFixture
{
protected:
    void SetUp() override
    {
        // The base goes first, because timeline() needs the window that it opens.
        EditorFixture::SetUp();
        mouse = std::make_unique<Pointer> (timeline());
    }
    void TearDown() override
    {
        // The pointer works on the timeline, so it goes before the base takes the window down.
        mouse.reset();
        EditorFixture::TearDown();
    }

    /** The part of the timeline where cards can be seen: inside its frame and above the scrollbar. */
    juce::Rectangle<float> visibleCardArea()
    {
        const auto t = timeline().getWellBounds().toFloat();
        // Room for the scrollbar is taken off just when the phrase is wider than the view; a
        // phrase that fits may use the full height.
        const float scrollbarRoom = timeline().getMaxScrollX() > 0.0f ? 18.0f : 0.0f;
        return t.reduced (2.0f).withTrimmedBottom (scrollbarRoom);
    }

    /** Ctrl + wheel at the timeline's left edge, so the phrase's start stays in view. */
    void zoomAllTheWayIn()
    {
        const auto t = timeline().getWellBounds().toFloat();
        // The left edge is beat 0 at scroll 0, and zooming holds the beat under the pointer still,
        // so the scroll stays at 0. The wheel travel is enough to reach zoom 1.
        mouse->wheel ({ t.getX(), t.getCentreY() }, 5.0f, true);
    }

    const juce::Point<float> insideTheWell { 282.0f, 188.0f };
    std::unique_ptr<Pointer> mouse;
};

TEST_F (Timeline, OneBarFitsWithoutScrolling)
{
    useOneSlotPerBar (1);
    // 1104 px is the width of the well: the 1140 px window less 18 px on either side.
    EXPECT_FLOAT_EQ (timeline().getVirtualWidth(), 1104.0f);
    EXPECT_FLOAT_EQ (timeline().getMaxScrollX(), 0.0f);

    const auto before = timeline().getScrollX();
    mouse->wheel (insideTheWell, -1.0f);
    EXPECT_EQ (timeline().getScrollX(), before) << "the wheel does nothing when everything fits";
}

TEST_F (Timeline, TheWholePhraseShowsWithoutScrollingAtEveryLength)
{
    for (const auto mode : { PhrasingMode::Simple, PhrasingMode::Syncopated, PhrasingMode::Cinematic, PhrasingMode::Groove })
        for (const int bars : { 1, 8, 12, 16 })
        {
            SCOPED_TRACE (juce::String (bars) + " bars, phrasing " + getPhrasingModeLabel (mode));
            processor.getDocument().setSetting (SettingId::phrasing, mode);
            processor.getDocument().setSetting (SettingId::lengthBars, bars);
            // The fixed seed makes each combination produce the same phrase on every run.
            processor.getDocument().generateNewPhrase (7u);
            editor->refreshSnapshots();

            EXPECT_FLOAT_EQ (timeline().getMaxScrollX(), 0.0f);
            // One card per event is required before front() and back() are read. It also ensures
            // that the last card really is the end of the phrase.
            ASSERT_EQ (cards().size(), processor.getDocument().getEventsSnapshot().size());
            EXPECT_TRUE (visibleCardArea().contains (cards().back().cardBounds)) << cards().back().cardBounds.toString();
            EXPECT_TRUE (visibleCardArea().contains (cards().front().cardBounds));
        }
}

TEST_F (Timeline, ZoomingInWidensCardsAndScrollingReachesTheLastOne)
{
    useOneSlotPerBar (16);
    // Sixteen bars share 1104 px, so a bar is 69 px and its card 61 px, leaving 8 px between
    // cards.
    const float fitWidth = cards()[0].cardBounds.getWidth();

    zoomAllTheWayIn();
    EXPECT_FLOAT_EQ (timeline().getZoom(), 1.0f);
    EXPECT_FLOAT_EQ (timeline().getVirtualWidth(), 1104.0f * 4.0f) << "four bars fill the timeline";
    EXPECT_FLOAT_EQ (dynamic_cast<juce::Slider&> (control ("zoomSlider")).getValue(), 1.0) << "the zoom control follows the wheel";
    // The gap does not grow with the zoom: (61 + 8) * 4 - 8 = 268 px, not 61 * 4 = 244.
    EXPECT_NEAR (cards()[0].cardBounds.getWidth(), (fitWidth + 8.0f) * 4.0f - 8.0f, 0.01f) << "four times the bar, the same gaps";
    EXPECT_FALSE (visibleCardArea().intersects (cards().back().cardBounds)) << "past the right edge until scrolled";

    // A negative wheel step scrolls towards the end. This one is far larger than the phrase, so it
    // also checks that the scroll stops at its maximum.
    mouse->wheel (insideTheWell, -100.0f);
    EXPECT_FLOAT_EQ (timeline().getScrollX(), timeline().getMaxScrollX());
    EXPECT_TRUE (visibleCardArea().contains (cards().back().cardBounds)) << "the last card clears the edge and the scrollbar";

    // The step points back towards the start; had it been handled, the scroll would have left its
    // maximum.
    mouse->wheel ({ 282.0f, 488.0f }, 1.0f);
    EXPECT_FLOAT_EQ (timeline().getScrollX(), timeline().getMaxScrollX()) << "outside the timeline the wheel does nothing";

    // Zooming back out through the control shows everything again.
    dynamic_cast<juce::Slider&> (control ("zoomSlider")).setValue (0.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (timeline().getMaxScrollX(), 0.0f);
    EXPECT_FLOAT_EQ (timeline().getScrollX(), 0.0f);
}

TEST_F (Timeline, ZoomingKeepsTheBeatUnderThePointerInPlace)
{
    useOneSlotPerBar (16);
    const float pointerX = 682.0f;
    // At full view 64 beats share 1104 px, or 17.25 px a beat, so this is about beat 39.5.
    const double beat = timeline().beatAt (pointerX);
    mouse->wheel ({ pointerX, 188.0f }, 0.5f, true);
    // Makes sure that the zoom really moved the view, since the beat would trivially stay put if
    // nothing had happened.
    EXPECT_GT (timeline().getScrollX(), 0.0f);
    EXPECT_NEAR (timeline().beatAt (pointerX), beat, 1.0e-3);
    mouse->wheel ({ pointerX, 188.0f }, -0.25f, true);
    EXPECT_NEAR (timeline().beatAt (pointerX), beat, 1.0e-3);
}

TEST_F (Timeline, ShortChordsStayInsideTheirSlots)
{
    useOneSlotPerBar (16);
    processor.getDocument().splitChordSlot (0);   // 2 + 2
    processor.getDocument().splitChordSlot (0);   // 1 + 1
    processor.getDocument().splitChordSlot (0);   // 0.5 + 0.5
    editor->refreshSnapshots();
    // Taken after refreshSnapshots, as the splits change both the number and the widths of the
    // cards.
    const auto& cards = this->cards();
    // 69 px a bar: a half-beat slot is 8.6 px and keeps a 2 px gap on each side.
    EXPECT_NEAR (cards[0].cardBounds.getWidth(), 69.0f / 8.0f - 4.0f, 0.01f);
    // The comparison is strict, so cards that merely touch fail too.
    for (size_t i = 1; i < cards.size(); ++i)
        EXPECT_LT (cards[i - 1].cardBounds.getRight(), cards[i].cardBounds.getX()) << "cards " << i - 1 << " and " << i << " overlap";
    EXPECT_TRUE (visibleCardArea().contains (cards.back().cardBounds));
}

TEST_F (Timeline, DropIndexAndIndicator)
{
    useOneSlotPerBar (4);
    // A copy, because the positions are still needed while the card is being dragged and after it
    // is dropped.
    const auto cards = this->cards();
    const float y = cards[0].cardBounds.getCentreY();
    // A lifted card lands before the first card whose middle lies right of the pointer.
    mouse->press (cards[0].cardBounds.getCentre());
    // An index is the gap in front of that card, so 4 means after the last of four. The pairs try
    // both sides of one card's middle and positions far beyond either end.
    const std::pair<float, int> drops[] { { -18.0f, 0 },
                                          { cards[1].cardBounds.getCentreX() - 1.0f, 1 },
                                          { cards[1].cardBounds.getCentreX() + 1.0f, 2 },
                                          { 4982.0f, 4 } };
    for (const auto& [x, index] : drops)
    {
        mouse->dragTo ({ x, y });
        ASSERT_TRUE (timeline().isMovingACard());
        EXPECT_EQ (timeline().getDropInsertIndex(), index) << "at x " << x;
    }
    mouse->release();

    // The release dropped the first card at the end, but all slots are one bar long, so the old
    // rectangles still describe the layout. At the ends the line stands 2 px outside the card;
    // between two cards it is in the middle of the gap.
    EXPECT_FLOAT_EQ (timeline().getDropIndicatorX (0), cards[0].cardBounds.getX() - 2.0f);
    EXPECT_FLOAT_EQ (timeline().getDropIndicatorX (4), cards[3].cardBounds.getRight() + 2.0f);
    EXPECT_FLOAT_EQ (timeline().getDropIndicatorX (2), (cards[1].cardBounds.getRight() + cards[2].cardBounds.getX()) * 0.5f);
}

TEST_F (Timeline, PositionsMapToBeats)
{
    useOneSlotPerBar (4);  // 1104 px for 16 beats
    // 1104 px for 16 beats is 69 px a beat, so 276 px is beat 4. Positions outside the phrase are
    // held to its start or end.
    EXPECT_DOUBLE_EQ (timeline().beatAt (0.0f), 0.0);
    EXPECT_DOUBLE_EQ (timeline().beatAt (276.0f), 4.0);
    EXPECT_DOUBLE_EQ (timeline().beatAt (-68.0f), 0.0);
    EXPECT_DOUBLE_EQ (timeline().beatAt (4982.0f), 16.0);
}

//==============================================================================
TEST_F (Timeline, PressingACardPlaysItUntilReleaseAndAQuickTapRingsOn)
{
    useOneSlotPerBar (4);
    // The processor must be told the sample rate and block size before processBlock is called.
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> audio (2, 512);
    // Runs one block of 512 samples, about 10.7 ms at 48 kHz, and counts the note-offs it sends.
    // Calling it also moves the player forward, so it is used below for that effect alone.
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
    // Away from the 180 ms line.
    for (const auto& c : { Case { 100, true }, Case { 250, false }, Case { 1000, false } })
    {
        const auto card = cards()[2].cardBounds;
        mouse->press (card.getCentre());
        EXPECT_EQ (processor.getPlayer().getHeldSlot(), 2);
        // Lets the chord's notes start before the button comes up; the count is of no interest
        // here.
        noteOffsInNextBlock();

        mouse->release ((int) c.heldForMs);
        EXPECT_EQ (processor.getPlayer().getHeldSlot(), -1);
        // A quick tap must send no note-off in the block right after the release, while a longer
        // hold must send at least one.
        EXPECT_EQ (noteOffsInNextBlock() == 0, c.ringsOn) << c.heldForMs << " ms";

        // 200 blocks are about 2.1 seconds, so late note-offs from one case are not counted in the
        // next.
        for (int block = 0; block < 200; ++block)  // let any tail finish
            noteOffsInNextBlock();
    }
}

TEST_F (Timeline, DraggingACardMovesTheChord)
{
    useOneSlotPerBar (4);
    const auto before = processor.getDocument().getEventsSnapshot();
    const auto cards = this->cards();

    mouse->press (cards[0].cardBounds.getCentre());
    mouse->dragTo (cards[0].cardBounds.getCentre().translated (5.0f, 0.0f));
    EXPECT_FALSE (timeline().isMovingACard()) << "closer than 10 px the chord just keeps sounding";
    // 10 px right of the third card's middle is past that card but before the fourth, hence drop
    // index 3.
    mouse->dragTo ({ cards[2].cardBounds.getCentreX() + 10.0f, cards[2].cardBounds.getCentreY() });
    EXPECT_TRUE (timeline().isMovingACard());
    EXPECT_EQ (processor.getPlayer().getHeldSlot(), -1) << "lifting the card stops its chord";
    EXPECT_EQ (timeline().getDropInsertIndex(), 3);
    mouse->release();

    const auto after = processor.getDocument().getEventsSnapshot();
    // The index is counted with the lifted card still in its place. Once it is taken out the
    // others move down by one, so index 3 puts the first chord in slot 2 and the order becomes 1,
    // 2, 0, 3.
    EXPECT_TRUE (isSameChord (after[0].spec, before[1].spec));
    EXPECT_TRUE (isSameChord (after[1].spec, before[2].spec));
    EXPECT_TRUE (isSameChord (after[2].spec, before[0].spec));
}

TEST_F (Timeline, ASingleChordNeverStartsACardDrag)
{
    useOneSlotPerBar (1);
    const auto card = cards()[0].cardBounds;
    mouse->press (card.getCentre());
    // 60 px is well past the 10 px that lifts a card when there are several, so the distance is
    // not what prevents the drag.
    mouse->dragTo (card.getCentre().translated (60.0f, 0.0f));
    EXPECT_FALSE (timeline().isMovingACard());
    // With no card lifted the press still counts as holding the chord, so it keeps sounding.
    EXPECT_EQ (processor.getPlayer().getHeldSlot(), 0);
    mouse->release (1000);
}

TEST_F (Timeline, DraggingAnEdgeResizesTheNeighbours)
{
    useOneSlotPerBar (4);  // 69 px per beat
    const auto handle = cards()[0].resizeHandleBounds;
    mouse->press (handle.getCentre());
    // The edge between the first two chords goes from 276 px to 207 px, which is beat 3.
    mouse->dragTo ({ 69.0f * 3.0f, handle.getCentreY() });
    mouse->release();

    const auto events = processor.getDocument().getEventsSnapshot();
    EXPECT_DOUBLE_EQ (events[0].lengthBeats, 3.0);
    // The second chord has to start where the first now ends, so the edge moves without leaving a
    // gap.
    EXPECT_DOUBLE_EQ (events[1].startBeat, 3.0);
}

TEST_F (Timeline, CardIconsLockAndQueuePlayback)
{
    useOneSlotPerBar (4);
    // A copy, so the second icon can still be found after the first click has changed the
    // document.
    const auto layout = cards()[1];
    mouse->press (layout.lockIconBounds.getCentre());
    mouse->release();
    EXPECT_TRUE (processor.getDocument().getEventsSnapshot()[1].locked);
    EXPECT_EQ (processor.getPlayer().getHeldSlot(), -1) << "an icon click plays nothing";

    mouse->press (layout.playFromIconBounds.getCentre());
    mouse->release();
    EXPECT_TRUE (processor.getPlayer().isPlaying());
    // Playback starts at the clicked card: the second one-bar chord begins at beat 4.
    EXPECT_DOUBLE_EQ (processor.getPlayer().getDisplayBeat(), 4.0);
}

TEST_F (Timeline, ClickingTheTrackCentresTheThumbThere)
{
    useOneSlotPerBar (16);
    zoomAllTheWayIn();
    ASSERT_FALSE (cards().empty());
    // The track runs from x 12 to 1092 at y 354..360.
    mouse->press ({ 1082.0f, 357.0f });
    EXPECT_FLOAT_EQ (timeline().getScrollX(), timeline().getMaxScrollX());
    // The same press carries on as a drag, which must follow the pointer back to the start.
    mouse->dragTo ({ 12.0f, 357.0f });
    EXPECT_FLOAT_EQ (timeline().getScrollX(), 0.0f);
    mouse->release();
}

TEST_F (Timeline, DraggingToTheEdgeScrolls)
{
    useOneSlotPerBar (16);
    zoomAllTheWayIn();
    mouse->wheel (insideTheWell, -1.0f);  // scrollX 220
    // Read after the scroll, so that the press hits the third card where it now stands.
    const auto cards = this->cards();
    mouse->press (cards[2].cardBounds.getCentre());
    mouse->dragTo ({ 0.0f, cards[2].cardBounds.getCentreY() });  // 60 px deep into the left zone
    ASSERT_TRUE (timeline().isMovingACard());

    // Called by hand so that exactly one step is taken; at 60 px into the zone a step is 16 px,
    // from 220 to 204.
    timeline().autoScrollWhileDragging();
    EXPECT_FLOAT_EQ (timeline().getScrollX(), 220.0f - 16.0f);
    mouse->release();
}

//==============================================================================
TEST_F (Timeline, ChordKeysPlayTheirSlots)
{
    useOneSlotPerBar (3);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (processor.getPlayer().getHeldSlot(), 0);
    // Shift must not matter, so a capital S still plays the second chord.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('S', juce::ModifierKeys::shiftModifier, 'S')));
    EXPECT_EQ (processor.getPlayer().getHeldSlot(), 1);
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('f'))) << "only three chords";
    // Letters combined with command or ctrl are left for the host or system, so the editor has to
    // report them as unused.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 'a')));
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 'a')));
    // Neither the key without a chord nor the two shortcuts may disturb the slot that S is
    // holding.
    EXPECT_EQ (editor->getKeyboardHeldSlot(), 1);
}

TEST_F (Timeline, SpaceTogglesPlaybackButShiftSpaceDoesNot)
{
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (processor.getPlayer().isPlaying());
    // The button has to show playback that was started from the keyboard as well.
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

    // 1317 splits into root 3 and quality 17.
    editor->handleChordEditResult (2, suggestions, 1000 + 100 * 3 + 17);  // Ebm11
    const auto custom = processor.getDocument().getEventsSnapshot()[2].spec;
    EXPECT_EQ (custom.root, 3);
    EXPECT_EQ (custom.quality, ChordQuality::Minor11);
    // A degree of -1 marks a chord that was picked by root and type, not from the key's
    // suggestions.
    EXPECT_EQ (custom.degree, -1);

    const auto before = processor.getDocument().getEventsSnapshot();
    // 1325 would be root 3 with quality 25, past the last quality. Results out of range must leave
    // the document as it was, which the comparison of whole snapshots checks.
    editor->handleChordEditResult (2, suggestions, 1000 + 100 * 3 + 25);  // no such quality
    editor->handleChordEditResult (2, suggestions, 100 + 13);             // no such suggestion
    EXPECT_EQ (processor.getDocument().getEventsSnapshot(), before);

    // Result 3 splits the slot and makes five chords out of four; result 4 then deletes one and
    // brings it back to four.
    editor->handleChordEditResult (0, suggestions, 3);  // split
    EXPECT_EQ (processor.getDocument().getEventsSnapshot().size(), 5u);
    editor->handleChordEditResult (0, suggestions, 4);  // delete
    EXPECT_EQ (processor.getDocument().getEventsSnapshot().size(), 4u);
}

//==============================================================================
TEST_F (Timeline, KeyCapLightsForACardHeldByTheMouseAsForItsKey)
{
    useOneSlotPerBar (4);
    const auto card = cardInPanel (1);
    // A point on the key cap, 10 px from the card's left edge and 19 px above its bottom. It is in
    // window coordinates, because the snapshot is of the whole editor.
    const juce::Point<int> insideCap ((int) card.getX() + 10, (int) card.getBottom() - 19);

    const auto capColour = [&]
    {
        return editor->createComponentSnapshot (editor->getLocalBounds()).getPixelAt (insideCap.x, insideCap.y);
    };
    // Compares green with red instead of testing an exact colour, so the check survives small
    // changes of shade.
    const auto greenLead = [] (juce::Colour c) { return c.getGreen() - c.getRed(); };

    // Read before the press, to give the held colour something to be measured against.
    const auto idle = capColour();
    mouse->press (cards()[1].cardBounds.getCentre());
    ASSERT_EQ (processor.getPlayer().getHeldSlot(), 1);
    const auto held = capColour();
    mouse->release (1000);

    // The bass-stem tint (green over red) marks the held cap.
    EXPECT_GT (greenLead (held), greenLead (idle) + 8);
}

TEST_F (Timeline, TheWindowPaintsInEveryState)
{
    // Piles up short cards, a locked slot, an energy arc, running playback and a card in mid-drag,
    // so that one snapshot has to paint them all together.
    useOneSlotPerBar (16);
    processor.getDocument().splitChordSlot (0);
    processor.getDocument().splitChordSlot (0);
    processor.getDocument().toggleSlotLock (3);
    processor.getDocument().setSetting (SettingId::energyArc, EnergyArc::Swell);
    processor.getPlayer().setPlaying (true);
    editor->refreshSnapshots();

    const auto cards = this->cards();
    mouse->moveTo (cards[3].lockIconBounds.getCentre());
    mouse->press (cards[4].cardBounds.getCentre());
    mouse->dragTo (cards[6].cardBounds.getCentre());

    // Taken before the release, while the drag is still going on.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_EQ (image.getWidth(), 1140);
    // The window background and the timeline well are the theme's dark colours.
    const auto corner = image.getPixelAt (3, 300);
    EXPECT_LT (corner.getBrightness(), 0.2f);
    mouse->release();
}
} // namespace

namespace
{
TEST_F (Timeline, HoveringACardOffersItsFullNameNotesAndLength)
{
    useOneSlotPerBar (8);
    processor.getDocument().splitChordSlot (7);  // 2 + 2
    // The first split made slot 8 out of the second half of slot 7, so this one halves the last
    // two beats.
    processor.getDocument().splitChordSlot (8);  // 1 + 1: the phrase ends on a one-beat chord
    editor->refreshSnapshots();
    const auto events = processor.getDocument().getEventsSnapshot();
    const auto& last = events.back();
    ASSERT_DOUBLE_EQ (last.lengthBeats, 1.0);

    mouse->moveTo (cards().back().cardBounds.getCentre());
    const auto lines = juce::StringArray::fromLines (timeline().getTooltip());
    ASSERT_EQ (lines.size(), 3) << timeline().getTooltip();
    EXPECT_EQ (lines[0], juce::String (last.spec.getDisplayName (processor.getDocument().preferFlatsForCurrentKey())));
    // The second line lists the notes separated by spaces, so the number of words must equal the
    // number of notes.
    EXPECT_EQ (juce::StringArray::fromTokens (lines[1], " ", {}).size(), (int) last.notes.size());
    EXPECT_EQ (lines[2], "1 beat");

    mouse->moveTo (cards()[0].cardBounds.getCentre());
    // The plural goes with the singular "1 beat" checked above.
    EXPECT_TRUE (timeline().getTooltip().endsWith ("\n4 beats"));

    mouse->leave();
    EXPECT_TRUE (timeline().getTooltip().isEmpty()) << "away from the cards there is nothing to say";
}
} // namespace

namespace
{
TEST_F (Timeline, ACardsTooltipStandsBesideTheCardNotOverIt)
{
    useOneSlotPerBar (8);
    theme::ThemedTooltipWindow* tips = nullptr;
    // The tooltip window is found by its type among the editor's children, as it has to be a
    // direct child.
    for (auto* child : editor->getChildren())
        if (auto* t = dynamic_cast<theme::ThemedTooltipWindow*> (child))
            tips = t;
    ASSERT_NE (tips, nullptr);

    // The tooltip window asks the component under the pointer for its tip, then shows it there.
    // (Off screen the framework hands out no tips, so the text comes from the timeline itself.)
    const auto card = cards()[2].cardBounds;
    mouse->moveTo (card.getCentre());
    // Called for its effect on the window, which has to learn which component the tip belongs to;
    // the returned text is not used.
    tips->getTipFor (timeline());
    const auto tip = timeline().getTooltip();
    ASSERT_TRUE (tip.isNotEmpty());
    // displayTip expects a screen position, so the point is converted from the timeline's
    // coordinates.
    tips->displayTip (timeline().localPointToGlobal (card.getCentre().toInt()), tip);

    // The window is larger than the visible bubble by its shadow, which may fall on the card, so
    // the margin is taken off first.
    const auto bubble = tips->getBounds().reduced (theme::ThemedTooltipWindow::kShadowMargin);
    EXPECT_FALSE (bubble.intersects (cardInPanel (2).toNearestInt())) << bubble.toString() << " covers " << cardInPanel (2).toString();
    // Allows for a bubble that is shifted a little, as long as the two centres are less than one
    // bubble height apart.
    EXPECT_LT (std::abs (bubble.getCentreY() - (int) cardInPanel (2).getCentreY()), bubble.getHeight()) << "at the pointer's height";
    tips->hideTip();
}
} // namespace
