/*
 * Starts the built command-line tool as a separate process and compares what it prints and writes
 * with a KorvuAudioProcessor driven inside the test. Each run goes through runCli, which returns
 * the exit code and the combined output, and the Cli fixture gives each test a temporary folder
 * for its files. Phrases are compared through JSON, so a run has to succeed and parse before its
 * arrays are measured and then walked in step with the processor's snapshots. The analyze tests go
 * the other way and hand the tool a MIDI file built here.
 */
#include "processor/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace Korvu;

namespace
{
// The exit code stays at -1 if the pipe cannot be opened or the process does not exit normally, so
// a check for 0 fails in those cases too.
struct RunResult
{
    int exitCode = -1;
    std::string output;  // standard output and error together
};

// The command line is run by a shell, which splits the arguments at spaces, so a value or path
// containing a space would need its own quotes. Standard error is merged into the output, so a
// test that parses the output as JSON also relies on nothing else being printed.
RunResult runCli (const std::string& arguments)
{
    RunResult result;
    const std::string command = std::string (KORVU_CLI_PATH) + " " + arguments + " 2>&1";
    FILE* pipe = popen (command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    // Reads until the tool closes its end of the pipe, and only then is pclose called. Waiting for
    // the exit first could hang once a long JSON text had filled the pipe.
    while (const size_t n = fread (buffer, 1, sizeof (buffer), pipe))
        result.output.append (buffer, n);
    const int status = pclose (pipe);
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    return result;
}

// The temporary file object only picks an unused name; SetUp turns it into a folder and TearDown
// removes it with whatever the tool wrote there. The path helper returns full paths, so the tool's
// working directory does not matter.
class Cli : public ::testing::Test
{
protected:
    juce::TemporaryFile folder;
    void SetUp() override { folder.getFile().createDirectory(); }
    void TearDown() override { folder.getFile().deleteRecursively(); }
    std::string path (const char* name) const { return folder.getFile().getChildFile (name).getFullPathName().toStdString(); }
};

TEST_F (Cli, TheSameSeedGivesTheSameJsonAndMidi)
{
    const std::string settings = " --key Eb --mood jazz --bars 4 --play-style morphing --seed 4242";
    ASSERT_EQ (runCli ("generate" + settings + " --json " + path ("a.json") + " --midi " + path ("a.mid")).exitCode, 0);
    ASSERT_EQ (runCli ("generate" + settings + " --json " + path ("b.json") + " --midi " + path ("b.mid")).exitCode, 0);

    const juce::File a (path ("a.json")), b (path ("b.json"));
    EXPECT_EQ (a.loadFileAsString(), b.loadFileAsString());
    EXPECT_TRUE (juce::File (path ("a.mid")).hasIdenticalContentTo (juce::File (path ("b.mid"))));
    // Two empty files would also be identical, so the size shows that there was something to
    // compare.
    EXPECT_GT (juce::File (path ("a.mid")).getSize(), 100);
}

// Passes some settings to the tool as names and some as numbers, and sets the same values on a
// processor through its enums: key 9 is A, and play style 2 is GuitarStrum. Both then generate
// from seed 99 and must agree on the chords and on the performed notes.
TEST_F (Cli, TheJsonIsWhatTheProcessorPlays)
{
    const auto run = runCli ("generate --key 9 --scale minor --mood dark --phrasing groove --bars 6 --spice 0.7 --spread 0.55"
                             " --bpm 104.5 --seed 99 --play-style 2 --arp cascade --bass-style walking --topline melodic"
                             " --arc swell --motion 0.8 --feel 0.3 --octave -1");
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto json = juce::JSON::parse (juce::String (run.output));
    ASSERT_TRUE (json.isObject()) << run.output;

    KorvuAudioProcessor processor;
    processor.getDocument().setSetting (SettingId::key, KeyRoot::A);
    processor.getDocument().setSetting (SettingId::scale, ScaleType::Minor);
    processor.getDocument().setSetting (SettingId::mood, MoodType::DarkCinematic);
    processor.getDocument().setSetting (SettingId::phrasing, PhrasingMode::Groove);
    processor.getDocument().setSetting (SettingId::lengthBars, 6);
    processor.getDocument().setSetting (SettingId::spice, 0.7f);
    processor.getDocument().setSetting (SettingId::spread, 0.55f);
    processor.getDocument().setSetting (SettingId::bpm, 104.5);
    processor.getDocument().setSetting (SettingId::playStyle, PlayStyle::GuitarStrum);
    processor.getDocument().setSetting (SettingId::arpPattern, ArpPattern::Cascade);
    processor.getDocument().setSetting (SettingId::bassStyle, BassStyle::Walking);
    processor.getDocument().setSetting (SettingId::toplineMode, ToplineMode::Melodic);
    processor.getDocument().setSetting (SettingId::energyArc, EnergyArc::Swell);
    processor.getDocument().setSetting (SettingId::motion, 0.8f);
    processor.getDocument().setSetting (SettingId::feel, 0.3f);
    processor.getDocument().setSetting (SettingId::octaveShift, -1);
    // Generating comes last, so that the phrase for seed 99 is made from the settings above and
    // not from the start-up ones.
    processor.getDocument().generateNewPhrase (99u);

    EXPECT_EQ ((int) json["seed"], 99);
    const auto settings = json["settings"];
    EXPECT_EQ ((int) settings["key"], 9);
    EXPECT_EQ ((int) settings["lengthBars"], 6);
    // The spice is a float, and 0.7f widened to a double is not equal to the double 0.7, so the
    // JSON number is narrowed before the comparison. 104.5 is exact in binary and needs no such
    // step.
    EXPECT_EQ ((float) (double) settings["spice"], 0.7f);
    EXPECT_EQ ((double) settings["bpm"], 104.5);
    EXPECT_EQ ((int) settings["octaveShift"], -1);
    EXPECT_EQ ((int) settings["arpPattern"], 4);

    const auto events = processor.getDocument().getEventsSnapshot();
    const auto* jsonEvents = json["events"].getArray();
    ASSERT_NE (jsonEvents, nullptr);
    // The sizes must match before the loop, because it uses one index for both lists.
    ASSERT_EQ ((size_t) jsonEvents->size(), events.size());
    for (size_t i = 0; i < events.size(); ++i)
    {
        const auto& e = (*jsonEvents)[(int) i];
        EXPECT_EQ ((int) e["root"], events[i].spec.root);
        EXPECT_EQ ((int) e["quality"], (int) events[i].spec.quality);
        EXPECT_EQ (e["name"].toString().toStdString(), events[i].spec.getDisplayName (true));
        EXPECT_EQ ((double) e["startBeat"], events[i].startBeat) << "doubles read back exactly";
        const auto* notes = e["notes"].getArray();
        ASSERT_EQ ((size_t) notes->size(), events[i].notes.size());
        // Reads notes 0 and 1 of each event, so an event needs at least two notes. The bass note
        // has to come first in the list.
        EXPECT_EQ ((double) (*notes)[1]["offsetBeats"], events[i].notes[1].offsetBeats);
        EXPECT_EQ ((bool) (*notes)[0]["isBass"], true);
    }

    // The events hold the chords, while the performance holds the notes as played, so matching
    // events alone would not prove that the play style, bass and topline agree.
    const auto performed = processor.getDocument().getPerformedNotesSnapshot();
    const auto* jsonNotes = json["performance"].getArray();
    ASSERT_EQ ((size_t) jsonNotes->size(), performed.size());
    for (size_t i = 0; i < performed.size(); ++i)
    {
        const auto& n = (*jsonNotes)[(int) i];
        EXPECT_EQ ((int) n["pitch"], performed[i].pitch);
        EXPECT_EQ ((double) n["startBeat"], performed[i].startBeat);
        EXPECT_EQ ((double) n["lengthBeats"], performed[i].lengthBeats);
        EXPECT_EQ ((int) n["stem"], (int) performed[i].stem);
    }
}

TEST_F (Cli, WithoutASeedItDrawsOneThatReproducesThePhrase)
{
    const auto first = runCli ("generate --bars 2");
    ASSERT_EQ (first.exitCode, 0);
    const auto json = juce::JSON::parse (juce::String (first.output));
    // Seeds go up to 4294967295, which does not fit in an int, so the value is read as 64 bits.
    // The parser leaves the seed at 0 when none is given; the tool must report the one it drew in
    // its place.
    const auto seed = (juce::int64) json["seed"];
    EXPECT_NE (seed, 0);

    const auto again = runCli ("generate --bars 2 --seed " + std::to_string (seed));
    // Compares the whole printed text, so the seed option must not leave any other trace in the
    // JSON.
    EXPECT_EQ (again.output, first.output);
}

// The state file is checked in two steps: first that it is the binary XML block a JUCE plugin
// hands to its host, then that a processor loading it ends up with the schedule the tool wrote to
// its JSON in the same run.
TEST_F (Cli, TheStateFileIsWhatAHostSavesAndRestoresThePhrase)
{
    const auto run = runCli ("generate --key Eb --mood jazz --bars 4 --bpm 120 --seed 4242 --state " + path ("korvu.state")
                             + " --json " + path ("phrase.json"));
    ASSERT_EQ (run.exitCode, 0) << run.output;

    juce::MemoryBlock state;
    ASSERT_TRUE (juce::File (path ("korvu.state")).loadFileAsData (state));
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr) << "a JUCE binary XML block";
    EXPECT_TRUE (xml->hasTagName ("KorvuState"));
    EXPECT_EQ (xml->getIntAttribute ("lengthBars"), 4);

    // A fresh instance holds the start-up phrase; the state replaces it with the written one.
    KorvuAudioProcessor processor;
    const auto startUp = processor.getDocument().getScheduledEventsSnapshot();
    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (processor.getDocument().getCurrentSeed(), 4242u);
    EXPECT_EQ (processor.getDocument().settings().getKeyRoot(), KeyRoot::EFlat);
    EXPECT_EQ (processor.getDocument().settings().getBpm(), 120.0);

    const auto restored = processor.getDocument().getScheduledEventsSnapshot();
    const auto json = juce::JSON::parse (juce::File (path ("phrase.json")));
    const auto* schedule = json["schedule"].getArray();
    ASSERT_NE (schedule, nullptr);
    ASSERT_EQ ((size_t) schedule->size(), restored.size());
    // Without this, two empty schedules would pass, because the loop below would have nothing to
    // compare.
    EXPECT_NE (restored.size(), 0u);
    for (size_t i = 0; i < restored.size(); ++i)
    {
        const auto& e = (*schedule)[(int) i];
        EXPECT_EQ ((double) e["beat"], restored[i].beat) << i;
        EXPECT_EQ ((int) e["pitch"], restored[i].pitch) << i;
        EXPECT_EQ ((bool) e["noteOn"], restored[i].isNoteOn) << i;
        EXPECT_EQ ((int) e["stem"], (int) restored[i].stem) << i;
    }
    // Shows that the match comes from the loaded state and not from a start-up phrase that
    // happened to be the same. The sizes are compared first because std::equal is given no end for
    // the second list and would read past it if that list were shorter.
    const bool sameAsStartUp = startUp.size() == restored.size()
        && std::equal (startUp.begin(), startUp.end(), restored.begin(),
                       [] (const auto& a, const auto& b) { return a.beat == b.beat && a.pitch == b.pitch; });
    EXPECT_FALSE (sameAsStartUp);
}

/** The performed notes of the tool's JSON. */
std::vector<PerformedNote> performanceOf (const juce::var& json)
{
    // Without a "performance" array the result is an empty list, so callers compare it with notes
    // already known to be present. The values are filled in by position and must follow the order
    // of PerformedNote's fields.
    std::vector<PerformedNote> notes;
    if (const auto* list = json["performance"].getArray())
        for (const auto& n : *list)
            notes.push_back ({ (int) n["pitch"], (int) n["velocity"], (double) n["startBeat"], (double) n["lengthBeats"],
                               static_cast<StemType> ((int) n["stem"]), (int) n["slotIndex"] });
    return notes;
}

TEST_F (Cli, ACodeGivesTheSameNotesInTheProcessorItCameFromAFreshOneAndTheTool)
{
    // Each change runs after the phrase has been generated. The edited case replaces the chord in
    // slot 0 and mutates the phrase, so its code has to carry more than the seed and settings that
    // were passed in.
    const std::vector<std::pair<const char*, std::function<void (KorvuAudioProcessor&)>>> phrases {
        { "as generated", [] (KorvuAudioProcessor&) {} },
        { "edited", [] (KorvuAudioProcessor& p)
          {
              p.getDocument().replaceChordSlot (0, { 2, 6, ChordQuality::Dominant9, -1, true }, true);
              p.getDocument().mutateCurrentPhrase();
          } },
    };

    for (const auto& [what, change] : phrases)
    {
        SCOPED_TRACE (what);
        KorvuAudioProcessor original;
        original.getDocument().setSetting (SettingId::key, KeyRoot::FSharp);
        original.getDocument().setSetting (SettingId::scale, ScaleType::Dorian);
        original.getDocument().setSetting (SettingId::mood, MoodType::NeoSoulLush);
        original.getDocument().setSetting (SettingId::lengthBars, 5);
        original.getDocument().setSetting (SettingId::spice, 0.71f);
        original.getDocument().setSetting (SettingId::bassStyle, BassStyle::Walking);
        original.getDocument().setSetting (SettingId::toplineMode, ToplineMode::Spark);
        original.getDocument().setSetting (SettingId::bpm, 87.5);
        original.getDocument().generateNewPhrase (31337u);
        change (original);
        const auto code = original.getDocument().getProgressionCode();
        const auto notes = original.getDocument().getPerformedNotesSnapshot();
        // An empty phrase would make the comparisons below pass without proving anything.
        ASSERT_FALSE (notes.empty());

        KorvuAudioProcessor pasted;
        ASSERT_TRUE (pasted.getDocument().applyProgressionCode (code).applied);
        // The second processor gets nothing but the code, so the settings made on the first one
        // have to arrive through it. The chords are compared as well as the notes.
        EXPECT_EQ (pasted.getDocument().getPerformedNotesSnapshot(), notes);
        EXPECT_EQ (pasted.getDocument().getEventsSnapshot(), original.getDocument().getEventsSnapshot());

        const auto run = runCli ("generate --code " + code.toStdString());
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto json = juce::JSON::parse (juce::String (run.output));
        EXPECT_EQ (performanceOf (json), notes);
        EXPECT_EQ (json["code"].toString(), code) << "the JSON reports the code it reproduces";
        EXPECT_EQ ((juce::int64) json["seed"], (juce::int64) original.getDocument().getCurrentSeed());
    }
}

// A code already fixes the seed and the settings behind the phrase, so it cannot be combined with
// an option that sets one of them again. Options that only affect the channel or the sound can
// still be added.
TEST_F (Cli, ACodeTakesThePlaceOfTheSeedAndTheSettingsThatShapeThePhrase)
{
    const auto first = runCli ("generate --seed 5 --key d --mood dark --bars 3");
    ASSERT_EQ (first.exitCode, 0);
    const auto code = juce::JSON::parse (juce::String (first.output))["code"].toString().toStdString();
    ASSERT_FALSE (code.empty());

    // The same JSON back from the code alone; routing and sound options still apply.
    EXPECT_EQ (runCli ("generate --code " + code).output, first.output);
    const auto routed = runCli ("generate --code " + code + " --bass-channel 4 --preset 2");
    EXPECT_EQ (routed.exitCode, 0) << routed.output;

    // Each of these sets something the code already holds. The tool must stop with an explanation
    // and not quietly let one of the two win.
    for (const char* clash : { "--seed 9", "--key e", "--bars 4", "--bpm 100", "--play-style sustained" })
    {
        const auto run = runCli ("generate --code " + code + " " + clash);
        EXPECT_NE (run.exitCode, 0) << clash;
        EXPECT_NE (run.output.find ("--code holds the seed and every setting that shapes the phrase; leave out"), std::string::npos)
            << run.output;
    }
}

// The message is a piece of text to look for in the output, not the whole line, so a case can
// leave out the part that lists the allowed values.
struct BadInput
{
    const char* arguments;
    const char* message;
};

// Cli is already a GoogleTest fixture, so only the parameter interface is added. Deriving from
// TestWithParam as well would bring in a second Test base.
class CliErrors : public Cli, public ::testing::WithParamInterface<BadInput> {};

TEST_P (CliErrors, PrintOneLineAndExitNonZero)
{
    const auto run = runCli (GetParam().arguments);
    EXPECT_NE (run.exitCode, 0);
    EXPECT_NE (run.output.find (GetParam().message), std::string::npos) << run.output;
    // The output holds both streams, so a single line break also means that no help text and no
    // JSON came with the message.
    EXPECT_EQ (std::count (run.output.begin(), run.output.end(), '\n'), 1) << run.output;
}

// Several cases sit just past a limit, such as mood 12 where 11 is the last. Seed -1 must not wrap
// round to a large unsigned value, and "inf" is refused even though common number parsers accept
// it. The write failures use paths under /proc, where Linux lets nobody create folders, so they
// fail whatever rights the tests run with.
INSTANTIATE_TEST_SUITE_P (BadInputs, CliErrors, ::testing::Values (
    BadInput { "", "no command given" },
    BadInput { "explode", "unknown command explode" },
    BadInput { "generate --colour red", "unknown option --colour" },
    BadInput { "generate --key", "missing value for --key" },
    BadInput { "generate --spice lots", "--spice expects a number (got lots)" },
    BadInput { "generate --bars 40", "--bars must be between 1 and 16 (got 40)" },
    BadInput { "generate --mood 12", "--mood must be 0..11" },
    BadInput { "generate --key H", "--key must be" },
    BadInput { "generate --play-style b", "--play-style must be" },
    BadInput { "generate --seed -1", "--seed must be between 0 and 4294967295" },
    BadInput { "generate --bpm inf", "--bpm expects a number" },
    BadInput { "generate --code KORVU-AAAAAAAAAAAAAAAA", "--code: The progression code is damaged" },
    BadInput { "generate --code C-Am-F-G", "--code: This is not a Korvu progression code" },
    BadInput { "generate --midi-format type1", "--midi-format must be 0 or 1 (got type1)" },
    BadInput { "generate --midi /proc/no/such/take.mid", "cannot write the MIDI file" },
    BadInput { "generate --state /proc/no/such/korvu.state", "cannot write the state file" }));

// One output can be written and the other cannot, because a folder already has the name meant for
// the WAV file. That folder must stay as it is, still a folder and still empty.
TEST_F (Cli, AFailedWriteLeavesNothingBehind)
{
    const auto blocked = folder.getFile().getChildFile ("taken");
    blocked.createDirectory();  // a folder where the file should go
    const auto run = runCli ("generate --json " + path ("good.json") + " --wav " + blocked.getFullPathName().toStdString());
    EXPECT_NE (run.exitCode, 0);
    EXPECT_NE (run.output.find ("cannot write the WAV file"), std::string::npos);
    EXPECT_TRUE (blocked.isDirectory());
    EXPECT_EQ (blocked.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // A finished good.json may be there, but no other file may be. The search does not go into
    // subfolders and skips the "taken" folder itself.
    for (const auto& f : folder.getFile().findChildFiles (juce::File::findFiles, false))
        EXPECT_EQ (f.getFileName(), "good.json") << "no temporary file is left";
}

// The list is kept by hand, so an option added to the tool has to be added here before its help
// text is covered.
TEST_F (Cli, HelpListsEveryOption)
{
    const auto run = runCli ("--help");
    EXPECT_EQ (run.exitCode, 0);
    for (const char* option : { "--key", "--scale", "--mood", "--phrasing", "--bars", "--spice", "--spread", "--bpm", "--seed",
                                "--play-style", "--arp", "--bass-style", "--topline", "--arc", "--motion", "--feel", "--octave",
                                "--preset", "--space", "--code", "--json", "--midi", "--stem", "--midi-format", "--wav", "--sample-rate", "--state" })
        EXPECT_NE (run.output.find (option), std::string::npos) << option;
}

TEST_F (Cli, TheWavHasOnePassPlusTheTailAndIsNotSilent)
{
    const auto target = path ("take.wav");
    const auto run = runCli ("generate --bars 1 --bpm 120 --sample-rate 44100 --preset 1 --seed 5 --wav " + target);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    juce::WavAudioFormat format;
    // The format takes over the input stream: the reader deletes it later, and the last argument
    // has it deleted at once if no reader can be made. The test therefore never frees it.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::FileInputStream (juce::File (target)), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    // One bar at 120 bpm is 2 s, plus 2.5 s of tail.
    EXPECT_NEAR ((double) reader->lengthInSamples, 4.5 * 44100.0, 1.0);

    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    // Listens only to the first 88200 samples of the left channel, the two seconds in which the
    // bar plays, so sound in the tail alone would not count.
    EXPECT_GT (audio.getMagnitude (0, 0, (int) (2.0 * 44100)), 0.01f);
    EXPECT_LE (audio.getMagnitude (0, audio.getNumSamples()), 1.0f);
}
} // namespace

namespace
{
/** Dm7 | G7 | Cmaj7 | Cmaj7 as held block chords at 110 bpm, with a drum track. */
juce::MemoryBlock twoFiveOneFile()
{
    // Times are counted in beats and multiplied by 480 ticks when an event is added. G7, for
    // example, starts at beat 4, tick 1920, and ends at tick 3840. The last chord lasts 8 beats,
    // so the two bars of Cmaj7 are one held chord and the file has three chords in four bars.
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    juce::MidiMessageSequence conductor, chords, drums;
    conductor.addEvent (juce::MidiMessage::tempoMetaEvent (545455), 0.0);
    const std::vector<std::vector<int>> voicings { { 50, 53, 57, 60 }, { 43, 53, 59, 62 }, { 48, 52, 55, 59 } };
    const double lengths[] { 4.0, 4.0, 8.0 };
    double at = 0.0;
    for (size_t i = 0; i < voicings.size(); ++i)
    {
        for (int pitch : voicings[i])
        {
            chords.addEvent (juce::MidiMessage::noteOn (1, pitch, (juce::uint8) 90), at * 480.0);
            chords.addEvent (juce::MidiMessage::noteOff (1, pitch), (at + lengths[i]) * 480.0);
        }
        at += lengths[i];
    }
    // Channel 10 is the percussion channel in General MIDI. Pitch 42 would be an F sharp if it
    // were read as a note, which belongs to none of the three chords, so the analysis has to leave
    // this track out.
    for (int beat = 0; beat < 16; ++beat)
    {
        drums.addEvent (juce::MidiMessage::noteOn (10, 42, (juce::uint8) 100), beat * 480.0);
        drums.addEvent (juce::MidiMessage::noteOff (10, 42), beat * 480.0 + 60.0);
    }
    for (auto* track : { &conductor, &chords, &drums })
    {
        track->sort();
        file.addTrack (*track);
    }
    juce::MemoryOutputStream out;
    // Format 1 keeps the three tracks separate, with the tempo in the first one.
    file.writeTo (out, 1);
    return out.getMemoryBlock();
}

// Lists the names in the order the object stores them, so comparing two results checks the order
// of the fields as well as their names. A value that is not an object gives an empty list.
juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;
    if (auto* o = object.getDynamicObject())
        for (const auto& p : o->getProperties())
            keys.add (p.name.toString());
    return keys;
}
} // namespace

