// The editor in real windows on an X display (see on_virtual_display.sh):
// what keyboard focus, dialogs, menus and the pointer do can only be seen there.

#include "EditorFixture.h"

#include <functional>
#include <memory>

using namespace Korvu;
using KorvuTest::drainMessages;
using KorvuTest::pumpMessagesUntil;

namespace
{
// The condition is always false, so this spends the whole time given delivering messages. It is
// for waits where there is no state to poll.
void pumpFor (int milliseconds)
{
    pumpMessagesUntil ([] { return false; }, milliseconds);
}

// Searches depth first and returns the first match, or null. The root itself is not tested, and a
// child is tried before its own children, so an outer match wins over one nested inside it.
template <typename Wanted>
Wanted* findDescendant (juce::Component& root, const std::function<bool (Wanted&)>& matches = {})
{
    for (auto* child : root.getChildren())
    {
        // An empty std::function compares equal to nullptr and would throw if called, so without a
        // filter the type alone decides.
        if (auto* wanted = dynamic_cast<Wanted*> (child); wanted != nullptr && (matches == nullptr || matches (*wanted)))
            return wanted;
        if (auto* found = findDescendant<Wanted> (*child, matches))
            return found;
    }
    return nullptr;
}

/** The modal window of the given type on top, waiting up to the time given for it. */
template <typename Wanted>
Wanted* waitForModal (int timeoutMs = 5000)
{
    // Stays null if the time runs out or if the modal component on top is of another type, so
    // callers test the result before using it. The dialog remains owned by whoever opened it.
    Wanted* found = nullptr;
    pumpMessagesUntil ([&]
    {
        // The cast of a null pointer gives null, so having no modal window yet and having the
        // wrong one both mean another round of waiting.
        found = dynamic_cast<Wanted*> (juce::Component::getCurrentlyModalComponent());
        return found != nullptr;
    }, timeoutMs);
    return found;
}

bool waitUntilNoModalWindow()
{
    // The result is kept before the extra pumping below, so it tells whether the windows went
    // within the five seconds.
    const bool gone = pumpMessagesUntil ([] { return juce::Component::getNumCurrentlyModalComponents() == 0; }, 5000);
    pumpFor (100);  // the modal callbacks are delivered after the window goes
    return gone;
}

/** Clicks a button of a dialog by its text, the way a click arrives: as a message. */
bool clickButton (juce::Component& dialog, const juce::String& text)
{
    // The text must match exactly, so renaming a button in the application makes this return
    // false.
    auto* button = findDescendant<juce::Button> (dialog, [&] (juce::Button& b) { return b.getButtonText() == text; });
    if (button == nullptr)
        return false;
    // triggerClick only posts the click, so nothing happens until the messages are pumped. The
    // click may close and delete the dialog, so callers must not use their reference to it
    // afterwards.
    button->triggerClick();
    pumpFor (100);
    // True means that the button was found, not that the click had the wanted effect. The tests
    // check that separately.
    return true;
}

// Adds up the note-ons of all tracks. A file that is absent or cannot be parsed gives -1, which
// can't be mistaken for a valid file without notes.
int countNoteOnsIn (const juce::File& file)
{
    juce::FileInputStream input (file);
    juce::MidiFile midi;
    if (! input.openedOk() || ! midi.readFrom (input))
        return -1;
    int notes = 0;
    // isNoteOn() without an argument leaves out note-ons of velocity 0, which MIDI uses as
    // note-offs, so each note counts once.
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const auto* event : *midi.getTrack (t))
            notes += event->message.isNoteOn() ? 1 : 0;
    return notes;
}

