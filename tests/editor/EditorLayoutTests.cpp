/*
 * Tests the editor window without showing it: where controls sit, how they follow the processor's
 * settings, what each tick repaints and what a host hears from them. The tests act on a control or
 * on the processor directly, then call a refresh where the editor has to pick up a change made
 * elsewhere. Several tests compare the history count to see whether a new phrase was generated.
 * The painting tests keep an image that is updated only in the areas a tick asks for and compare
 * it with a full repaint.
 */
#include "EditorFixture.h"

using namespace Korvu;
using KorvuTest::EditorFixture;

namespace
{
struct ExpectedBounds
{
    const char* control;
    juce::Rectangle<int> bounds;
};

// The parameter interface is added on its own because EditorFixture is already a test class;
// TestWithParam would bring in a second Test base.
class EditorLayout : public EditorFixture, public ::testing::WithParamInterface<ExpectedBounds> {};

TEST_P (EditorLayout, PlacesEveryControlOnTheFixedPanel)
{
    EXPECT_EQ (editor->getWidth(), 1140);
    EXPECT_EQ (editor->getHeight(), 660);
    auto& c = control (GetParam().control);
    // Converts the control's own area to panel coordinates, so controls nested in different parts
    // of the window are compared in one system.
    EXPECT_EQ (editor->getLocalArea (&c, c.getLocalBounds()), GetParam().bounds) << GetParam().control;
}

// Each rectangle is x, y, width and height. Play, for instance, ends at 130 + 30 = 160 and Record
// begins 6 pixels later at 166. The bar buttons leave 62 pixels between them, from 767 to 829.
INSTANTIATE_TEST_SUITE_P (PluginBuild, EditorLayout, ::testing::Values (
    ExpectedBounds { "playButton", { 130, 12, 30, 30 } },
    ExpectedBounds { "recordButton", { 166, 12, 30, 30 } },
    ExpectedBounds { "loopButton", { 203, 14, 48, 26 } },
    ExpectedBounds { "syncButton", { 256, 14, 48, 26 } },
    ExpectedBounds { "keyBox", { 314, 14, 58, 26 } },
    ExpectedBounds { "scaleBox", { 377, 14, 92, 26 } },
    ExpectedBounds { "moodBox", { 474, 14, 156, 26 } },
    ExpectedBounds { "phrasingBox", { 635, 14, 102, 26 } },
    ExpectedBounds { "barsDownButton", { 743, 14, 24, 26 } },
    ExpectedBounds { "barsUpButton", { 829, 14, 24, 26 } },
    ExpectedBounds { "bpmSlider", { 890, 14, 128, 26 } },
    ExpectedBounds { "settingsButton", { 1092, 12, 30, 30 } },
    ExpectedBounds { "playStyleBox", { 66, 69, 116, 28 } },
    ExpectedBounds { "arpPatternBox", { 242, 69, 116, 28 } },
    ExpectedBounds { "rerollPatternButton", { 363, 69, 28, 28 } },
    ExpectedBounds { "bassStyleBox", { 435, 69, 98, 28 } },
    ExpectedBounds { "toplineModeBox", { 593, 69, 90, 28 } },
    ExpectedBounds { "energyArcBox", { 721, 69, 96, 28 } },
    ExpectedBounds { "octaveDownButton", { 855, 69, 25, 28 } },
    ExpectedBounds { "octaveUpButton", { 914, 69, 25, 28 } },
    ExpectedBounds { "historyBackButton", { 1014, 69, 26, 28 } },
    ExpectedBounds { "historyForwardButton", { 1086, 69, 26, 28 } },
    ExpectedBounds { "generateButton", { 36, 536, 152, 42 } },
    ExpectedBounds { "mutateButton", { 36, 586, 152, 38 } },
    ExpectedBounds { "spiceKnob", { 229, 532, 66, 66 } },
    ExpectedBounds { "spreadKnob", { 318, 532, 66, 66 } },
    ExpectedBounds { "motionKnob", { 407, 532, 66, 66 } },
    ExpectedBounds { "feelKnob", { 496, 532, 66, 66 } },
    ExpectedBounds { "spaceKnob", { 781, 532, 66, 66 } },
    ExpectedBounds { "instrumentBox", { 604, 552, 160, 32 } },
    ExpectedBounds { "dragAllHandle", { 889, 537, 130, 38 } },
    ExpectedBounds { "exportButton", { 1027, 537, 76, 38 } },
    ExpectedBounds { "clearTakeButton", { 1060, 512, 46, 17 } },
    ExpectedBounds { "dragChordsHandle", { 888, 586, 69, 34 } },
    ExpectedBounds { "dragBassHandle", { 961, 586, 69, 34 } },
    ExpectedBounds { "dragToplineHandle", { 1034, 586, 70, 34 } }));

TEST_F (EditorFixture, TheTimelineFillsTheMiddle)
{
    // The well's bounds are relative to the timeline, so its position is added. The right edge is
    // 18 + 1104 = 1122, which leaves 18 pixels on a panel 1140 wide, the same as on the left.
    EXPECT_EQ (timeline().getWellBounds() + timeline().getPosition(), juce::Rectangle<int> (18, 112, 1104, 366));
}

TEST_F (EditorFixture, ArmingWidensTheRecordButtonAndShiftsTheHeader)
{
    click (button ("recordButton"));
    EXPECT_EQ (processor.getPlayer().getRecorder().getState(), LiveRecorder::kArmed);
    EXPECT_EQ (button ("recordButton").getButtonText(), "ARM");
    EXPECT_TRUE (button ("recordButton").getToggleState());
    EXPECT_EQ (control ("recordButton").getBounds(), juce::Rectangle<int> (166, 14, 64, 26));
    // The armed button is 64 wide instead of 30, and the controls to its right move by those 34
    // pixels.
    EXPECT_EQ (control ("loopButton").getX(), 203 + 34);
    EXPECT_EQ (control ("barsDownButton").getX(), 743 + 34);

    click (button ("recordButton"));  // disarm
    EXPECT_EQ (processor.getPlayer().getRecorder().getState(), LiveRecorder::kIdle);
    EXPECT_EQ (control ("recordButton").getBounds(), juce::Rectangle<int> (166, 12, 30, 30));
}

TEST (EditorStandalone, HasNoSyncButtonAndTheHeaderMovesLeft)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // JUCE takes the type when a processor is constructed, so it is set just before and put back
    // right after. Left as it was, it would turn processors built by later tests into standalone
    // ones.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    KorvuAudioProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    KorvuAudioProcessorEditor pluginEditor (processor);
    auto& editor = pluginEditor.getPanel();

