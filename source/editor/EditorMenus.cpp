/*
 * Builds the settings menu and the chord menu, and turns the item picked into a document change,
 * an import, an export or an update action. Items are known only by number: the build methods hand
 * the numbers out and the handle methods take them apart, so both sides must keep to the same
 * arithmetic. Menus, alerts and file choosers answer later, so their callbacks hold a SafePointer
 * to the panel and test it before using it. Once the progression has changed, refreshSnapshots
 * brings the window up to date, after showSettingsFromProcessor where the settings may have
 * changed as well. handBackKeys then returns the computer keys to chord playing.
 */
#include "editor/KorvuPanel.h"
#include "analysis/ProgressionAnalyzer.h"

#include "app/WindowStyle.h"
#include "editor/WindowScale.h"
#include "playback/ExportContent.h"
#include "export/MidiExportFlow.h"
#include "export/MidiExporter.h"
#include "harmony/RomanNumeral.h"

namespace Korvu
{
namespace
{
    const juce::String kUserGuideUrl ("https://oskel.audio/korvu/guide");

    // Numbers start at 1 because JUCE reports 0 for a menu closed without a choice. The entries
    // named first... open a range, and the ranges must stay apart: the window sizes have to end
    // before 300, and the stem channels fill 300 to 347 (3 stems x 16 channels), which leaves 400
    // and up for the slot triggers.
    enum SettingsItem
    {
        audioMidiSettings = 1,
        exportPerformance = 2,
        newProgression = 3,
        importMidi = 4,
        takeToProgression = 5,
        stemTracks = 6,
        copyCode = 7,
        pasteCode = 8,
        romanNumerals = 9,
        installUpdate = 20,
        checkForUpdates = 24,
        autoCheckUpdates = 25,
        userGuide = 26,
        firstWindowSize = 40,  // + index into WindowScale::kChoices
        firstStemChannel = 300,  // + 16 x stem (chords, bass, topline) + channel - 1
        firstSlotTrigger = 400   // + the slot-trigger setting's item
    };

    // A stem's place in this array is part of its menu number, both in buildStemChannelMenu and in
    // handleSettingsResult. The count below must match the array, since it bounds the loop there
    // and the accepted range here.
    constexpr StemType kChannelStems[] { StemType::Chords, StemType::Bass, StemType::Topline };
    constexpr int kNumChannelStems = 3;

    // Suggestions count up from 100 and must stay below 1000. A custom chord is 1000 + 100 x root
    // + quality, so root 7 with quality 3 is 1703. The factor 100 leaves two digits for the
    // quality, which lets handleChordEditResult split the number again.
    enum ChordEditItem
    {
        rerollChord = 1,
        toggleLock = 2,
        splitChord = 3,
        deleteChord = 4,
        firstSuggestion = 100,
        firstCustomChord = 1000
    };

    // fromUTF8 is needed because a juce::String built straight from a char pointer expects plain
    // ASCII, and these bytes are not.
    const juce::String middleDot = juce::String::fromUTF8 (" \xc2\xb7 ");
    const juce::String emDash = juce::String::fromUTF8 ("   \xe2\x80\x94   ");

