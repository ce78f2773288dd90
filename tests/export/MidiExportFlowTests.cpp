/*
 * Runs the export flow with scripted dialogs in a temporary folder, then looks at the reported
 * outcome and at what is on disk. The scripted dialogs answer inside the call, so the whole flow
 * is over when run() returns. The notes are handed over by a callback and not as a value, which
 * lets the first test count how often they are fetched. The second test follows the
 * separate-tracks option through to the written file.
 */
#include "export/MidiExportFlow.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <optional>

using namespace Korvu;
using Outcome = MidiExportFlow::Outcome;

namespace
{
/** A fresh folder, deleted with everything in it. */
struct TempFolder
{
    // The random part of the name keeps runs at the same time out of each other's folders.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("korvu-export-flow-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
};

// Counts the note-ons of the first track, which holds all the notes in a single-track file. A file
// that cannot be opened or parsed gives -1, a value no expected note count can match.
int countNoteOnsIn (const juce::File& file)
{
    juce::FileInputStream input (file);
    juce::MidiFile midi;
    if (! input.openedOk() || ! midi.readFrom (input))
        return -1;
    int notes = 0;
    for (const auto* event : *midi.getTrack (0))
        notes += event->message.isNoteOn() ? 1 : 0;
    return notes;
}

TEST (MidiExportFlow, AsksAboutTheFileItWillWriteAndWritesOnlyNotesThatExistWhenTheDialogsClose)
{
    struct Case
    {
        const char* name;
        juce::StringArray existing;  // files in the folder beforehand, each holding "old"
        const char* typed;           // empty: the save dialog is cancelled
        bool replace;                // the answer, if asked
        // How many notes the content callback supplies when the flow asks for them.
        int notesAtClose;
        const char* askedAbout;      // empty: no question
        Outcome outcome;
        const char* written;         // the file holding the notes afterwards, or empty
        // The title of the message shown at the end; empty when nothing is to be told.
        const char* toldTitle;
    };

    // The question must name the final file: "song" becomes "song.mid" before the check for an
    // existing file, while "song.MID" already counts as having the extension. "take.v2" gets
    // ".mid" added and keeps its ".v2". In the last case a plain file named "blocker" stands where
    // a folder is needed, so the write fails on any platform. With no notes and an existing file,
    // the replace question still comes first and the file is left alone.
    const Case cases[] {
        { "typed without extension, the .mid exists, kept", { "song.mid" }, "song", false, 5, "song.mid", Outcome::cancelled, "", "" },
        { "typed without extension, the .mid exists, replaced", { "song.mid" }, "song", true, 5, "song.mid", Outcome::written, "song.mid", "" },
        { "typed with the extension in capitals", { "song.MID" }, "song.MID", false, 5, "song.MID", Outcome::cancelled, "", "" },
        { "a file without extension is not the one written", { "song" }, "song", false, 5, "", Outcome::written, "song.mid", "" },
        { "a dot in the name keeps it", {}, "take.v2", false, 3, "", Outcome::written, "take.v2.mid", "" },
        { "save dialog cancelled", { "song.mid" }, "", true, 5, "", Outcome::cancelled, "", "" },
        { "no notes when the dialogs close", {}, "song", false, 0, "", Outcome::nothingToWrite, "", "Nothing to Export" },
        { "no notes, an existing file is not emptied", { "song.mid" }, "song", true, 0, "song.mid", Outcome::nothingToWrite, "", "Nothing to Export" },
        { "the folder cannot be made", { "blocker" }, "blocker/inside/song", false, 5, "", Outcome::writeFailed, "", "Export Failed" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Made anew in each pass, so files from one case cannot change the counts of the next.
        TempFolder temp;
        for (const auto& name : c.existing)
            ASSERT_TRUE (temp.folder.getChildFile (name).replaceWithText ("old"));

        juce::String askedAbout, toldTitle;
        int contentRequests = 0;
        // Stays empty if the completion callback is never called, which tells an unfinished flow
        // from any real outcome.
        std::optional<Outcome> outcome;

        MidiExportFlow::Dialogs dialogs;
        dialogs.chooseFile = [&] (const juce::String&, const juce::File&, std::function<void (const juce::File&)> closed)
        {
            // An empty File is how the dialog reports that it was cancelled.
            closed (juce::String (c.typed).isEmpty() ? juce::File() : temp.folder.getChildFile (c.typed));
        };
        dialogs.confirmReplace = [&] (const juce::File& existing, std::function<void (bool)> closed)
        {
            // Stored relative to the folder so it can be compared with the table; it stays empty
            // if the question is never asked.
            askedAbout = existing.getRelativePathFrom (temp.folder);
            closed (c.replace);
        };
        dialogs.tell = [&] (const juce::String& title, const juce::String&, std::function<void()> closed)
        {
            toldTitle = title;
            closed();
        };

        const auto content = [&]
        {
            ++contentRequests;
            MidiExportFlow::Content result;
            // The notes differ in pitch and start a beat apart, so none cuts another short. With
            // five of them the last starts at beat 4, well within the 8 beats of two bars.
            for (int i = 0; i < c.notesAtClose; ++i)
                result.notes.push_back ({ 60 + i, 100, (double) i, 0.5, StemType::Chords, 0 });
            result.bars = 2;
            return result;
        };

        // The callbacks capture this pass's locals by reference, which relies on the flow calling
        // them before run() returns.
        MidiExportFlow::run (dialogs, "Export", temp.folder.getChildFile ("proposed.mid"), content,
                             [&] (Outcome o, const juce::File&) { outcome = o; });

        ASSERT_TRUE (outcome.has_value()) << "the flow never finished";
        EXPECT_EQ (*outcome, c.outcome);
        EXPECT_EQ (askedAbout, juce::String (c.askedAbout));
        EXPECT_EQ (toldTitle, juce::String (c.toldTitle));
        // A cancelled flow must not fetch the notes at all. The other outcomes, a failed write
        // included, fetch them exactly once.
        EXPECT_EQ (contentRequests, c.outcome == Outcome::cancelled ? 0 : 1) << "the content is taken once, after the last dialog";

        for (const auto& name : c.existing)
        {
            // The file that was written is skipped here. When nothing was written, the name is
            // empty and all the earlier files must still hold "old".
            if (name != c.written)
            {
                EXPECT_EQ (temp.folder.getChildFile (name).loadFileAsString(), "old") << name;
            }
        }

        // The search goes into subfolders too, so a leftover temporary file or one written to the
        // wrong place changes the count.
        const auto files = temp.folder.findChildFiles (juce::File::findFiles, true);
        if (juce::String (c.written).isNotEmpty())
        {
            EXPECT_EQ (countNoteOnsIn (temp.folder.getChildFile (c.written)), c.notesAtClose);
            // Replacing a file leaves the count as it was, while a new name adds one: "song" next
            // to the new "song.mid" makes two.
            EXPECT_EQ (files.size(), c.existing.contains (c.written) ? c.existing.size() : c.existing.size() + 1);
        }
        else
        {
            EXPECT_EQ (files.size(), c.existing.size()) << "no file was added";
        }
    }
}
// Exports the same content twice with just the flag changed. The markers must be in the first
// track both times.
TEST (MidiExportFlow, TheSeparateTracksOptionWritesAFormatOneFileWithTheMarkers)
{
    for (const bool separate : { false, true })
    {
        SCOPED_TRACE (separate ? "separate tracks" : "one track");
        TempFolder temp;
        MidiExportFlow::Dialogs dialogs;
        dialogs.chooseFile = [&] (const juce::String&, const juce::File&, std::function<void (const juce::File&)> closed)
        {
            // The other two dialogs are left unset: the folder is empty and there are notes, so
            // there is nothing to ask or tell.
            closed (temp.folder.getChildFile ("song"));
        };

        const auto content = [separate]
        {
            MidiExportFlow::Content result;
            result.notes = { { 60, 100, 0.0, 1.0, StemType::Chords, 0 }, { 36, 100, 0.0, 1.0, StemType::Bass, 0 } };
            // The last three entries are the channels of the chords, the bass and the topline.
            result.channels = { 1, 1, 2, 3 };
            result.markers = { { 0.0, "C" }, { 2.0, "G/B" } };
            result.separateStemTracks = separate;
            return result;
        };
        std::optional<Outcome> outcome;
        MidiExportFlow::run (dialogs, "Export", {}, content, [&] (Outcome o, const juce::File&) { outcome = o; });
        ASSERT_EQ (outcome, Outcome::written);

        juce::FileInputStream input (temp.folder.getChildFile ("song.mid"));
        juce::MidiFile midi;
        ASSERT_TRUE (midi.readFrom (input));
        // Four tracks are the tempo track and one for each of the three stems, even though the
        // topline has no notes here.
        ASSERT_EQ (midi.getNumTracks(), separate ? 4 : 1);

        // Meta type 6 is a marker. The type has to be checked because a track name is a text meta
        // event as well.
        juce::StringArray markers;
        for (const auto* event : *midi.getTrack (0))
            if (event->message.isTextMetaEvent() && event->message.getMetaEventType() == 6)
                markers.add (event->message.getTextFromTextMetaEvent());
        EXPECT_EQ (markers, juce::StringArray ({ "C", "G/B" }));
    }
}
} // namespace