    EXPECT_FALSE (editor.findControl ("syncButton")->isVisible());
    // The hidden button gives up its 48 pixels and the 5-pixel gap beside it, 53 in all, so the
    // key box moves from 314 to 261 and the bar button from 743 to 690.
    EXPECT_EQ (editor.findControl ("keyBox")->getX(), 314 - 53);
    EXPECT_EQ (editor.findControl ("barsDownButton")->getX(), 690);
}

//==============================================================================
TEST_F (EditorFixture, ControlsStartFromTheProcessorsSettings)
{
    // Item ids are the enum value plus one, because a JUCE combo box keeps id 0 for no selection.
    EXPECT_EQ (comboBox ("moodBox").getSelectedId(), (int) processor.getDocument().settings().getMoodType() + 1);
    EXPECT_EQ (comboBox ("moodBox").getNumItems(), 12);
    // getItemText counts from zero, unlike the ids: index 6 is the seventh item, with id 7.
    EXPECT_EQ (comboBox ("moodBox").getItemText (6), "Jazz / Late-Night Lounge");
    EXPECT_EQ (comboBox ("keyBox").getItemText (1), "C# / Db");
    EXPECT_EQ (comboBox ("playStyleBox").getSelectedId(), 2);  // Broken Roll
    EXPECT_EQ (comboBox ("instrumentBox").getSelectedId(), 7);  // Lo-Fi Cassette
    EXPECT_EQ (comboBox ("instrumentBox").getNumItems(), 8);
    EXPECT_DOUBLE_EQ (slider ("bpmSlider").getValue(), 92.0);
    EXPECT_DOUBLE_EQ (slider ("spiceKnob").getValue(), 0.45);
    EXPECT_EQ (control ("spiceKnob").getComponentID(), "spice_knob");
    EXPECT_EQ (control ("generateButton").getComponentID(), "generate_btn");
    EXPECT_FALSE (control ("clearTakeButton").isVisible());

    // Only the update card, while it is up, may take the keys from the chord keys;
    // no part of the window and none of their controls does.
    for (auto* part : editor->getChildren())
    {
        if (part == &control ("updateOverlay"))
            continue;
        EXPECT_FALSE (part->getWantsKeyboardFocus()) << "the editor keeps the keyboard for its chord keys";
        for (auto* child : part->getChildren())
            EXPECT_FALSE (child->getWantsKeyboardFocus()) << "the editor keeps the keyboard for its chord keys: " << child->getComponentID();
    }
    EXPECT_FALSE (control ("updateOverlay").isVisible());
    EXPECT_TRUE (editor->getWantsKeyboardFocus());
}