    // The root indexes the tables directly, so it must be 0 (C) to 11 (B). Root 1 gives "Db" with
    // flats and "C#" without.
    const char* rootName (int root, bool flats)
    {
        static const char* const sharps[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
        static const char* const flatNames[] { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
        return flats ? flatNames[root] : sharps[root];
    }
} // namespace

//==============================================================================
juce::PopupMenu KorvuPanel::buildSettingsMenu()
{
    // The menu is built afresh for each opening, so ticks, enabled states and the download
    // percentage are those of that moment and do not move while it is open.
    auto& updates = updateService;

    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);

    // A running download is tested first, so its progress takes the place of the offer to install.
    // Both entries carry the same number, and so does the one in the Updates section below: each
    // of them leads to the update card's install prompt.
    if (updates.isDownloadInProgress())
    {
        menu.addItem (installUpdate, "Downloading Update (" + juce::String (KorvuUpdateOverlay::getDownloadPercent (updates.getDownloadProgress()))
                                         + "%) - Show Progress...");
        menu.addSeparator();
    }
    else if (updates.isUpdateAvailable())
    {
        menu.addItem (installUpdate, "Update Available: Korvu " + updates.getLatestVersionDisplayLabel() + " - Install Update...");
        menu.addSeparator();
    }

    menu.addSectionHeader ("Korvu" + middleDot + "by Oskel Audio");
    menu.addItem (newProgression, "New Progression...");
    const bool standalone = processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    // The entry needs the standalone wrapper and at least one of the two routes that
    // openAudioSettings can take; without a route, choosing it would do nothing.
    if (standalone && (gOpenStandaloneAudioSettings != nullptr || optionsButtonRef != nullptr))
        menu.addItem (audioMidiSettings, "Audio / MIDI Settings...");
    // Sizes are offered only when someone has registered to carry out the resize, as the panel
    // only passes the chosen scale on.
    if (onWindowScaleChosen != nullptr)
        menu.addSubMenu ("Window Size", buildWindowSizeMenu());
    menu.addItem (romanNumerals, "Show Roman Numerals", true, processor.getDocument().settings().get (SettingId::romanNumerals) != 0.0);
    menu.addSeparator();

    menu.addSectionHeader ("Progression");
    menu.addItem (importMidi, "Import MIDI...");
    menu.addItem (takeToProgression, "Take to Progression", processor.getPlayer().getRecorder().hasTake());
    menu.addItem (copyCode, "Copy Progression Code");
    menu.addItem (pasteCode, "Paste Progression Code");
    menu.addSeparator();

    menu.addSectionHeader ("MIDI");
    menu.addItem (exportPerformance, "Export Full Performance MIDI...");
    menu.addItem (stemTracks, MidiExportFlow::kSeparateStemTracksLabel, true, processor.getDocument().settings().get (SettingId::stemTracks) != 0.0);
    menu.addSubMenu ("MIDI Output Channels", buildStemChannelMenu());
    menu.addSubMenu ("Play Slots from MIDI Notes", buildSlotTriggerMenu());
    menu.addSeparator();

    // With an update known, this section offers to install it instead of checking again, so
    // installUpdate can appear twice in one menu.
    menu.addSectionHeader ("Updates" + middleDot + "Korvu " + oskel::UpdateService::getInstalledVersionLabel());
    if (updates.isUpdateAvailable())
        menu.addItem (installUpdate, "Install Update (" + updates.getLatestVersionDisplayLabel() + ")...");
    else
        menu.addItem (checkForUpdates, "Check for Updates...");
    menu.addItem (autoCheckUpdates, "Automatically Check for Updates", true, updates.getAutoCheckUpdates());

    menu.addSeparator();
    menu.addItem (userGuide, "User Guide & Help...");
    return menu;
}

juce::PopupMenu KorvuPanel::buildStemChannelMenu()
{
    // A stem on its own channel can drive its own instrument in the host.
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    for (int i = 0; i < kNumChannelStems; ++i)
    {
        // The position in kChannelStems, not the StemType value, goes into the item number. Bass
        // is position 1, so its channel 10 becomes 300 + 16 + 9 = 325.
        const auto stem = kChannelStems[i];
        const int current = processor.getDocument().settings().getStemChannel (stem);
        juce::PopupMenu channels;
        for (int channel = 1; channel <= 16; ++channel)
            channels.addItem (firstStemChannel + 16 * i + channel - 1, "Channel " + juce::String (channel), true, channel == current);
        menu.addSubMenu (juce::String (MidiExporter::getStemLabel (stem)) + " (" + juce::String (current) + ")", channels);
    }
    return menu;
}

juce::PopupMenu KorvuPanel::buildSlotTriggerMenu()
{
    // In a host the computer keys belong to the host; a keyboard's lowest
    // octave and a bit can hold the chords instead.
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    const auto& setting = Settings::info (SettingId::slotTriggers);
    // The setting's stored number is the index of its item. That is why it can be compared with
    // the loop counter for the tick, and why handleSettingsResult can store the index unchanged.
    const int current = (int) processor.getDocument().settings().get (SettingId::slotTriggers);
    for (int item = 0; item < setting.numItems(); ++item)
        menu.addItem (firstSlotTrigger + item, setting.itemLabel (item), true, item == current);
    return menu;
}

juce::PopupMenu KorvuPanel::buildWindowSizeMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    // Without a getWindowScale callback the window counts as being at 100%.
    const float current = getWindowScale != nullptr ? getWindowScale() : 1.0f;
    for (size_t i = 0; i < WindowScale::kChoices.size(); ++i)
    {
        const float scale = WindowScale::kChoices[i];
        // Scales are floats, so the tick goes to a choice within half a percent of the current
        // scale rather than to an exact match. A window at 1.253 still ticks a choice of 1.25; one
        // at 1.26 does not.
        menu.addItem (firstWindowSize + (int) i, juce::String (juce::roundToInt (scale * 100.0f)) + "%", true,
                      std::abs (scale - current) < 0.005f);
    }
    return menu;
}

void KorvuPanel::showSettingsMenu()
{
    auto menu = buildSettingsMenu();

    // The menu call returns at once and the choice arrives later, when the host may already have
    // closed the editor. The SafePointer turns null in that case and the choice is dropped.
    juce::Component::SafePointer<KorvuPanel> safeThis (this);
    theme::showOskelPopupMenu (menu, &header.getSettingsButton(), header.getSettingsButton().getScreenBounds(), "settings_gear", [safeThis] (int result)
    {
        if (safeThis != nullptr && result > 0)
            safeThis->handleSettingsResult (result);
    });
}

// Carries out one settings choice. Cases that break go on to handBackKeys at the end. Those that
// return leave the focus with the question, dialog or card they opened; the new-progression,
// import and paste paths call handBackKeys themselves once they are finished.
void KorvuPanel::handleSettingsResult (int result)
{
    switch (result)
    {
        case audioMidiSettings: openAudioSettings(); break;
        case newProgression: confirmNewProgression(); return;  // the question keeps the focus until answered
        case exportPerformance: exportMidiWithDialog(); break;
        case importMidi: importMidiWithDialog(); return;  // the dialog keeps the focus
        case takeToProgression: adoptHeardProgression (processor.takeToProgression()); break;
        // On/off settings are stored as numbers, so the switch is written as 0.0 or 1.0. Nothing
        // is repainted here: the choice shows only as a tick, which is read again when the menu is
        // next built.
        case stemTracks: processor.getDocument().setSetting (SettingId::stemTracks, processor.getDocument().settings().get (SettingId::stemTracks) != 0.0 ? 0.0 : 1.0); break;
        case romanNumerals:
            processor.getDocument().setSetting (SettingId::romanNumerals, processor.getDocument().settings().get (SettingId::romanNumerals) != 0.0 ? 0.0 : 1.0);
            repaintWholeWindow();
            break;
        case copyCode: copyProgressionCode(); break;
        case pasteCode: pasteProgressionCode(); return;  // a refusal's message keeps the focus
        case installUpdate: updateOverlay.openInstallPrompt(); return;  // the card keeps the focus
        case checkForUpdates: updateOverlay.openAndCheck(); return;
        case autoCheckUpdates:
            updateService.setAutoCheckUpdates (! updateService.getAutoCheckUpdates());
            repaintWholeWindow();
            break;
        case userGuide: juce::URL (kUserGuideUrl).launchInDefaultBrowser(); break;
        default:
            // Ranges are tested from both ends, so a number between two of them falls through
            // without effect. The upper ends come from the same counts the build methods loop
            // over, which keeps the array lookups in bounds.
            if (result >= firstWindowSize && result < firstWindowSize + (int) WindowScale::kChoices.size())
            {
                if (onWindowScaleChosen != nullptr)
                    onWindowScaleChosen (WindowScale::kChoices[(size_t) (result - firstWindowSize)]);
            }
            else if (result >= firstSlotTrigger && result < firstSlotTrigger + Settings::info (SettingId::slotTriggers).numItems())
            {
                processor.getDocument().setSetting (SettingId::slotTriggers, result - firstSlotTrigger);
                repaintWholeWindow();  // the cards' key caps name the notes
            }
            else if (result >= firstStemChannel && result < firstStemChannel + 16 * kNumChannelStems)
            {
                // Undoes the sum from buildStemChannelMenu: 325 gives index 25, 25 / 16 = 1 is the
                // bass, and 25 % 16 + 1 = 10 is the channel. The + 1 is there because channels
                // count from 1 to 16.
                const int index = result - firstStemChannel;
                processor.getDocument().setStemChannel (kChannelStems[index / 16], index % 16 + 1);
            }
            break;
    }
    handBackKeys();
}

void KorvuPanel::openAudioSettings()
{
    // The registered function has priority; clicking the options button is the fallback when none
    // was set.
    if (gOpenStandaloneAudioSettings != nullptr)
        gOpenStandaloneAudioSettings();
    else if (optionsButtonRef != nullptr)
        optionsButtonRef->triggerClick();
}

void KorvuPanel::copyProgressionCode()
{
    juce::SystemClipboard::copyTextToClipboard (processor.getDocument().getProgressionCode());
}

void KorvuPanel::pasteProgressionCode()
{
    // Trimming drops the spaces and line breaks that often come along when a code is copied out of
    // a message or a document.
    const auto result = processor.getDocument().applyProgressionCode (juce::SystemClipboard::getTextFromClipboard().trim());
    if (result.applied)
    {
        // A code can bring settings along with its chords, so the controls are brought in line
        // before the snapshots are taken. Doing it here shows the result at once instead of at the
        // next timer tick.
        showSettingsFromProcessor();
        refreshSnapshots();
        handBackKeys();
        return;
    }

    tellProgressionUnchanged ("Not a Progression Code", result.message);
}

// Shared by a refused code and by a failed import or take. It returns while the message is still
// open, so the repaint and the return of the keys wait for its callback.
void KorvuPanel::tellProgressionUnchanged (const juce::String& title, const juce::String& why)
{
    juce::Component::SafePointer<KorvuPanel> safeThis (this);
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::InfoIcon)
                                      .withTitle (title)
                                      .withMessage (why + "\nThe progression stays as it was.")
                                      .withButton ("OK")
                                      .withAssociatedComponent (this),
                                  [safeThis] (int)
                                  {
                                      if (safeThis != nullptr)
                                      {
                                          safeThis->repaintWholeWindow();
                                          safeThis->handBackKeys();
                                      }
                                  });
}

