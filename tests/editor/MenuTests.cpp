/*
 * Builds the settings and chord menus as data and checks them without popping one up. Small
 * helpers flatten a menu into comparable entries or search it by id or name. Choosing an entry is
 * imitated by passing its id to handleSettingsResult or handleChordEditResult, after which the
 * document, the update service or a newly built menu is examined. Update tests first put JSON into
 * the state file and reload the service, since menu, card and gear dot all follow from what the
 * service knows. Chord tests change the document, then call refreshSnapshots before building a
 * menu.
 */
#include "EditorFixture.h"

namespace
{
using State = Korvu::KorvuUpdateOverlay::OverlayState;

/** One entry of a menu as the user sees it. */
struct Entry
{
    int id = 0;
    juce::String text;
    bool ticked = false;

    // EXPECT_EQ on vectors of entries needs this. The tick counts too, so a menu with the right
    // texts but a wrong tick fails.
    bool operator== (const Entry& other) const { return id == other.id && text == other.text && ticked == other.ticked; }
};

// GoogleTest finds this through the namespace of Entry and uses it in failure messages, for
// example {25, "Automatically Check for Updates", ticked}. Without it a mismatch would print as
// raw bytes.
std::ostream& operator<< (std::ostream& out, const Entry& e)
{
    return out << "{" << e.id << ", \"" << e.text << "\"" << (e.ticked ? ", ticked" : "") << "}";
}

/** Items and section headers (id 0); separators are left out. */
std::vector<Entry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<Entry> entries;
    // Without the recursive flag the iterator stays on the top level, so a submenu yields just its
    // own entry. To see inside one, pass the submenu itself.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // An id of 0 does not prove that an entry is a header: a submenu such as "MIDI Output
        // Channels" is expected with 0 as well.
        if (! item.isSeparator)
            entries.push_back ({ item.isSectionHeader ? 0 : item.itemID, item.text, item.isTicked });
    }
    return entries;
}

class SettingsMenuTest : public KorvuTest::EditorFixture
{
protected:
    /** What another instance (or an earlier session) left in the state file. */
    void rememberState (const juce::String& json)
    {
        // A failing ASSERT returns from this helper alone; the calling test carries on with
        // whatever state the service had.
        ASSERT_TRUE (updates.service().getUpdateStateFile().replaceWithText (json));
        // The service answers from memory, so writing the file changes nothing until it is read
        // again.
        updates.service().reloadFromDisk();
    }

    // Paints the editor with its children into an image of the same size, so a position in the
    // editor is also the pixel's position. Each call paints afresh and therefore shows the current
    // state.
    juce::Colour pixelOfEditorAt (juce::Point<int> position)
    {
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
        return image.getPixelAt (position.x, position.y);
    }

    juce::Point<int> gearDotCentre()
    {
        // The point lies 4.75 px in from the gear's right edge and 4.75 px below its top, then
        // loses its fraction. A gear with right edge 100 and top 10 gives (95, 14). It has to move
        // along if the dot is drawn elsewhere.
        const auto gear = button ("settingsButton").getBounds().toFloat();
        return juce::Point<float> (gear.getRight() - 7.5f + 2.75f, gear.getY() + 2.0f + 2.75f).toInt();
    }
};

// The separator is not ASCII, so it goes through fromUTF8; the plain char constructor of
// juce::String expects ASCII.
const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");

/** The menu's entries between an update's line at the top and its own update items. */
std::vector<Entry> withTheUsualEntries (std::vector<Entry> top, const std::vector<Entry>& updateItems)
{
    // The comparison is by position, so an entry added, moved or renamed in the menu must change
    // here at the same place. The version is read from the project, which keeps the last header
    // right after a version bump.
    const std::vector<Entry> usual {
        { 0, "Korvu" + dot + "by Oskel Audio" },
        { 3, "New Progression..." },
        { 0, "Window Size" },
        { 9, "Show Roman Numerals", false },
        { 0, "Progression" },
        { 4, "Import MIDI..." },
        { 5, "Take to Progression" },
        { 7, "Copy Progression Code" },
        { 8, "Paste Progression Code" },
        { 0, "MIDI" },
        { 2, "Export Full Performance MIDI..." },
        { 6, "All stems as separate tracks", false },
        { 0, "MIDI Output Channels" },
        { 0, "Play Slots from MIDI Notes" },
        { 0, "Updates" + dot + "Korvu " + KorvuTest::readProjectVersion().label() },
    };
    // top is a copy taken by value, so it can grow into the result without touching the caller's
    // list.
    top.insert (top.end(), usual.begin(), usual.end());
    top.insert (top.end(), updateItems.begin(), updateItems.end());
    return top;
}