TEST_F (EditorFixture, ControlsShowTheirTooltipsThroughAWindowInsideTheEditor)
{
    juce::TooltipWindow* tips = nullptr;
    for (auto* child : editor->getChildren())
        if (auto* t = dynamic_cast<juce::TooltipWindow*> (child))
            tips = t;

    // Found by its type among the panel's direct children, and it has to stay hidden until there
    // is a tip to show.
    ASSERT_NE (tips, nullptr) << "without a tooltip window no tooltip ever appears";
    EXPECT_FALSE (tips->isVisible());
    EXPECT_EQ (button ("playButton").getTooltip(), "Play / Stop Phrase (Space)");
}

TEST_F (EditorFixture, AStillWindowRepaintsNothingUntilSomethingItDrawsChanges)
{
    // The first frame takes care of what building the editor left pending, so the count read next
    // is a settled baseline.
    editor->refreshFrame();
    const auto settled = editor->getFullRepaintCount();
    for (int tick = 0; tick < 5; ++tick)
    {
        editor->refreshFrame();
        EXPECT_TRUE (editor->getAreasRepaintedByLastTick().isEmpty()) << "nothing moved";
    }
    EXPECT_EQ (editor->getFullRepaintCount(), settled);

    struct Case
    {
        const char* name;
        // Each change comes with an undo, so the next case starts from the same state.
        std::function<void()> change, undo;
    };
    const Case cases[] {
        { "octave from elsewhere", [&] { processor.getDocument().setSetting (SettingId::octaveShift, 1); }, [&] { processor.getDocument().setSetting (SettingId::octaveShift, 0); } },
        { "length from elsewhere", [&] { processor.getDocument().setSetting (SettingId::lengthBars, 4); }, [&] { processor.getDocument().setSetting (SettingId::lengthBars, 8); } },
        { "energy arc", [&] { processor.getDocument().setSetting (SettingId::energyArc, EnergyArc::Flat); }, [&] { processor.getDocument().setSetting (SettingId::energyArc, EnergyArc::Pulse); } },
        { "playback started", [&] { processor.getPlayer().setPlaying (true); }, [&] { processor.getPlayer().setPlaying (false); } },
    };
    for (const auto& c : cases)
    {
        c.change();
        // The count is read after the change and before the frame, so exactly one full repaint has
        // to come from that frame.
        auto before = editor->getFullRepaintCount();
        editor->refreshFrame();
        EXPECT_EQ (editor->getFullRepaintCount(), before + 1) << c.name;
        c.undo();
        // Absorbs the repaint caused by the undo, which would otherwise be counted in the next
        // case.
        editor->refreshFrame();
    }

    // A chord held from the computer keyboard lights its card and notes, and only those.
    editor->refreshFrame();
    processor.getPlayer().noteOnChordSlot (0);
    const auto beforeHeld = editor->getFullRepaintCount();
    editor->refreshFrame();
    EXPECT_EQ (editor->getFullRepaintCount(), beforeHeld);
    // The card's bounds are fractional, so they are rounded outwards: the repainted area has to
    // cover its edges too.
    const auto card = cardInPanel (0).getSmallestIntegerContainer();
    EXPECT_TRUE (editor->getAreasRepaintedByLastTick().containsRectangle (card));
    // The centre of the neighbouring card must stay out of the repainted area, which shows that
    // the repaint is limited to the held chord.
    EXPECT_FALSE (editor->getAreasRepaintedByLastTick().containsPoint (cardInPanel (1).getCentre().toInt()));
    processor.getPlayer().noteOffChordSlot (false);
}