void KorvuPanel::importMidiWithDialog()
{
    juce::Component::SafePointer<KorvuPanel> safeThis (this);
    // The chooser is kept in a member because launchAsync returns immediately and the object must
    // outlive the dialog. A local one would be destroyed at the end of this method, and the dialog
    // with it.
    fileChooser = std::make_unique<juce::FileChooser> ("Import MIDI", juce::File(), "*.mid;*.midi", true, false, nullptr);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safeThis] (const juce::FileChooser& chooser)
                              {
                                  if (safeThis == nullptr)
                                      return;
                                  safeThis->repaintWholeWindow();  // the dialog's image may stay otherwise
                                  // A cancelled dialog reports an empty File, which skips the
                                  // import but still gets the repaint and the keys back.
                                  if (chooser.getResult() != juce::File())
                                      safeThis->importMidiFile (chooser.getResult());
                                  safeThis->handBackKeys();
                              });
}

void KorvuPanel::importMidiFile (const juce::File& file)
{
    // Two methods share a name here. The document's one takes the analysis and answers with a
    // problem or none; the panel's one then updates the window or explains that problem under the
    // file's name.
    adoptHeardProgression (processor.getDocument().adoptHeardProgression (ProgressionAnalyzer::analyzeMidiFile (file)), file.getFileName());
}