TEST_F (SettingsMenuTest, WithoutAnUpdateTheMenuOffersACheckAndTheAutomaticCheckSetting)
{
    // The empty first list means no line above the product header. Nothing has been remembered
    // here, so this also pins the default of a ticked automatic check.
    const auto expected = withTheUsualEntries ({}, {
        { 24, "Check for Updates..." },
        { 25, "Automatically Check for Updates", true },
        { 26, "User Guide & Help..." },
    });
    EXPECT_EQ (entriesOf (editor->buildSettingsMenu()), expected);
}

TEST_F (SettingsMenuTest, AKnownUpdateIsOfferedAtTheTopAndInPlaceOfTheCheck)
{
    rememberState (R"({"auto_check_updates": false, "latest_version": "1.2.0", "latest_build": 40})");

    // Both update entries carry id 20, so choosing either has the same result, and the check with
    // id 24 is gone. The saved false shows up as a missing tick on 25.
    const auto expected = withTheUsualEntries ({ { 20, "Update Available: Korvu v1.2.0 (Build 40) - Install Update..." } }, {
        { 20, "Install Update (v1.2.0 (Build 40))..." },
        { 25, "Automatically Check for Updates", false },
        { 26, "User Guide & Help..." },
    });
    EXPECT_EQ (entriesOf (editor->buildSettingsMenu()), expected);
}

TEST_F (SettingsMenuTest, EveryWindowSharesOneUpdateCheckerThatOutlivesTheWindow)
{
    // Known to the checker only, not on disk: a window with a checker of its
    // own (or one made again after the last window closed) would not know it.
    rememberState (R"({"latest_version": "1.2.0", "latest_build": 40})");
    // With the file gone after the reload, the update survives in the service's memory alone.
    ASSERT_TRUE (updates.service().getUpdateStateFile().deleteFile());

    // From here on the fixture's helpers that go through editor, such as pixelOfEditorAt, cannot
    // be used in this test.
    editor = nullptr;
    pluginEditor.reset();

    Korvu::KorvuAudioProcessor otherInstance;
    for (auto* instance : { &processor, &otherInstance })
    {
        // Each window is destroyed at the end of its pass, so the second one opens with no other
        // window alive and belongs to a different processor.
        Korvu::KorvuAudioProcessorEditor window (*instance);
        const auto entries = entriesOf (window.getPanel().buildSettingsMenu());
        // Calling front() on an empty vector is undefined, so an empty menu has to stop the test
        // here.
        ASSERT_FALSE (entries.empty());
        // The extra parentheses keep the macro from taking the comma inside the braces as the
        // start of another argument.
        EXPECT_EQ (entries.front(), (Entry { 20, "Update Available: Korvu v1.2.0 (Build 40) - Install Update..." }));
    }
}

TEST_F (SettingsMenuTest, EachStemCanBeSentOnItsOwnChannel)
{
    // The pointer returned belongs to the menu that was searched, so that menu must stay alive
    // while the result is used. This is why callers hold the settings menu in a named variable.
    const auto findSubMenu = [] (const juce::PopupMenu& menu, const juce::String& prefix) -> const juce::PopupMenu*
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text.startsWith (prefix) && it.getItem().subMenu != nullptr)
                return it.getItem().subMenu.get();
        return nullptr;
    };
    const auto tickedChannelOf = [&] (const juce::String& stem)
    {
        // Built anew on each call, because a menu made earlier keeps the ticks it had then.
        const auto settings = editor->buildSettingsMenu();
        const auto* channels = findSubMenu (settings, "MIDI Output Channels");
        const auto* stemMenu = channels != nullptr ? findSubMenu (*channels, stem + " (") : nullptr;
        std::vector<int> ticked;
        // The channel is the number after the last space: "Channel 16" gives 16. A missing submenu
        // leaves the list empty and two ticks give two numbers, so both fail the comparison with a
        // single channel.
        if (stemMenu != nullptr)
            for (const auto& entry : entriesOf (*stemMenu))
                if (entry.ticked)
                    ticked.push_back (entry.text.fromLastOccurrenceOf (" ", false, false).getIntValue());
        return ticked;
    };

    for (const auto* stem : { "Chords", "Bass", "Topline" })
        EXPECT_EQ (tickedChannelOf (stem), std::vector<int> { 1 }) << stem;

    // Bass to channel 2, topline to channel 16: the ids of those entries.
    const auto settings = editor->buildSettingsMenu();
    const auto* channels = findSubMenu (settings, "MIDI Output Channels");
    ASSERT_NE (channels, nullptr);
    // Looks the id up by its text, so the test does not depend on how channel ids are numbered. An
    // unknown text gives 0.
    const auto idOf = [&] (const juce::String& stem, const juce::String& text)
    {
        for (const auto& entry : entriesOf (*findSubMenu (*channels, stem + " (")))
            if (entry.text == text)
                return entry.id;
        return 0;
    };
    editor->handleSettingsResult (idOf ("Bass", "Channel 2"));
    editor->handleSettingsResult (idOf ("Topline", "Channel 16"));

    // Chords was not touched and must still be on 1, which shows that a choice for one stem does
    // not spill over to another.
    EXPECT_EQ (processor.getDocument().settings().getStemChannel (Korvu::StemType::Chords), 1);
    EXPECT_EQ (processor.getDocument().settings().getStemChannel (Korvu::StemType::Bass), 2);
    EXPECT_EQ (processor.getDocument().settings().getStemChannel (Korvu::StemType::Topline), 16);
    EXPECT_EQ (tickedChannelOf ("Bass"), std::vector<int> { 2 });
    EXPECT_EQ (tickedChannelOf ("Topline"), std::vector<int> { 16 });
}