TEST_F (EditorFixture, StateRestoredByTheHostShowsWithoutTouchingTheWindow)
{
    // A second processor supplies the state, with settings chosen to differ from those the editor
    // opened with.
    KorvuAudioProcessor other;
    other.getDocument().setSetting (SettingId::phrasing, PhrasingMode::Simple);
    other.getDocument().setSetting (SettingId::mood, MoodType::DeepHouseClub);
    other.getDocument().setSetting (SettingId::spread, 0.9f);
    other.getDocument().setSetting (SettingId::lengthBars, 3);
    other.getDocument().generateNewPhrase (5u);
    juce::MemoryBlock state;
    other.getStateInformation (state);
    // If both had the same number of slots, the card count below would match even when nothing was
    // restored.
    ASSERT_NE (other.getDocument().getEventsSnapshot().size(), cards().size());

    processor.setStateInformation (state.getData(), (int) state.getSize());
    // No control is told about the new state; this one frame has to find the change by itself.
    editor->refreshFrame();

    EXPECT_EQ (cards().size(), other.getDocument().getEventsSnapshot().size());
    EXPECT_EQ (comboBox ("moodBox").getSelectedId(), (int) MoodType::DeepHouseClub + 1);
    EXPECT_EQ (comboBox ("phrasingBox").getSelectedId(), (int) PhrasingMode::Simple + 1);
    EXPECT_NEAR (slider ("spreadKnob").getValue(), 0.9, 1e-6);
}

TEST_F (EditorFixture, ChoosingAMoodRegeneratesThePhrase)
{
    const int history = processor.getDocument().getHistoryPosition().count;
    // The synchronous notification runs the handler inside the call, so the result can be checked
    // at once without a message loop.
    comboBox ("moodBox").setSelectedId (7 + 1, juce::sendNotificationSync);  // Deep House / Club
    EXPECT_EQ (processor.getDocument().settings().getMoodType(), MoodType::DeepHouseClub);
    EXPECT_EQ (processor.getDocument().getHistoryPosition().count, history + 1);
}

TEST_F (EditorFixture, BarButtonsStopAtOneAndSixteen)
{
    processor.getDocument().setSetting (SettingId::lengthBars, 1);
    // The length was changed behind the editor's back, so it has to read the document again before
    // the buttons show the limit.
    editor->refreshSnapshots();
    EXPECT_FALSE (button ("barsDownButton").isEnabled());
    click (button ("barsUpButton"));
    EXPECT_EQ (processor.getDocument().settings().getLengthBars(), 2);

    processor.getDocument().setSetting (SettingId::lengthBars, 16);
    editor->refreshSnapshots();
    EXPECT_FALSE (button ("barsUpButton").isEnabled());
    button ("barsUpButton").onClick();  // a click that still arrives does nothing, even past the disabled state
    EXPECT_EQ (processor.getDocument().settings().getLengthBars(), 16);
}