// Shows the outcome of an adoption that has already been tried. An empty source means the chords
// came from the recorded take and not from a file, which only changes the message's title.
void KorvuPanel::adoptHeardProgression (AnalysisProblem problem, const juce::String& source)
{
    if (problem == AnalysisProblem::none)
    {
        showSettingsFromProcessor();  // the key, the scale and the length came with it
        refreshSnapshots();
        return;
    }

    tellProgressionUnchanged (source.isEmpty() ? juce::String ("No Progression in the Take") : "No Progression in \"" + source + "\"",
                              describeAnalysisProblem (problem));
}

//==============================================================================
bool KorvuPanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Exactly one file is accepted, because a progression is replaced as a whole and two files
    // would leave open which one counts. Only the extension is looked at; whether the content is
    // usable shows during analysis.
    return files.size() == 1 && juce::File (files[0]).hasFileExtension ("mid;midi");
}

void KorvuPanel::filesDropped (const juce::StringArray& files, int x, int y)
{
    // Onto the chord cards: the file's chords take their place.
    if (isInterestedInFileDrag (files) && (timeline.getWellBounds() + timeline.getPosition()).contains (x, y))
        importMidiFile (juce::File (files[0]));
}

void KorvuPanel::confirmNewProgression()
{
    // Starting over drops the undo history too, so it is asked for, not done on a stray click.
    juce::Component::SafePointer<KorvuPanel> safeThis (this);
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                      .withTitle ("Start a New Progression?")
                                      .withMessage ("Every setting goes back to its default and the first phrase replaces "
                                                    "the chords, their locks and their undo history. The MIDI output "
                                                    "channels, the slot trigger notes and the view options stay as they are.")
                                      .withButton ("New Progression")
                                      .withButton ("Cancel")
                                      .withAssociatedComponent (this),
                                  [safeThis] (int result)
                                  {
                                      if (safeThis == nullptr)
                                          return;
                                      safeThis->repaintWholeWindow();
                                      // 1 is the first button, New Progression. With any other
                                      // answer the document is left alone and only the repaint and
                                      // the keys follow.
                                      if (result == 1)
                                      {
                                          safeThis->processor.getDocument().startNewProgression();
                                          safeThis->showSettingsFromProcessor();
                                          safeThis->refreshSnapshots();
                                      }
                                      safeThis->handBackKeys();
                                  });
}