// Used in failure messages, so it accepts null. typeid on the dereferenced pointer gives the
// actual class rather than juce::Component; how readable that name is depends on the compiler.
juce::String describe (const juce::Component* component)
{
    if (component == nullptr)
        return "nothing";
    return juce::String (typeid (*component).name()) + " \"" + component->getName() + "\"";
}

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    // Different sizes count as different images. The check also keeps the loops below within both
    // images.
    if (a.getBounds() != b.getBounds())
        return false;
    // The comparison is exact, with no tolerance: one pixel that differs in one colour channel is
    // enough.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// A test first calls makeProcessor, then one of the two open functions, which build the editor and
// show it. The helpers for keys, pointer and controls need that window, because they go through
// its peer or the panel.
class EditorOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The real pointer stays off the windows: only the events a test sends move the mouse.
        juce::Desktop::setMousePosition ({ 2, 2 });
    }

    void TearDown() override
    {
        // The editor refers to the processor, so it has to go first. Messages still queued are
        // then delivered while JUCE is running, since gui is destroyed after TearDown.
        closeWindow();
        processor.reset();
        drainMessages();
    }

    // The wrapper type is read by the AudioProcessor constructor, so it must be set before the
    // processor is made.
    void makeProcessor (bool standalone)
    {
        if (standalone)
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<KorvuAudioProcessor>();
        // Puts the setting back, so that a processor made later, such as the fresh one in the last
        // test, does not become standalone too.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    }

    /** Like the standalone app's window: a document window that wants the keyboard focus itself. */
    void openStandaloneWindow()
    {
        makeEditor();
        auto documentWindow = std::make_unique<juce::DocumentWindow> ("Korvu", juce::Colours::black, juce::DocumentWindow::allButtons);
        documentWindow->setUsingNativeTitleBar (true);
        // As the app does: the window takes the size the editor asks for.
        const auto size = pluginEditor->getBounds();
        // Non-owned: pluginEditor keeps the ownership, and the window must not delete the editor.
        // The true makes the window follow the editor when it changes its size.
        documentWindow->setContentNonOwned (pluginEditor.get(), true);
        documentWindow->setContentComponentSize (size.getWidth(), size.getHeight());
        documentWindow->centreWithSize (documentWindow->getWidth(), documentWindow->getHeight());
        // The member holds a plain Component, which has no setContentComponentSize, so this
        // reference keeps the full type for the correction after the window is shown.
        auto& shown = *documentWindow;
        window = std::move (documentWindow);
        showWindow();

        // As the app does once the window is up: a busy window manager may have
        // squeezed the window to its smallest while framing it.
        if (pluginEditor->getBounds().getWidth() != size.getWidth())
        {
            shown.setContentComponentSize (size.getWidth(), size.getHeight());
            pumpMessagesUntil ([&] { return pluginEditor->getWidth() == size.getWidth(); }, 3000);
        }
    }

    /** Like a plug-in's window in a host: a plain component around the editor, wanting no focus of its own. */
    void openPluginWindow()
    {
        // The editor comes first because the window is made to its size.
        makeEditor();
        window = std::make_unique<juce::Component> ("host window");
        window->setBounds (200, 150, pluginEditor->getWidth(), pluginEditor->getHeight());
        window->addAndMakeVisible (*pluginEditor);
        // A plain component has no native window until this call. It creates the peer that waiting
        // for the focus, key presses and pointer events depend on.
        window->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        showWindow();
    }

    void makeEditor()
    {
        // The processor must exist by now. The panel pointer is borrowed through pluginEditor and
        // is of no use once that is reset.
        pluginEditor = std::make_unique<KorvuAudioProcessorEditor> (*processor);
        editor = &pluginEditor->getPanel();
    }

    void showWindow()
    {
        // The order matters: a window has to be visible before the window manager can focus it,
        // and the window needs the focus before a component inside it can have it.
        window->setVisible (true);
        window->toFront (true);
        EXPECT_TRUE (waitForWindowFocus (*window)) << "the window manager never focused the window";
        // JUCE hands the focus to a component asynchronously; a busy machine may take a while.
        pumpMessagesUntil ([] { return juce::Component::getCurrentlyFocusedComponent() != nullptr; }, 5000);
        // Lets what follows from the focus change settle before a test starts sending keys or
        // taking pictures.
        pumpFor (100);
    }

    // This is the focus of the native window, which is separate from the component that JUCE gives
    // the keyboard to. The peer is fetched anew on each round because it may be missing at first.
    static bool waitForWindowFocus (juce::Component& topLevel)
    {
        return pumpMessagesUntil ([&topLevel]
        {
            auto* peer = topLevel.getPeer();
            return peer != nullptr && peer->isFocused();
        }, 5000);
    }

    void closeWindow()
    {
        // The borrowed pointer is cleared before what it points into goes. The editor takes itself
        // out of its parent when destroyed, so it can go before the window. Calling this twice
        // does no harm, as when a test closes the window and TearDown does so again.
        editor = nullptr;
        pluginEditor.reset();
        window.reset();
        drainMessages();
    }

    bool pressKey (const juce::KeyPress& key)
    {
        // Enters where the window system would deliver the key, so JUCE picks the receiver: the
        // focused component first, then its parents. A wrong focus therefore shows up as a key
        // without effect. No key release is sent.
        return window->getPeer()->handleKeyPress (key);
    }

    /** The pointer moves to a point of the panel. The window manager may have
        sized the window so that the panel is scaled, so the point goes through
        the editor's transform as the window system's would. */
    void movePointerToPanelPoint (juce::Point<float> positionInPanel)
    {
        movePointerTo (window->getLocalPoint (editor, positionInPanel));
    }

    /** The pointer moves to a point of the window, as the window system reports it. */
    void movePointerTo (juce::Point<float> positionInWindow)
    {
        // The empty modifiers mean that no mouse button is down, so this is a plain move. The
        // position is relative to the window, and a point outside it makes the pointer leave.
        window->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, positionInWindow, {},
                                             juce::MouseInputSource::defaultPressure,
                                             juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    // Returns the plain Component, so callers cast it to the type they need. The cast to a
    // reference throws if the control is of another type.
    juce::Component& control (const char* name)
    {
        auto* component = editor->findControl (name);
        EXPECT_NE (component, nullptr) << name;
        return *component;
    }

    // Holds the first chord for 200 blocks of 512 samples, 102400 samples or about 2.1 seconds at
    // 48000 Hz. Recording is toggled, so it must be off when this is called.
    void recordATake()
    {
        processor->prepareToPlay (48000.0, 512);
        processor->getPlayer().toggleRecording();
        juce::AudioBuffer<float> audio (2, 512);
        juce::MidiBuffer midi;
        processor->getPlayer().noteOnChordSlot (0);
        for (int block = 0; block < 200; ++block)
        {
            // The same buffer is passed to every block, so it is emptied first; otherwise events
            // left from one block would go into the next as input.
            midi.clear();
            processor->processBlock (audio, midi);
        }
        processor->getPlayer().noteOffChordSlot (false);
        // One more block, so that the release is processed while recording is still on.
        processor->processBlock (audio, midi);
        processor->getPlayer().toggleRecording();
        // An ASSERT leaves this helper but not the test that called it, so a caller that depends
        // on the take has to check for it as well.
        ASSERT_TRUE (processor->getPlayer().getRecorder().hasTake());
    }

    /** In the open export dialog: goes to the folder, types the name and presses Save. */
    void saveInExportDialog (const juce::File& folder, const juce::String& typedName)
    {
        // Works on the dialog already opened by the caller. A question about replacing a file, if
        // there is one, comes up after this and is left to the caller.
        auto* dialog = waitForModal<juce::FileChooserDialogBox>();
        ASSERT_NE (dialog, nullptr) << "the export dialog did not open";
        auto* browser = findDescendant<juce::FileBrowserComponent> (*dialog);
        ASSERT_NE (browser, nullptr);
        browser->setRoot (folder);
        browser->setFileName (typedName);
        ASSERT_TRUE (clickButton (*dialog, "Save"));
    }

    // Members are destroyed in reverse order. Declared first, this outlives the others, which need
    // JUCE to be running.
    juce::ScopedJuceInitialiser_GUI gui;
    KorvuTest::IsolatedSharedUpdates updates;
    KorvuTest::ScopedTempFolder exportFolder;
    std::unique_ptr<KorvuAudioProcessor> processor;
    std::unique_ptr<KorvuAudioProcessorEditor> pluginEditor;
    // Not owned: set by makeEditor, null while no window is open.
    KorvuPanel* editor = nullptr;
    std::unique_ptr<juce::Component> window;
};

//==============================================================================
TEST_F (EditorOnScreen, KeysPlayFromTheMomentTheWindowIsShownAndAfterItIsReopened)
{
    struct Case
    {
        const char* name;
        bool standalone;
    };

    for (const auto& c : { Case { "standalone window", true }, Case { "plug-in window in a host", false } })
    {
        SCOPED_TRACE (c.name);
        makeProcessor (c.standalone);

        // The processor stays the same for both openings, so the second shows what a new editor
        // does with a processor that has already had one.
        for (const auto* opening : { "first opening", "reopened" })
        {
            SCOPED_TRACE (opening);
            c.standalone ? openStandaloneWindow() : openPluginWindow();

            // False means that the panel itself must have the focus; a child of it having the
            // focus would not do.
            EXPECT_TRUE (editor->hasKeyboardFocus (false))
                << "the keyboard focus is on " << describe (juce::Component::getCurrentlyFocusedComponent());

            pressKey (juce::KeyPress (juce::KeyPress::spaceKey));
            EXPECT_TRUE (processor->getPlayer().isPlaying()) << "Space did not start playback";
            pressKey (juce::KeyPress (juce::KeyPress::spaceKey));
            EXPECT_FALSE (processor->getPlayer().isPlaying()) << "Space did not stop playback";

            pressKey (juce::KeyPress ('s', {}, 's'));
            // Slots count from 0, so the second chord is slot 1.
            EXPECT_EQ (processor->getPlayer().getHeldSlot(), 1) << "the S key did not play the second chord";
            // pressKey sends no release, so the chord is let go by hand before the next check.
            processor->getPlayer().noteOffChordSlot (false);

            // When a dialog closes, the window system may hand the focus back
            // to the window itself just as a key arrives.
            window->grabKeyboardFocus();
            // From the focused component a key goes up to its parents, not down to its children.
            // With the focus on the window itself, the panel does not get the key by that route
            // alone.
            pressKey (juce::KeyPress (juce::KeyPress::spaceKey));
            EXPECT_TRUE (processor->getPlayer().isPlaying()) << "Space, with the focus on the window itself, did not start playback";
            // Space toggles playback, so it has to be stopped here for the first Space of the next
            // opening to start it.
            processor->getPlayer().setPlaying (false);

            closeWindow();
        }
        processor.reset();
    }
}

//==============================================================================
TEST_F (EditorOnScreen, WhatADialogAMenuOrAnotherWindowCoveredIsRepaintedWhenItGoes)
{
    makeProcessor (true);
    openStandaloneWindow();
    std::unique_ptr<juce::DocumentWindow> otherWindow;

    // The menus are looked for among the panel's descendants, by the name JUCE gives its menu
    // windows. A menu opened as a desktop window of its own would not be found.
    const auto menuIsOpen = [this] { return findDescendant<juce::Component> (*editor, [] (juce::Component& c) { return c.getName() == "menu"; }) != nullptr; };
    const auto closeMenus = [&]
    {
        // Being dismissed and being gone are two moments, so this waits until the menu has left
        // the panel before the repaint is judged.
        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return ! menuIsOpen(); }, 3000));
    };

    struct Case
    {
        const char* name;
        std::function<void()> cover, uncover;
    };
    // The cases run in turn on one window, so each uncover has to remove all that its cover put
    // up, or the next case starts covered.
    const Case cases[] {
        { "the export dialog",
          [&] { editor->exportMidiWithDialog(); ASSERT_NE (waitForModal<juce::FileChooserDialogBox>(), nullptr); },
          [&]
          {
              ASSERT_TRUE (clickButton (*waitForModal<juce::FileChooserDialogBox>(), "Cancel"));
              EXPECT_TRUE (waitUntilNoModalWindow());
          } },
        { "the settings menu",
          [&] { editor->showSettingsMenu(); EXPECT_TRUE (pumpMessagesUntil (menuIsOpen, 3000)); },
          closeMenus },
        { "a chord menu",
          [&]
          {
              auto& timeline = editor->getTimeline();
              KorvuTest::Pointer mouse (timeline);
              // The card's bounds are relative to the timeline, and so is this pointer, so no
              // conversion is needed.
              mouse.press (timeline.getCardLayouts()[0].cardBounds.getCentre(), true);
              mouse.release();
              EXPECT_TRUE (pumpMessagesUntil (menuIsOpen, 3000));
          },
          closeMenus },
        { "a list of a box",
          [&]
          {
              dynamic_cast<juce::ComboBox&> (control ("moodBox")).showPopup();
              EXPECT_TRUE (pumpMessagesUntil (menuIsOpen, 3000));
          },
          closeMenus },
        { "the update card",
          [&] { editor->getUpdateOverlay().openAndCheck(); },
          [&] { editor->getUpdateOverlay().hide(); } },
        { "another application's window",
          [&]
          {
              otherWindow = std::make_unique<juce::DocumentWindow> ("Other", juce::Colours::red, juce::DocumentWindow::allButtons);
              otherWindow->setUsingNativeTitleBar (true);
              otherWindow->centreWithSize (500, 300);
              otherWindow->setVisible (true);
              otherWindow->toFront (true);
              EXPECT_TRUE (waitForWindowFocus (*otherWindow));
              // On a busy machine JUCE can miss that the window system moved the
              // focus; another application would have it all the same.
              otherWindow->grabKeyboardFocus();
              // True includes the panel's children: the focus has to have left the whole editor,
              // or its return would be no change.
              EXPECT_TRUE (pumpMessagesUntil ([this] { return ! editor->hasKeyboardFocus (true); }, 5000));
          },
          [&]
          {
              // With the other window gone, the window manager is expected to hand the focus back
              // without the test asking for it.
              otherWindow.reset();
              EXPECT_TRUE (waitForWindowFocus (*window));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.cover();
        // Painting set off by the covering itself is let through here and in the three frames
        // below, so that it is not counted as the repaint after uncovering.
        pumpFor (200);
        for (int tick = 0; tick < 3; ++tick)
            editor->refreshFrame();
        // Read before uncovering, because uncovering pumps messages too and the repaint may
        // already happen there.
        const auto before = editor->getFullRepaintCount();

        c.uncover();
        const bool repainted = pumpMessagesUntil ([&]
        {
            // The frame is refreshed by hand on each round, so the result does not hang on a
            // timer. One full repaint more than before is enough.
            editor->refreshFrame();
            return editor->getFullRepaintCount() > before;
        }, 3000);
        EXPECT_TRUE (repainted) << "nothing asked to repaint what was uncovered";
    }
}

//==============================================================================
TEST_F (EditorOnScreen, ACardsHoverEndsWhenThePointerLeavesItForAControlOrLeavesTheWindow)
{
    makeProcessor (true);
    openStandaloneWindow();
    auto& timeline = editor->getTimeline();
    // Card bounds are relative to the timeline; adding its position turns them into panel
    // coordinates, which the snapshot and the pointer helper use.
    const auto card = timeline.getCardLayouts()[1].cardBounds + timeline.getPosition().toFloat();
    const auto cardImage = [&] { return editor->createComponentSnapshot (card.toNearestInt(), false); };
    // Taken before any pointer event is sent, as the picture of a card without hover.
    const auto untouched = cardImage();

    struct Case
    {
        const char* name;
        juce::Point<float> to;
    };
    // Both targets are in window coordinates, so the control's centre is converted from the panel.
    // An x of -4 lies just left of the window's edge.
    const Case cases[] {
        { "onto a control", window->getLocalPoint (editor, control ("playStyleBox").getBounds().getCentre().toFloat()) },
        { "out of the window", { -4.0f, 300.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        movePointerToPanelPoint (card.getCentre());
        // Without this the check after leaving would also pass for a card that never lights up. No
        // messages are pumped in between, so the card must change as the event is handled.
        ASSERT_FALSE (sameImages (cardImage(), untouched)) << "the pointer over the card lights it";

        movePointerTo (c.to);
        EXPECT_TRUE (sameImages (cardImage(), untouched)) << "the card still shows the hover";
    }
}

//==============================================================================
TEST_F (EditorOnScreen, ExportAsksBeforeReplacingTheFileItWillActuallyWrite)
{
    makeProcessor (true);
    openStandaloneWindow();
    const auto existing = exportFolder.get().getChildFile ("song.mid");
    ASSERT_TRUE (existing.replaceWithText ("keep me"));

    // "song" is typed; "song.mid" is what would be written.
    editor->exportMidiWithDialog();
    // Read before saving, so a repaint between the dialog closing and the question appearing is
    // counted.
    const auto repaintsWithTheDialogOpen = editor->getFullRepaintCount();
    saveInExportDialog (exportFolder.get(), "song");
    auto* prompt = waitForModal<juce::AlertWindow> (2000);
    ASSERT_NE (prompt, nullptr) << "no question was asked; song.mid now holds " << existing.getSize() << " bytes"
                                << (existing.loadFileAsString() == "keep me" ? " (unchanged)" : " (overwritten)");
    // The question has to name the file with its extension, which shows that the check was made on
    // the final name and not on the typed one.
    EXPECT_TRUE (prompt->getName().contains ("song.mid")) << prompt->getName();
    EXPECT_GT (editor->getFullRepaintCount(), repaintsWithTheDialogOpen)
        << "what the save dialog covered is not drawn again while the question is up";

    ASSERT_TRUE (clickButton (*prompt, "Cancel"));
    EXPECT_TRUE (waitUntilNoModalWindow());
    EXPECT_EQ (existing.loadFileAsString(), "keep me");

    // The same export again, now answered with Replace. The text from the start is still in the
    // file, so the question must come up a second time.
    editor->exportMidiWithDialog();
    saveInExportDialog (exportFolder.get(), "song");
    prompt = waitForModal<juce::AlertWindow> (2000);
    ASSERT_NE (prompt, nullptr);
    ASSERT_TRUE (clickButton (*prompt, "Replace"));
    EXPECT_TRUE (waitUntilNoModalWindow());
    // No take was recorded in this test, so the notes expected are those the document performs. If
    // the old text were still there, the count would be -1.
    EXPECT_EQ (countNoteOnsIn (existing), (int) processor->getDocument().getPerformedNotesSnapshot().size());
    // Nothing may be written under the bare name as typed.
    EXPECT_FALSE (exportFolder.get().getChildFile ("song").exists());
}

TEST_F (EditorOnScreen, ExportWritesWhatThereIsWhenTheDialogCloses)
{
    makeProcessor (true);
    openStandaloneWindow();

    struct Case
    {
        const char* name;
        bool takeWhenOpened;
        std::function<void()> whileOpen;
        bool takeExpected;
    };
    const Case cases[] {
        { "take cleared while the dialog is open", true,
          [&] { control ("clearTakeButton").setVisible (true); dynamic_cast<juce::Button&> (control ("clearTakeButton")).onClick(); },
          false },
        { "take recorded while the dialog is open", false, [&] { recordATake(); }, true },
    };

    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The processor is shared by the cases, so a take left by the one before is removed first.
        processor->getPlayer().getRecorder().clear();
        if (c.takeWhenOpened)
            recordATake();

        editor->exportMidiWithDialog();
        ASSERT_NE (waitForModal<juce::FileChooserDialogBox>(), nullptr);
        c.whileOpen();
        // Makes sure that the change really happened while the dialog was open; otherwise the
        // export would prove nothing about when the notes are read.
        ASSERT_EQ (processor->getPlayer().getRecorder().hasTake(), c.takeExpected);
        // Each case gets a name of its own, export1 and export2, so no question about replacing a
        // file interrupts the second.
        const auto name = "export" + juce::String (++index);
        saveInExportDialog (exportFolder.get(), name);
        EXPECT_TRUE (waitUntilNoModalWindow());

        const auto expectedNotes = c.takeExpected ? processor->getPlayer().getRecorder().getTakeNotesSnapshot().size()
                                                  : processor->getDocument().getPerformedNotesSnapshot().size();
        // Rules out a comparison of nothing with nothing: an empty export would match an expected
        // count of 0.
        ASSERT_GT (expectedNotes, 0u);
        EXPECT_EQ (countNoteOnsIn (exportFolder.get().getChildFile (name + ".mid")), (int) expectedNotes);
    }
}

TEST_F (EditorOnScreen, NewProgressionAsksFirstThenStartsOverInTheWindowToo)
{
    makeProcessor (false);
    openPluginWindow();
    // Key, phrase, lock and channel are all moved away from a new processor's state, so that
    // starting over has something to undo. The bass channel is the one that is to survive.
    processor->getDocument().setSetting (SettingId::key, KeyRoot::A);
    processor->getDocument().generateNewPhrase (31u);
    processor->getDocument().toggleSlotLock (0);
    processor->getDocument().setStemChannel (StemType::Bass, 5);
    juce::MemoryBlock edited;
    processor->getStateInformation (edited);

    // The saved state serves as the measure: comparing all its bytes covers every setting stored
    // there, not just those changed above.
    const auto stateNow = [this]
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        return state;
    };

    // Passes the result of the menu straight to its handler, so no menu has to be opened.
    editor->handleSettingsResult (3);  // "New Progression..."
    auto* question = waitForModal<juce::AlertWindow> (2000);
    ASSERT_NE (question, nullptr) << "it started over without asking";
    ASSERT_TRUE (clickButton (*question, "Cancel"));
    EXPECT_TRUE (waitUntilNoModalWindow());
    EXPECT_EQ (stateNow(), edited) << "Cancel changed the progression";

    editor->handleSettingsResult (3);
    question = waitForModal<juce::AlertWindow> (2000);
    ASSERT_NE (question, nullptr);
    ASSERT_TRUE (clickButton (*question, "New Progression"));
    EXPECT_TRUE (waitUntilNoModalWindow());

    KorvuAudioProcessor fresh;
    // Starting over keeps the stem channels, so the processor to compare with gets the same bass
    // channel. Everything else in the state must equal that of a new processor.
    fresh.getDocument().setStemChannel (StemType::Bass, 5);
    juce::MemoryBlock expected;
    fresh.getStateInformation (expected);
    EXPECT_EQ (stateNow(), expected);
    // The key was set to A above, so index 0 shows that the control followed the document and not
    // just that the document was reset.
    EXPECT_EQ (dynamic_cast<juce::ComboBox&> (control ("keyBox")).getSelectedItemIndex(), 0) << "the key box shows C again";
    // One entry is left in the history, so the earlier phrases are no longer in it.
    EXPECT_EQ (processor->getDocument().getHistoryPosition().count, 1);
}
} // namespace
