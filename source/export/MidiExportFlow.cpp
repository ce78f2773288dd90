/*
 * Runs one export as a chain of callbacks that may outlive the call that began it. The save
 * dialog's answer gets its extension, an existing file leads to the question about replacing, and
 * both ways end in the same write step, which fetches the content and reports the outcome. A
 * shared state object, held by each pending callback, carries the caller's functions along the
 * chain.
 */
#include "export/MidiExportFlow.h"

#include "export/MidiExporter.h"

namespace Korvu
{
namespace
{
    // Holds copies of the caller's functions for one export. It lives on the heap and is freed
    // when the last callback holding it goes, so no window can call into a dead object.
    struct Run
    {
        MidiExportFlow::Dialogs dialogs;
        std::function<MidiExportFlow::Content()> contentWhenClosed;
        std::function<void (MidiExportFlow::Outcome, const juce::File&)> finished;

        void finish (MidiExportFlow::Outcome outcome, const juce::File& file) const
        {
            if (finished != nullptr)
                finished (outcome, file);
        }

        // Holds the outcome back until the message has been closed. The shared pointer is passed
        // in because a plain this in the callback would not keep the object alive. Without a tell
        // function the outcome is reported at once.
        void finishTelling (MidiExportFlow::Outcome outcome, const juce::File& file, const juce::String& title,
                            const juce::String& message, const std::shared_ptr<Run>& self) const
        {
            if (dialogs.tell == nullptr)
            {
                finish (outcome, file);
                return;
            }
            dialogs.tell (title, message, [self, outcome, file] { self->finish (outcome, file); });
        }

        static void write (const std::shared_ptr<Run>& self, const juce::File& target)
        {
            // Decided now, not when the dialog opened: the take may have been cleared or recorded meanwhile.
            const auto content = self->contentWhenClosed != nullptr ? self->contentWhenClosed() : MidiExportFlow::Content {};

            // Tested before the writer runs, because the writer deletes the old file first: a file
            // the user agreed to replace survives when there are no notes.
            if (content.notes.empty())
            {
                self->finishTelling (MidiExportFlow::Outcome::nothingToWrite, target, "Nothing to Export",
                                     juce::String (content.recordedTake ? "The recorded take has no notes" : "The phrase has no notes")
                                         + ", so " + target.getFileName() + " was not written.",
                                     self);
                return;
            }

            const auto layout = content.separateStemTracks ? MidiFileLayout::trackPerStem : MidiFileLayout::singleTrack;
            if (! MidiExporter::writePerformanceMidiToDisk (content.notes, StemType::All, content.bpm, content.bars, target,
                                                            content.channels, content.markers, layout))
            {
                self->finishTelling (MidiExportFlow::Outcome::writeFailed, target, "Export Failed",
                                     "Korvu could not write " + target.getFullPathName()
                                         + ". Check that the folder exists and that you may write to it.",
                                     self);
                return;
            }

            self->finish (MidiExportFlow::Outcome::written, target);
        }
    };
} // namespace

juce::File MidiExportFlow::withMidiExtension (const juce::File& chosen)
{
    // The extension test ignores case, so "take.MID" is kept as it is. An empty File also passes
    // through unchanged.
    if (chosen == juce::File() || chosen.hasFileExtension (".mid"))
        return chosen;
    // Appended, not swapped: "take.v2" becomes "take.v2.mid".
    return chosen.getSiblingFile (chosen.getFileName() + ".mid");
}

void MidiExportFlow::run (const Dialogs& dialogs, const juce::String& title, const juce::File& proposed,
                          std::function<Content()> contentWhenClosed, std::function<void (Outcome, const juce::File&)> finished)
{
    auto self = std::make_shared<Run>();
    self->dialogs = dialogs;
    self->contentWhenClosed = std::move (contentWhenClosed);
    self->finished = std::move (finished);

    if (dialogs.chooseFile == nullptr)
    {
        self->finish (Outcome::cancelled, {});
        return;
    }

    dialogs.chooseFile (title, proposed, [self] (const juce::File& chosen)
    {
        if (chosen == juce::File())
        {
            self->finish (Outcome::cancelled, {});
            return;
        }

        // The file that will be written is the one to ask about.
        const auto target = withMidiExtension (chosen);
        // Tested on the name with its extension: typing "take" when "take.mid" exists still brings
        // up the question.
        if (! target.exists())
        {
            Run::write (self, target);
            return;
        }

        if (self->dialogs.confirmReplace == nullptr)  // nobody to ask: nothing is replaced unasked
        {
            // Cancelling from here on reports the target, whereas cancelling in the save dialog
            // reports an empty File.
            self->finish (Outcome::cancelled, target);
            return;
        }

        self->dialogs.confirmReplace (target, [self, target] (bool replace)
        {
            if (replace)
                Run::write (self, target);
            else
                self->finish (Outcome::cancelled, target);
        });
    });
}

} // namespace Korvu