void KorvuPanel::showChordEditMenu (int slot, juce::Point<int> screenPosition)
{
    // buildChordEditMenu indexes the chords without a test of its own, so the slot has to be
    // checked before it is called.
    if (slot < 0 || slot >= (int) timeline.getChords().size())
        return;

    // One list serves both the menu and its callback. The item numbers are positions in it, so a
    // list fetched again after a key change could turn the same number into another chord.
    const auto suggestions = processor.getDocument().getSuggestedChordsForCurrentKey();
    auto menu = buildChordEditMenu (slot, suggestions);

    juce::Component::SafePointer<KorvuPanel> safeThis (this);
    theme::showOskelPopupMenu (menu, this, juce::Rectangle<int> (screenPosition.x, screenPosition.y, 2, 2),
                               "chord_edit_" + juce::String (slot), [safeThis, slot, suggestions] (int result)
                               {
                                   if (safeThis == nullptr)
                                       return;
                                   if (result != 0)
                                       safeThis->handleChordEditResult (slot, suggestions, result);
                                   else
                                       safeThis->handBackKeys();  // a dismissed menu still hands the chord keys back
                               });
}

juce::PopupMenu KorvuPanel::buildChordEditMenu (int slot, const std::vector<ChordSpec>& suggestions)
{
    const auto event = timeline.getChords()[(size_t) slot];
    const bool flats = processor.getDocument().preferFlatsForCurrentKey();

    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    auto heading = juce::String (event.spec.getDisplayName (flats));
    if (processor.getDocument().settings().get (SettingId::romanNumerals) != 0.0)
        heading << middleDot << juce::String::fromUTF8 (romanNumeralFor (event.spec).c_str());
    menu.addSectionHeader (theme::makeSectionHeader ("Chord Slot #" + juce::String (slot + 1), heading));
    menu.addItem (rerollChord, "Re-roll This Chord");
    menu.addItem (toggleLock, event.locked ? "Unlock Chord Slot" : "Lock Chord Slot");
    menu.addSeparator();

    juce::PopupMenu suggested;
    suggested.addSectionHeader ("Scale Degrees (In Key)");
    for (size_t i = 0; i < suggestions.size(); ++i)
    {
        // The first seven suggestions stand under the scale-degree header and everything from
        // index 7 under the borrowed one. The list's order therefore decides the grouping, and a
        // list of seven or fewer shows no second header.
        if (i == 7)
        {
            suggested.addSeparator();
            suggested.addSectionHeader ("Borrowed / Modal Interchange");
        }
        const auto& chord = suggestions[i];
        // The bass is compared here but not in the custom list below. A chord over a different
        // bass note is thus not ticked as a suggestion of the same root and quality, while its
        // custom entry still is.
        const bool current = chord.root == event.spec.root && chord.bass == event.spec.bass && chord.quality == event.spec.quality;
        suggested.addItem (firstSuggestion + (int) i, chord.getDisplayName (flats), true, current);
    }
    menu.addSubMenu ("Replace with Suggested Chord", suggested);

    juce::PopupMenu custom;
    for (int root = 0; root < 12; ++root)
    {
        juce::PopupMenu qualities;
        for (int quality = 0; quality < kNumChordQualities; ++quality)
        {
            // Built from the same values as in handleChordEditResult, so the name in the menu
            // belongs to the chord that will be placed.
            const ChordSpec chord { root, root, static_cast<ChordQuality> (quality), -1, false };
            const bool current = root == event.spec.root && quality == (int) event.spec.quality;
            qualities.addItem (firstCustomChord + 100 * root + quality,
                               juce::String (chord.getDisplayName (flats)) + emDash + HarmonyEngine::getQualityDisplayName (chord.quality),
                               true, current);
        }
        custom.addSubMenu (juce::String (rootName (root, flats)) + " Chords", qualities);
    }
    menu.addSubMenu ("Choose Custom Chord (Root / Type)", custom);

    menu.addSeparator();
    const auto half = juce::String (event.lengthBeats / 2.0, 1);
    // Splitting needs at least one beat, so no half is shorter than 0.5 beats; a three-beat chord
    // reads "1.5b + 1.5b". Deleting needs a second chord, as the freed time has to go to a
    // neighbour.
    menu.addItem (splitChord, "Split Chord in Half (" + half + "b + " + half + "b)", event.lengthBeats >= 1.0);
    menu.addItem (deleteChord, "Delete Chord (Merge into Neighbor)", timeline.getChords().size() >= 2);
    return menu;
}

