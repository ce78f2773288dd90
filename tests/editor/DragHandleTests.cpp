/*
 * Checks the MIDI files that the drag handles write, by reading them back from disk. Without a
 * recorded take a handle exports the document's performed notes; with one it exports its own stem
 * of the take. The take is recorded by running audio blocks through the processor while a chord
 * slot is held.
 */
#include "EditorFixture.h"

#include "editor/MidiDragHandleComponent.h"

using namespace Korvu;

namespace
{
class DragHandles : public ::testing::Test
{
protected:
    // Declared before the processor so that JUCE is set up first and shut down last.
    juce::ScopedJuceInitialiser_GUI gui;
    KorvuAudioProcessor processor;

    // Collects the note-ons of the first track in file order. A missing track gives an empty list.
    static std::vector<int> notePitchesIn (const juce::String& path)
    {
        // The extra parentheses make this an object; without them the line would declare a
        // function.
        juce::FileInputStream input ((juce::File (path)));
        juce::MidiFile file;
        EXPECT_TRUE (file.readFrom (input));
        std::vector<int> pitches;
        const auto* track = file.getTrack (0);
        for (int i = 0; track != nullptr && i < track->getNumEvents(); ++i)
            if (track->getEventPointer (i)->message.isNoteOn())
                pitches.push_back (track->getEventPointer (i)->message.getNoteNumber());
        return pitches;
    }

    static juce::String trackNameIn (const juce::String& path)
    {
        juce::FileInputStream input ((juce::File (path)));
        juce::MidiFile file;
        file.readFrom (input);
        // The name is read from the third event of the track, so this depends on the order in
        // which the file is written.
        return file.getTrack (0)->getEventPointer (2)->message.getTextFromTextMetaEvent();
    }
};

TEST_F (DragHandles, ADragStartsOnlyAfterFourPixels)
{
    MidiDragHandleComponent handle (processor, StemType::All, "DRAG MIDI", theme::accentAmber, false);
    EXPECT_FALSE (handle.shouldStartDrag (3));
    EXPECT_TRUE (handle.shouldStartDrag (4));
    EXPECT_FALSE (handle.getWantsKeyboardFocus());
}

TEST_F (DragHandles, WithoutATakeTheyDragThePerformance)
{
    MidiDragHandleComponent all (processor, StemType::All, "DRAG MIDI", theme::accentAmber, false);
    const auto path = all.writeDragFile();
    ASSERT_TRUE (path.isNotEmpty());
    EXPECT_EQ (juce::File (path).getFileName(), "KORVU_All_92bpm_8bars.mid");
    EXPECT_EQ (trackNameIn (path), "KORVU - All");
    EXPECT_EQ (notePitchesIn (path).size(), processor.getDocument().getPerformedNotesSnapshot().size());
}

TEST_F (DragHandles, WithATakeEveryHandleDragsTheTakesOwnStem)
{
    processor.getDocument().setSetting (SettingId::playStyle, PlayStyle::Sustained);
    processor.getDocument().setSetting (SettingId::bassStyle, BassStyle::Anchor);
    processor.getDocument().setSetting (SettingId::toplineMode, ToplineMode::Off);
    processor.prepareToPlay (48000.0, 512);
    processor.getPlayer().toggleRecording();
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    processor.getPlayer().noteOnChordSlot (0);
    // 200 blocks of 512 samples at 48 kHz hold the chord for about 2.1 seconds.
    for (int i = 0; i < 200; ++i)
    {
        midi.clear();
        processor.processBlock (buffer, midi);
    }
    processor.getPlayer().noteOffChordSlot (false);
    midi.clear();
    // One more block lets the release pass through the processor before recording is switched off.
    processor.processBlock (buffer, midi);
    processor.getPlayer().toggleRecording();
    ASSERT_TRUE (processor.getPlayer().getRecorder().hasTake());

    const auto chord = processor.getDocument().getEventsSnapshot()[0].notes;
    MidiDragHandleComponent bass (processor, StemType::Bass, "BASS", theme::stemBass, true);
    const auto path = bass.writeDragFile();
    EXPECT_TRUE (juce::File (path).getFileName().startsWith ("KORVU_Bass_92bpm_"));
    const auto pitches = notePitchesIn (path);
    // A lowest note under 52 goes to the bass stem, which then holds just that note; from 52 up
    // the bass file is empty.
    ASSERT_EQ (pitches.size(), chord[0].pitch < 52 ? 1u : 0u) << "only the take's bass note";
    if (! pitches.empty())
    {
        EXPECT_EQ (pitches[0], chord[0].pitch);
    }

    MidiDragHandleComponent chords (processor, StemType::Chords, "CHORDS", theme::stemChords, true);
    // The chord stem gets what the bass did not: a four-note chord with a bass note leaves three.
    EXPECT_EQ (notePitchesIn (chords.writeDragFile()).size(), chord.size() - pitches.size());
}
} // namespace
