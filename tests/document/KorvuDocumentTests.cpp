/*
 * Tests the document as the place where settings, phrase and playback meet, seen through what it
 * tells its listener. A recording listener turns each call into a word in a string, so one
 * comparison checks which calls came, in what order and with which flags. Further tests cover
 * settings that arrive from a host's thread, repeatable results from a seed, and saving and
 * restoring a document.
 */
#include "document/KorvuDocument.h"
#include "document/OctaveShift.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

using namespace Korvu;

namespace
{
// Each setting has its own bit in the changed mask, so several changes can be reported in one
// call. Ids must stay below 32 to fit.
constexpr std::uint32_t bitOf (SettingId id) { return 1u << (unsigned) id; }

/** Writes down every call a document makes to its listener. */
struct RecordingListener final : DocumentListener
{
    void scheduleReplacedLocked (bool flushSounding) override { calls += flushSounding ? "schedule+flush " : "schedule "; }
    void chordEditedLocked (std::vector<VoicedNote>& notes, int slot) override
    {
        calls += "chord" + std::to_string (slot) + " ";
        // The swap takes over the notes without copying and hands the caller whatever this
        // listener held before.
        editedNotes.swap (notes);
    }
    void settingsChanged (std::uint32_t changedMask, bool toHost) override
    {
        calls += "settings" + std::to_string (changedMask) + (toHost ? "+host " : " ");
    }