TEST_F (SettingsMenuTest, AutomaticCheckToggleIsSavedForTheNextSession)
{
    // Starting from off makes the first toggle switch the setting on and the second switch it off
    // again.
    rememberState (R"({"auto_check_updates": false})");

    editor->handleSettingsResult (25);
    EXPECT_TRUE (updates.service().getAutoCheckUpdates());
    // The fallback is the opposite of the expected value, here and after the second toggle, so a
    // property missing from the file fails instead of passing by default.
    EXPECT_TRUE ((bool) juce::JSON::parse (updates.service().getUpdateStateFile()).getProperty ("auto_check_updates", false));

    editor->handleSettingsResult (25);
    EXPECT_FALSE (updates.service().getAutoCheckUpdates());
    EXPECT_FALSE ((bool) juce::JSON::parse (updates.service().getUpdateStateFile()).getProperty ("auto_check_updates", true));

    // Lets a running background refresh finish, so none is still at work when the fixture is torn
    // down.
    ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return ! updates.service().isBackgroundRefreshRunning(); }));
}

TEST_F (SettingsMenuTest, InstallEntryOpensTheCardWhichTakesTheKeysFromTheEditor)
{
    rememberState (R"({"latest_version": "1.2.0", "latest_build": 40})");
    const auto& overlay = editor->getUpdateOverlay();
    EXPECT_FALSE (overlay.isVisible());
    // The card's component already spans the whole editor while hidden; opening it changes its
    // visibility and state.
    EXPECT_EQ (overlay.getBounds(), editor->getLocalBounds());

    editor->handleSettingsResult (20);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getState(), State::UpdateAvailable);

    // Space would start playback; with the card up the editor leaves it alone.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (processor.getPlayer().isPlaying());
}

TEST_F (SettingsMenuTest, GearCarriesADotOnlyWhileAnUpdateIsKnownAndTheCardIsHidden)
{
    const auto dotPosition = gearDotCentre();
    const auto accent = Korvu::theme::accentAmber;
    // Allows each channel to be off by 3, so a red of 200 would match 197 to 203, since painting
    // may round or blend the colour slightly.
    const auto isAccent = [&] (juce::Colour c)
    {
        return std::abs (c.getRed() - accent.getRed()) <= 3 && std::abs (c.getGreen() - accent.getGreen()) <= 3
               && std::abs (c.getBlue() - accent.getBlue()) <= 3;
    };

    // Read first without an update, to prove that the gear's own pixels do not already pass for
    // the accent.
    EXPECT_FALSE (isAccent (pixelOfEditorAt (dotPosition)));

    rememberState (R"({"latest_version": "1.2.0", "latest_build": 40})");
    EXPECT_TRUE (isAccent (pixelOfEditorAt (dotPosition)));

    editor->handleSettingsResult (20);
    EXPECT_FALSE (isAccent (pixelOfEditorAt (dotPosition)));
}
} // namespace

namespace
{
using ChordMenuTest = KorvuTest::EditorFixture;

// Searches submenus too and returns the first match, or null. The item is owned by the menu, so
// the menu must outlive the pointer.
const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, int id)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID == id)
            return &it.getItem();
    return nullptr;
}

const juce::PopupMenu& subMenuNamed (const juce::PopupMenu& menu, const juce::String& name)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == name && it.getItem().subMenu != nullptr)
            return *it.getItem().subMenu;
    ADD_FAILURE() << "no submenu " << name;
    // Static because a reference to it is returned. A missing submenu is recorded as a failure,
    // and the caller goes on with an empty menu rather than a dangling one.
    static const juce::PopupMenu none;
    return none;
}

// Walks the submenus as well and lists ids in menu order, so an expected list must be in that
// order too.
std::vector<int> tickedIds (const juce::PopupMenu& menu)
{
    std::vector<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().isTicked)
            ids.push_back (it.getItem().itemID);
    return ids;
}