// Writes the built progression to a file, has the tool analyze it and checks the key, length,
// tempo and chords it finds. The event fields are then held against those of a generated phrase,
// so a reader of one can read the other.
TEST_F (Cli, AnalyzePrintsTheImportedProgressionInGeneratesEventForm)
{
    const juce::File midi (path ("251.mid"));
    const auto bytes = twoFiveOneFile();
    ASSERT_TRUE (midi.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto run = runCli ("analyze " + midi.getFullPathName().toStdString());
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto json = juce::JSON::parse (juce::String (run.output));
    ASSERT_TRUE (json.isObject()) << run.output;

    EXPECT_EQ ((int) json["key"], 0);
    EXPECT_EQ (json["keyName"].toString(), "C");
    EXPECT_EQ ((int) json["scale"], (int) ScaleType::Major);
    EXPECT_EQ (json["scaleName"].toString(), "Major");
    EXPECT_EQ ((int) json["lengthBars"], 4);
    // 60000000 / 545455 is about 109.9999, so the printed tempo has to be rounded to give 110.
    EXPECT_DOUBLE_EQ ((double) json["bpm"], 110.0);  // 545455 microseconds a beat, as the file stores it

    const auto* events = json["events"].getArray();
    ASSERT_NE (events, nullptr);
    ASSERT_EQ (events->size(), 3);
    const char* names[] { "Dm7", "G7", "Cmaj7" };
    const double starts[] { 0.0, 4.0, 8.0 };
    // Degrees count from 0 within the scale, so in C major D is 1, G is 4 and C is 0.
    const int degrees[] { 1, 4, 0 };
    for (int i = 0; i < 3; ++i)
    {
        const auto& e = (*events)[i];
        EXPECT_EQ (e["name"].toString(), names[i]);
        EXPECT_DOUBLE_EQ ((double) e["startBeat"], starts[i]);
        EXPECT_TRUE ((bool) e["locked"]);
        EXPECT_EQ ((int) e["degree"], degrees[i]);
    }

    // The same fields, in the same order, as generate's events.
    const auto generated = juce::JSON::parse (juce::String (runCli ("generate --seed 7 --bars 1").output));
    ASSERT_TRUE (generated["events"].isArray());
    EXPECT_EQ (keysOf ((*events)[0]), keysOf (generated["events"][0]));
}

// Covers a file with the wrong content, a file that does not exist and a wrong number of
// arguments. Each must end with exit code 1, and the first two must give different reasons.
TEST_F (Cli, AnalyzeExplainsAFileItCannotUse)
{
    const juce::File garbage (path ("noise.mid"));
    ASSERT_TRUE (garbage.replaceWithText ("not a MIDI file at all"));

    const auto notMidi = runCli ("analyze " + garbage.getFullPathName().toStdString());
    EXPECT_EQ (notMidi.exitCode, 1);
    EXPECT_NE (notMidi.output.find ("not a MIDI file"), std::string::npos) << notMidi.output;
    // No opening brace may appear, which shows that the tool did not start printing JSON before it
    // gave up.
    EXPECT_EQ (notMidi.output.find ('{'), std::string::npos) << notMidi.output;

    const auto missing = runCli ("analyze " + path ("missing.mid"));
    EXPECT_EQ (missing.exitCode, 1);
    EXPECT_NE (missing.output.find ("cannot read"), std::string::npos) << missing.output;

    EXPECT_EQ (runCli ("analyze").exitCode, 1);
    EXPECT_EQ (runCli ("analyze a.mid b.mid").exitCode, 1);
    EXPECT_NE (runCli ("--help").output.find ("korvu-cli analyze FILE.mid"), std::string::npos);
}