void KorvuPanel::handleChordEditResult (int slot, const std::vector<ChordSpec>& suggestions, int result)
{
    // The slot and the suggestions were captured when the menu opened; the
    // processor checks the slot again against its own progression.
    if (result == rerollChord)
        processor.getDocument().rerollChordSlot (slot);
    else if (result == toggleLock)
        processor.getDocument().toggleSlotLock (slot);
    else if (result == splitChord)
        processor.getDocument().splitChordSlot (slot);
    else if (result == deleteChord)
        processor.getDocument().deleteChordSlot (slot);
    else if (result >= firstSuggestion && result < firstSuggestion + (int) suggestions.size())
        processor.getDocument().replaceChordSlot (slot, suggestions[(size_t) (result - firstSuggestion)], false);
    else if (result >= firstCustomChord && (result - firstCustomChord) % 100 <= 19)
    {
        // For 1703 the rest is 703: 703 / 100 = 7 is the root and 703 % 100 = 3 the quality. The %
        // 12 keeps the root within one octave.
        const int root = ((result - firstCustomChord) / 100) % 12;
        const int quality = (result - firstCustomChord) % 100;
        processor.getDocument().replaceChordSlot (slot, { root, root, static_cast<ChordQuality> (quality), -1, false }, false);
    }
    else
    {
        // An unknown number changes nothing, so there is nothing to refresh and only the keys go
        // back.
        handBackKeys();
        return;
    }

    refreshSnapshots();
    handBackKeys();
}

std::string KorvuPanel::romanNumeralFor (const ChordSpec& chord) const
{
    return romanNumeralOf (chord, processor.getDocument().settings().getKeyRoot(), processor.getDocument().settings().getScaleType(), processor.getDocument().settings().getMoodType());
}

