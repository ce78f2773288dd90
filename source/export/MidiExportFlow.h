#pragma once

#include "export/MidiExporter.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace Korvu
{

/**
    The steps of exporting through the save dialog, without the windows
    themselves, which the caller supplies (the editor opens JUCE's file
    chooser and alert windows; tests answer in their place).

    1. The save dialog asks for a file.
    2. ".mid" is added to the name unless it already ends so, and only then
       is the file checked: if it exists the user is asked before it is
       replaced. (The dialog's own check would look at the name as typed.)
    3. Only when the last window has closed is the content asked for: the
       take may have been cleared or recorded meanwhile. A file is written
       only when there are notes; otherwise, and when writing fails, the
       user is told and nothing is left on disk.

    Every callback may arrive after the caller is gone: the flow keeps what it
    needs itself, and the caller's functions must check their own lifetime.
*/
class MidiExportFlow
{
public:
    /** What is written, as it stands when the dialogs have closed. */
    struct Content
    {
        std::vector<PerformedNote> notes;
        double bpm = 120.0;
        int bars = 1;
        StemChannels channels = kAllStemsOnChannelOne;
        /** The chord names at their slots; none for a recorded take, whose time is not the phrase's. */
        ChordMarkers markers;
        /** The export dialog's "All stems as separate tracks" (kSeparateStemTracksLabel): a format 1 file. */
        bool separateStemTracks = false;
        /** Names what it is in the message when there is nothing to write. */
        bool recordedTake = false;
    };

    /** The label of the export dialog's toggle for Content::separateStemTracks. */
    static constexpr const char* kSeparateStemTracksLabel = "All stems as separate tracks";

    /** The windows; each calls its callback exactly once, when it closes. */
    struct Dialogs
    {
        /** Asks where to save: the callback gets the file chosen, or an empty File when cancelled. */
        std::function<void (const juce::String& title, const juce::File& proposed,
                            std::function<void (const juce::File&)> closed)> chooseFile;
        /** Asks whether to replace an existing file: true to replace it. */
        std::function<void (const juce::File& existing, std::function<void (bool)> closed)> confirmReplace;
        /** Tells the user something went wrong. */
        std::function<void (const juce::String& title, const juce::String& message, std::function<void()> closed)> tell;
    };

    enum class Outcome
    {
        written,
        cancelled,       // in the save dialog or at the question about replacing
        nothingToWrite,  // no notes when the dialogs closed; the user was told
        writeFailed      // the user was told
    };

    /** Opens the save dialog. `contentWhenClosed` is called once, after the dialogs have closed
        (not on cancel); `finished` once at the very end, after every window has closed. */
    static void run (const Dialogs& dialogs, const juce::String& title, const juce::File& proposed,
                     std::function<Content()> contentWhenClosed,
                     std::function<void (Outcome, const juce::File&)> finished);

    /** The file written for the name the user gave: ".mid" appended unless it ends in ".mid" (any case). */
    static juce::File withMidiExtension (const juce::File& chosen);
};

} // namespace Korvu