TEST_F (EditorFixture, OctaveButtonsStopAtPlusMinusTwo)
{
    // Two clicks reach the limit. The third meets a disabled button, which the click helper
    // ignores as a real click would be.
    for (int i = 0; i < 3; ++i)
        click (button ("octaveUpButton"));
    EXPECT_EQ (processor.getDocument().settings().getOctaveShift(), 2);
    EXPECT_FALSE (button ("octaveUpButton").isEnabled());
    // From +2 it takes four clicks to reach -2, and the fifth must change nothing.
    for (int i = 0; i < 5; ++i)
        click (button ("octaveDownButton"));
    EXPECT_EQ (processor.getDocument().settings().getOctaveShift(), -2);
    EXPECT_FALSE (button ("octaveDownButton").isEnabled());
}

TEST_F (EditorFixture, TheSpiceKnobRegeneratesOnlyOnReleaseAfterARealChange)
{
    auto& knob = slider ("spiceKnob");
    knob.setValue (0.40, juce::sendNotificationSync);
    // Read after the knob is put at 0.40, so that whatever this first change did is not counted.
    const int history = processor.getDocument().getHistoryPosition().count;

    // The drag callbacks are called by hand around the value change, since no real mouse is
    // involved. The knob moves by 0.003, which is under the threshold.
    knob.onDragStart();
    knob.setValue (0.403, juce::sendNotificationSync);
    knob.onDragEnd();
    EXPECT_EQ (processor.getDocument().getHistoryPosition().count, history) << "a change below 0.005 does not regenerate";
    EXPECT_NEAR (processor.getDocument().settings().getSpice(), 0.40f, 0.011f);

    // This drag ends at 0.41, at least 0.007 away from where it began, so it counts as a real
    // change. The new phrase must come with the release.
    knob.onDragStart();
    knob.setValue (0.41, juce::sendNotificationSync);
    EXPECT_EQ (processor.getDocument().getHistoryPosition().count, history) << "nothing is rebuilt while dragging";
    knob.onDragEnd();
    EXPECT_EQ (processor.getDocument().getHistoryPosition().count, history + 1);
    EXPECT_FLOAT_EQ (processor.getDocument().settings().getSpice(), 0.41f);
}

TEST_F (EditorFixture, HistoryButtonsFollowTheProcessor)
{
    // A new document has a single history entry, so there is nothing to step back to until
    // Generate adds a second.
    EXPECT_FALSE (button ("historyBackButton").isEnabled());
    click (button ("generateButton"));
    EXPECT_TRUE (button ("historyBackButton").isEnabled());
    click (button ("historyBackButton"));
    EXPECT_EQ (processor.getDocument().getHistoryPosition().oneBased, 1);
    EXPECT_TRUE (button ("historyForwardButton").isEnabled());
}
} // namespace

namespace
{
/** The window as the screen shows it: each tick paints only the areas it asked for. */
class PaintedWindow
{
public:
    // Starts from a complete picture of the panel; after that only tick() changes the image.
    explicit PaintedWindow (KorvuPanel& p) : panel (p), shown (panel.createComponentSnapshot (panel.getLocalBounds())) {}

    /** One tick; false when it asked to repaint nothing. */
    bool tick()
    {
        panel.refreshFrame();
        const auto& areas = panel.getAreasRepaintedByLastTick();
        if (areas.isEmpty())
            return false;
        juce::Graphics g (shown);
        // Limits drawing to the requested areas, so anything the panel forgot to ask for stays
        // stale in the image and is found by the comparison.
        g.reduceClipRegion (areas);
        panel.paintEntireComponent (g, true);
        return true;
    }