//==============================================================================
MidiExportFlow::Dialogs KorvuPanel::makeExportDialogs()
{
    juce::Component::SafePointer<KorvuPanel> safeThis (this);
    MidiExportFlow::Dialogs dialogs;
    // Each dialog, as it closes, has the window drawn again: the window
    // system does not always ask for what a dialog covered (the file
    // chooser's image stayed behind the question about replacing).

    dialogs.chooseFile = [safeThis] (const juce::String& title, const juce::File& initial, std::function<void (const juce::File&)> closed)
    {
        if (safeThis == nullptr)
            return closed ({});

        // No overwrite warning here: it would check the name as typed, before ".mid" is added.
        safeThis->fileChooser = std::make_unique<juce::FileChooser> (title, initial, "*.mid", true, false, nullptr);
        safeThis->fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                                            [safeThis, closed] (const juce::FileChooser& chooser)
                                            {
                                                if (safeThis == nullptr)
                                                    return closed ({});
                                                safeThis->repaintWholeWindow();  // the dialog's image may stay otherwise
                                                closed (chooser.getResult());
                                            });
    };

    dialogs.confirmReplace = [safeThis] (const juce::File& existing, std::function<void (bool)> closed)
    {
        if (safeThis == nullptr)
            return closed (false);

        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::WarningIcon)
                                          .withTitle ("Replace \"" + existing.getFileName() + "\"?")
                                          .withMessage ("A file with this name already exists in "
                                                        + existing.getParentDirectory().getFullPathName()
                                                        + ". Replacing it overwrites what it holds.")
                                          .withButton ("Replace")
                                          .withButton ("Cancel")
                                          .withAssociatedComponent (safeThis.getComponent()),
                                      [safeThis, closed] (int result)
                                      {
                                          if (safeThis != nullptr)
                                              safeThis->repaintWholeWindow();
                                          // The file is replaced only on an explicit Replace while
                                          // the panel still exists. A window closed during the
                                          // question counts as a no.
                                          closed (safeThis != nullptr && result == 1);
                                      });
    };

    dialogs.tell = [safeThis] (const juce::String& title, const juce::String& message, std::function<void()> closed)
    {
        // Unlike the other two, this one does not give up when the panel is gone: the message is
        // still shown, just without a component to belong to.
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::InfoIcon)
                                          .withTitle (title)
                                          .withMessage (message)
                                          .withButton ("OK")
                                          .withAssociatedComponent (safeThis.getComponent()),
                                      [safeThis, closed] (int)
                                      {
                                          if (safeThis != nullptr)
                                              safeThis->repaintWholeWindow();
                                          closed();
                                      });
    };
    return dialogs;
}

void KorvuPanel::exportMidiWithDialog()
{
    // The title and the proposed name follow what there is now; what is
    // written is decided when the dialogs have closed.
    const bool take = processor.getPlayer().getRecorder().hasTake();
    const auto proposed = juce::File::getSpecialLocation (juce::File::userDesktopDirectory)
                              .getChildFile (MidiExporter::getExportFileName (take, processor.getDocument().settings().getBpm()));

    juce::Component::SafePointer<KorvuPanel> safeThis (this);
    // The flow receives the dialogs, a function that fetches the content and a function for the
    // end. Fetching late means that edits or a new take made while the dialogs were open are part
    // of what is written.
    MidiExportFlow::run (makeExportDialogs(), MidiExporter::getExportDialogTitle (take), proposed,
                         [safeThis]
                         {
                             // Take or performance: whichever there is when the dialogs close.
                             if (safeThis == nullptr)
                                 return MidiExportFlow::Content {};
                             auto content = exportContentOf (safeThis->processor.getDocument(), safeThis->processor.getPlayer().getRecorder());
                             // exportContentOf is given only the document and the recorder, so the
                             // choice of separate tracks is added here, read at the same late
                             // moment.
                             content.separateStemTracks = safeThis->processor.getDocument().settings().get (SettingId::stemTracks) != 0.0;
                             return content;
                         },
                         [safeThis] (MidiExportFlow::Outcome, const juce::File&)
                         {
                             // The outcome is ignored because the keys go back the same way
                             // whether the export was written, cancelled or failed.
                             if (safeThis != nullptr)
                                 safeThis->handBackKeys();
                         });
}

} // namespace Korvu