TEST_F (ChordMenuTest, OffersEveryEditOfTheSlotAndTicksItsCurrentChord)
{
    useOneSlotPerBar (4);
    const auto suggestions = processor.getDocument().getSuggestedChordsForCurrentKey();
    ASSERT_GT (suggestions.size(), 8u);
    // Ids from 100 up stand for suggestions by index: 108 is the ninth one, applied to the second
    // slot.
    editor->handleChordEditResult (1, suggestions, 100 + 8);  // a borrowed chord
    editor->refreshSnapshots();

    const auto menu = editor->buildChordEditMenu (1, suggestions);
    const auto entries = entriesOf (menu);
    const bool flats = processor.getDocument().preferFlatsForCurrentKey();
    ASSERT_GE (entries.size(), 3u);
    // Slots are counted from 0 in code and from 1 on screen, so slot 1 is titled #2.
    EXPECT_EQ (entries[0].text, "Chord Slot #2" + juce::String::fromUTF8 ("  \xe2\x80\xa2  ") + suggestions[8].getDisplayName (flats));
    EXPECT_EQ (Korvu::theme::getSectionHeaderDisplayText (entries[0].text),
               "CHORD SLOT #2" + juce::String::fromUTF8 ("  \xe2\x80\xa2  ") + suggestions[8].getDisplayName (flats))
        << "the header is upper-cased, the chord symbol is not";
    EXPECT_EQ (entries[1], (Entry { 1, "Re-roll This Chord" }));
    EXPECT_EQ (entries[2], (Entry { 2, "Lock Chord Slot" }));

    // Seven scale degrees, then the borrowed chords under their own header.
    const auto suggested = entriesOf (subMenuNamed (menu, "Replace with Suggested Chord"));
    // Two headers are mixed in with the suggestions: row 0 is the first, rows 1 to 7 are the
    // degrees with ids 100 to 106, and row 8 is the second header. Row 9 is therefore suggestion
    // 7, id 107.
    ASSERT_EQ (suggested.size(), suggestions.size() + 2);
    EXPECT_EQ (suggested[0].text, "Scale Degrees (In Key)");
    EXPECT_EQ (suggested[8].text, "Borrowed / Modal Interchange");
    EXPECT_EQ (suggested[9].id, 107);

    const auto custom = subMenuNamed (menu, "Choose Custom Chord (Root / Type)");
    // Either name stands for root 3; the spelling follows the key's preference for flats or
    // sharps.
    EXPECT_EQ (entriesOf (subMenuNamed (custom, flats ? "Eb Chords" : "D# Chords")).size(), 20u);

    const auto& chord = suggestions[8];
    // A custom chord's id is 1000 plus 100 per root plus the quality, so root 3 with quality 17
    // gives 1317. The current chord is ticked in both submenus, and nothing else may be.
    const std::vector<int> ticked { 100 + 8, 1000 + 100 * chord.root + (int) chord.quality };
    EXPECT_EQ (tickedIds (menu), ticked);

    const auto* split = findItem (menu, 3);
    ASSERT_NE (split, nullptr);
    EXPECT_EQ (split->text, juce::String ("Split Chord in Half (2.0b + 2.0b)"));
    EXPECT_TRUE (split->isEnabled);
    ASSERT_NE (findItem (menu, 4), nullptr);
    EXPECT_TRUE (findItem (menu, 4)->isEnabled);
}

TEST_F (ChordMenuTest, LockShortAndLastChordsChangeWhatCanBeDone)
{
    useOneSlotPerBar (1);
    processor.getDocument().toggleSlotLock (0);
    editor->refreshSnapshots();
    const auto suggestions = processor.getDocument().getSuggestedChordsForCurrentKey();

    auto menu = editor->buildChordEditMenu (0, suggestions);
    EXPECT_EQ (findItem (menu, 2)->text, juce::String ("Unlock Chord Slot"));
    EXPECT_FALSE (findItem (menu, 4)->isEnabled) << "the only chord cannot be deleted";

    // Halve until the chord is shorter than a beat: it can no longer be split.
    processor.getDocument().toggleSlotLock (0);
    // Splitting slot 0 each time halves the first piece again: 4 beats become 2, then 1, then 0.5.
    for (int i = 0; i < 3; ++i)
        processor.getDocument().splitChordSlot (0);
    editor->refreshSnapshots();
    menu = editor->buildChordEditMenu (0, suggestions);
    // Half of 0.5 is 0.25, which the label shows with one decimal as 0.2.
    EXPECT_EQ (findItem (menu, 3)->text, juce::String ("Split Chord in Half (0.2b + 0.2b)"));  // a half-beat chord
    EXPECT_FALSE (findItem (menu, 3)->isEnabled);
}
} // namespace