    /** Where the window differs from a full repaint of it as it is now (empty when nowhere).
        Anti-aliased edges cut by a repaint area's border may round a few levels
        apart; anything left behind (a playhead, a lit note, a highlight) is far more. */
    juce::Rectangle<int> areaDifferingFromAFullRepaint()
    {
        const auto full = panel.createComponentSnapshot (panel.getLocalBounds());
        juce::Rectangle<int> differing;
        for (int y = 0; y < full.getHeight(); ++y)
            for (int x = 0; x < full.getWidth(); ++x)
            {
                const auto a = full.getPixelAt (x, y), b = shown.getPixelAt (x, y);
                // Each colour channel may differ by up to 12 levels; 13 in one of them is enough
                // to count. The result is a single rectangle around all such pixels, not a list of
                // them.
                if (std::abs (a.getRed() - b.getRed()) > 12 || std::abs (a.getGreen() - b.getGreen()) > 12 || std::abs (a.getBlue() - b.getBlue()) > 12)
                    differing = differing.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : differing.getUnion ({ x, y, 1, 1 });
            }
        return differing;
    }

private:
    // Declared before the image, whose initialiser uses it: members are set up in the order of
    // declaration.
    KorvuPanel& panel;
    juce::Image shown;
};

TEST_F (EditorFixture, RepaintingOnlyWhatMovedShowsWhatAFullRepaintWould)
{
    // Four bars give four cards, so slots 1 and 2 used below exist and have known places.
    useOneSlotPerBar (4);
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> audio (2, 512);
    // Time passes for the player only while blocks are processed. One block of 512 samples at 48
    // kHz is about 10.7 ms.
    const auto playBlocks = [&] (int blocks)
    {
        for (int block = 0; block < blocks; ++block)
        {
            juce::MidiBuffer midi;
            processor.processBlock (audio, midi);
        }
    };

    struct Case
    {
        const char* name;
        std::function<void()> start, stop;
    };
    const Case cases[] {
        // After a tap the slot rings on for 0.85 s with no slot held; its lit notes go out at the end.
        { "a tapped chord's ring",
          [&]
          {
              KorvuTest::Pointer mouse (timeline());
              mouse.press (cards()[1].cardBounds.getCentre());
              mouse.release();
              playBlocks (4);
          },
          [&] { playBlocks (100); } },
        { "playback stopped by the host", [&] { processor.getPlayer().setPlaying (true); }, [&] { processor.getPlayer().setPlaying (false); } },
        { "a chord released from elsewhere", [&] { processor.getPlayer().noteOnChordSlot (2); playBlocks (2); },
          [&] { processor.getPlayer().noteOffChordSlot (false); playBlocks (2); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The picture is taken before the case starts, so everything the start changes has to
        // arrive through ticks.
        PaintedWindow window (*editor);
        c.start();
        int ticksThatPainted = 0;
        for (int tick = 0; tick < 6; ++tick)
        {
            ticksThatPainted += window.tick() ? 1 : 0;
            EXPECT_EQ (window.areaDifferingFromAFullRepaint(), juce::Rectangle<int>()) << "while it moves, tick " << tick;
            playBlocks (3);  // about a tick's worth of audio
        }
        // Lit notes change only where notes start and end; the playhead moves on every tick.
        EXPECT_GE (ticksThatPainted, 1) << "while it moves, the ticks draw it";

        c.stop();
        // A single tick after the stop has to remove everything that was lit.
        window.tick();
        EXPECT_EQ (window.areaDifferingFromAFullRepaint(), juce::Rectangle<int>()) << "the window never showed it at rest";
        // This tick may still paint something, but the one after it must ask for nothing.
        window.tick();
        EXPECT_FALSE (window.tick()) << "a still window draws nothing more";
    }
}

TEST_F (EditorFixture, PlaybackRepaintsAStripNotTheWindow)
{
    useOneSlotPerBar (16);
    // Four blocks of 400 samples at 48 kHz make 33.3 ms, so the loop below runs at 30 frames a
    // second.
    processor.prepareToPlay (48000.0, 400);
    juce::AudioBuffer<float> audio (2, 400);
    processor.getPlayer().setPlaying (true);
    // Starting playback causes a full repaint. This frame takes it, so the count read next covers
    // only the moving playhead.
    editor->refreshFrame();

    const auto fullRepaints = editor->getFullRepaintCount();
    // The window has 1140 x 660 = 752,400 pixels, so one tick must stay under 188,100.
    const auto window = (double) editor->getWidth() * editor->getHeight();
    for (int tick = 0; tick < 30; ++tick)
    {
        for (int block = 0; block < 4; ++block)
        {
            juce::MidiBuffer midi;
            processor.processBlock (audio, midi);
        }
        editor->refreshFrame();
        double area = 0.0;
        for (const auto& r : editor->getAreasRepaintedByLastTick())
            area += (double) r.getWidth() * r.getHeight();
        EXPECT_GT (area, 0.0) << "the playhead moved";
        EXPECT_LT (area, window * 0.25) << "tick " << tick;
    }
    EXPECT_EQ (editor->getFullRepaintCount(), fullRepaints);
}
} // namespace

namespace
{
/** What a host hears from one parameter: gestures and values, in order. */
struct HostLog : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { events.push_back ("value"); }
    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }
    std::vector<std::string> events;
};

// A pick in a menu and a knob's drag reach the host as one gesture each, so it
// records automation and its own undo step; host automation moves the controls.
TEST_F (EditorFixture, ControlsAreOneGestureForTheHostAndFollowItsAutomation)
{
    HostLog playStyleLog, motionLog;
    auto* playStyle = processor.getHostParameter (SettingId::playStyle);
    auto* motion = processor.getHostParameter (SettingId::motion);
    ASSERT_NE (playStyle, nullptr);
    ASSERT_NE (motion, nullptr);
    // The logs live on the stack while the parameters belong to the fixture's processor, so both
    // listeners are removed again at the end of the test.
    playStyle->addListener (&playStyleLog);
    motion->addListener (&motionLog);

    comboBox ("playStyleBox").setSelectedId ((int) PlayStyle::MorphingArp + 1, juce::sendNotificationSync);
    // A menu pick is one complete gesture with exactly one value inside it.
    EXPECT_EQ (playStyleLog.events, (std::vector<std::string> { "begin", "value", "end" }));
    EXPECT_EQ (processor.getDocument().settings().getPlayStyle(), PlayStyle::MorphingArp);

    auto& knob = slider ("motionKnob");
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    // The events go straight to the knob, with its centre as the place of the press throughout, so
    // each drag step is measured from there.
    knob.mouseDown (juce::MouseEvent (mouse, centre, {}, 1.0f, 0, 0, 0, 0, &knob, &knob, juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(), 1, false));
    for (int step = 1; step <= 3; ++step)
    {
        // y grows downwards, so the three steps move the mouse up by 20, 40 and 60 pixels, which
        // raises the value.
        const auto at = centre.translated (0.0f, -20.0f * (float) step);
        knob.mouseDrag (juce::MouseEvent (mouse, at, juce::ModifierKeys::leftButtonModifier, 1.0f, 0, 0, 0, 0, &knob, &knob,
                                          juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(), 1, false));
    }
    knob.mouseUp (juce::MouseEvent (mouse, centre.translated (0.0f, -60.0f), {}, 1.0f, 0, 0, 0, 0, &knob, &knob,
                                    juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(), 1, false));
    // The drag may send several values, so only a minimum is required: a begin, at least one value
    // and an end.
    ASSERT_GE (motionLog.events.size(), 3u);
    EXPECT_EQ (motionLog.events.front(), "begin");
    EXPECT_EQ (motionLog.events.back(), "end");
    EXPECT_EQ (std::count (motionLog.events.begin(), motionLog.events.end(), "begin"), 1) << "one drag, one gesture";
    EXPECT_GT (processor.getDocument().settings().getMotion(), 0.5f);

    // The host moves them back.
    playStyle->setValueNotifyingHost (playStyle->convertTo0to1 ((float) PlayStyle::Sustained));
    motion->setValueNotifyingHost (0.1f);
    // The controls follow the host's values when the next frame is refreshed.
    editor->refreshFrame();
    EXPECT_EQ (comboBox ("playStyleBox").getSelectedId(), (int) PlayStyle::Sustained + 1);
    EXPECT_NEAR (knob.getValue(), 0.1, 0.01);

    playStyle->removeListener (&playStyleLog);
    motion->removeListener (&motionLog);
}
} // namespace