    std::string calls;
    std::vector<VoicedNote> editedNotes;
};

struct ListenerCase
{
    const char* name;
    std::function<void (KorvuDocument&)> change;
    std::string expected;
};

// Builds the very word that settingsChanged records, trailing space included, so the expected
// strings cannot drift away from the recorded ones.
std::string settings (SettingId id, bool toHost) { return "settings" + std::to_string (bitOf (id)) + (toHost ? "+host " : " "); }

//==============================================================================
TEST (KorvuDocument, TellsItsListenerWhatEachChangeAsksOfPlayback)
{
    // Flushing is what separates the two tempo cases: a tempo the user sets cuts off sounding
    // notes, one the host reports does not. In the cases that report a setting and render as well,
    // the report comes first. The last argument of takeHostSetting asks for the change to be
    // rendered at once.
    const std::vector<ListenerCase> cases {
        { "a new phrase", [] (KorvuDocument& d) { d.generateNewPhrase (7); }, "schedule+flush " },
        { "a tempo the user sets", [] (KorvuDocument& d) { d.setSetting (SettingId::bpm, 131.0); }, "schedule+flush " },
        { "a tempo the host reports keeps what sounds", [] (KorvuDocument& d) { d.followTempo (131.0); }, "schedule " },
        { "a tempo too close to render", [] (KorvuDocument& d) { d.followTempo (92.001); }, "" },
        { "a spread change re-voices", [] (KorvuDocument& d) { d.setSetting (SettingId::spread, 0.9); },
          settings (SettingId::spread, true) + "schedule+flush " },
        { "a sound setting renders nothing", [] (KorvuDocument& d) { d.setSetting (SettingId::preset, InstrumentPreset (2)); },
          settings (SettingId::preset, true) },
        { "a host's own change is not sent back to it",
          [] (KorvuDocument& d) { d.takeHostSetting (SettingId::playStyle, 3.0, true); },
          settings (SettingId::playStyle, false) + "schedule+flush " },
        { "a lock renders nothing", [] (KorvuDocument& d) { d.toggleSlotLock (0); }, "" },
        { "a chord replaced is heard", [] (KorvuDocument& d) { d.replaceChordSlot (1, ChordSpec {}, false); },
          "schedule+flush chord1 " },
        { "an impossible edit changes nothing", [] (KorvuDocument& d) { d.splitChordSlot (99); }, "" },
    };

    for (const auto& c : cases)
    {
        RecordingListener listener;
        // The document holds a pointer to the listener, so the listener is declared first and
        // outlives it.
        KorvuDocument document (&listener);
        document.generateNewPhrase (KorvuDocument::kFirstPhraseSeed);
        // The opening phrase makes calls of its own, which would otherwise stand in front of those
        // under test.
        listener.calls.clear();

        c.change (document);
        EXPECT_EQ (listener.calls, c.expected) << c.name;
    }
}

TEST (KorvuDocument, AChordEditIsHeardInTheOctaveThePhrasePlaysIt)
{
    RecordingListener listener;
    KorvuDocument document (&listener);
    document.generateNewPhrase (KorvuDocument::kFirstPhraseSeed);
    document.setSetting (SettingId::octaveShift, 1.0);

    document.rerollChordSlot (2);

    // The snapshot keeps the voicing without the octave shift, while the listener gets the notes
    // as they will sound. Both sides only agree once the shift is applied to the snapshot here.
    const auto voiced = document.getEventsSnapshot().at (2).notes;
    ASSERT_EQ (listener.editedNotes.size(), voiced.size());
    for (size_t i = 0; i < voiced.size(); ++i)
        EXPECT_EQ (listener.editedNotes[i].pitch, shiftIntoPlayableRange (voiced[i].pitch, 1)) << "note " << i;
}

TEST (KorvuDocument, AutomationFromAnotherThreadWaitsForTheOwningThread)
{
    RecordingListener listener;
    KorvuDocument document (&listener);
    document.generateNewPhrase (KorvuDocument::kFirstPhraseSeed);
    const auto before = document.getScheduledEventsSnapshot();
    listener.calls.clear();

    // False says that the caller is not the owning thread, so the document stores the value and
    // leaves the rendering for later.
    std::thread host ([&document] { document.takeHostSetting (SettingId::motion, 0.95, false); });
    // Joining first makes it certain that the host's call has finished, and lets this thread read
    // the recorded calls without a data race.
    host.join();

    EXPECT_EQ (listener.calls, "") << "nothing is rendered on the host's thread";
    EXPECT_FLOAT_EQ ((float) document.settings().get (SettingId::motion), 0.95f) << "but the value is stored at once";

    document.applyPendingSettingChanges();
    // The host already knows the value it sent, so the report carries no host flag.
    EXPECT_EQ (listener.calls, settings (SettingId::motion, false) + "schedule+flush ");
    EXPECT_NE (document.getScheduledEventsSnapshot(), before);

    listener.calls.clear();
    document.applyPendingSettingChanges();
    EXPECT_EQ (listener.calls, "") << "a change is rendered once";
}

TEST (KorvuDocument, WorksWithoutAListenerAndGivesTheSameNotesForTheSameSeed)
{
    KorvuDocument a, b;
    // Both documents get the same settings before the phrase is made, as mood and spice could
    // otherwise differ between them when the seed is used.
    for (auto* document : { &a, &b })
    {
        document->setSetting (SettingId::mood, MoodType (2));
        document->setSetting (SettingId::spice, 0.8);
        document->generateNewPhrase (4242u);
    }

    EXPECT_FALSE (a.getEventsSnapshot().empty());
    EXPECT_EQ (a.getEventsSnapshot(), b.getEventsSnapshot());
    EXPECT_EQ (a.getPerformedNotesSnapshot(), b.getPerformedNotesSnapshot());
    EXPECT_EQ (a.getProgressionCode(), b.getProgressionCode());
}

TEST (KorvuDocument, ASavedStateRestoresTheSameProgressionWithAHistoryOfItsOwn)
{
    KorvuDocument original;
    original.generateNewPhrase (99u);
    original.setSetting (SettingId::lengthBars, 6.0);
    original.toggleSlotLock (1);
    original.setSetting (SettingId::bpm, 104.5);

    KorvuDocument restored;
    // Two phrases give this document a history of its own, so the count of 1 further down shows
    // that restoring replaced it instead of adding to it.
    restored.generateNewPhrase (5u);
    restored.generateNewPhrase (6u);
    restored.restoreState (original.saveState());

    EXPECT_EQ (restored.getEventsSnapshot(), original.getEventsSnapshot());
    EXPECT_EQ (restored.getCurrentSeed(), original.getCurrentSeed());
    EXPECT_EQ (restored.getScheduledEventsSnapshot(), original.getScheduledEventsSnapshot());
    // Looping over the table means that a setting added to it later is checked here too.
    for (const auto& setting : Settings::table())
        EXPECT_EQ (restored.settings().get (setting.id), original.settings().get (setting.id)) << setting.stateId;

    const auto place = restored.getHistoryPosition();
    EXPECT_EQ (place.count, 1);
    EXPECT_FALSE (place.canStepBack);
}
} // namespace
