/*
 * Runs the command line tool: it parses the arguments, answers help, a bad command or a MIDI
 * analysis at once, and otherwise builds one phrase and writes the outputs asked for. The document
 * and its playback are set up first, then the settings, then the final phrase from a code or a
 * seed. JSON, MIDI, WAV and state follow in that order, all drawn from that same document. The
 * first failure ends the run with status 1, and outputs finished before it stay in place.
 */
#include "AnalysisReport.h"
#include "CliOptions.h"
#include "OfflineRender.h"
#include "PhraseReport.h"

#include "analysis/ProgressionAnalyzer.h"
#include "document/StateEncoder.h"
#include "playback/ExportContent.h"
#include "export/MidiExporter.h"

#include <iostream>

namespace
{
using namespace Korvu;

int fail (const std::string& message)
{
    std::cerr << "korvu-cli: " << message << std::endl;
    return 1;
}

// Zero means "no seed given" in the options, so a drawn zero is thrown away and drawn again.
std::uint32_t freshSeed()
{
    std::uint32_t seed = 0;
    while (seed == 0)
        seed = RandomDraws::readRandomDevice();
    return seed;
}

void applySettings (KorvuDocument& document, const KorvuCli::GenerateOptions& o)
{
    // Walking the whole table means a setting added there is carried over without a change here.
    for (const auto& setting : Settings::table())
        document.setSetting (setting.id, o.setting (setting.id));
}

/** Writes through a temporary file beside the target, so a failure leaves nothing half-written. */
template <typename Write>
bool writeAtomically (const juce::File& target, Write&& write)
{
    // A folder is refused before anything is created on disk.
    if (target.isDirectory())
        return false;
    // Missing parent folders are made here, since the temporary file needs them too.
    if (! target.getParentDirectory().createDirectory())
        return false;

    juce::TemporaryFile temporary (target);
    // The callback gets the temporary file, never the target, and reports failure by returning
    // false. An existing target is replaced only after the callback has succeeded.
    if (! write (temporary.getFile()))
    {
        temporary.deleteTemporaryFile();
        return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

juce::File fileFromArgument (const std::string& path)
{
    // getChildFile() resolves a relative path against the working directory and takes an absolute
    // path as it is.
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path));
}

int analyze (const std::string& path)
{
    const auto file = fileFromArgument (path);
    if (! file.existsAsFile())
        return fail ("cannot read " + path);

    const auto result = ProgressionAnalyzer::analyzeMidiFile (file);
    if (! result.ok())
        return fail (path + ": " + describeAnalysisProblem (result.problem));

    std::cout << KorvuCli::describeAnalysisAsJson (result.progression) << std::flush;
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // Skips the program's own name, so the parser sees only what the user typed.
    std::vector<std::string> arguments (argv + 1, argv + argc);
    const auto command = KorvuCli::parseCommandLine (arguments);

    if (command.kind == KorvuCli::ParsedCommand::Kind::help)
    {
        std::cout << KorvuCli::helpText();
        return 0;
    }
    if (command.kind == KorvuCli::ParsedCommand::Kind::error)
        return fail (command.error);
    if (command.kind == KorvuCli::ParsedCommand::Kind::analyze)
        return analyze (command.analyzePath);

    const auto& options = command.options;
    // The document as a new plug-in instance opens it, played as the plug-in plays it.
    KorvuDocument document;
    PreviewPlayback playback (document);
    // Registered before the first phrase is generated, so the playback is already listening when
    // the phrase and settings change below.
    document.setListener (&playback);
    document.generateNewPhrase (KorvuDocument::kFirstPhraseSeed);
    // Must come before the code or the seed is used, so that the final phrase is made under the
    // user's settings.
    applySettings (document, options);
    if (options.code)
    {
        // The same path as pasting a code in the window.
        const auto result = document.applyProgressionCode (juce::String::fromUTF8 (options.code->c_str()));
        if (! result.applied)
            return fail ("--code: " + result.message.toStdString());
    }
    else
    {
        document.generateNewPhrase (options.seed != 0 ? options.seed : freshSeed());
    }

    if (options.jsonPath)
    {
        const auto json = KorvuCli::describePhraseAsJson (document);
        // A single dash sends the JSON to standard output, and no file is touched.
        if (*options.jsonPath == "-")
        {
            std::cout << json << std::flush;
        }
        else if (! writeAtomically (fileFromArgument (*options.jsonPath),
                                    [&json] (const juce::File& f) { return f.replaceWithText (json); }))
        {
            return fail ("cannot write the JSON file " + *options.jsonPath);
        }
    }

    if (options.midiPath)
    {
        // The recorder belongs to the player that the WAV step below runs, so the MIDI content is
        // taken before offline playback starts.
        const auto content = exportContentOf (document, playback.getPlayer().getRecorder());
        const auto written = writeAtomically (fileFromArgument (*options.midiPath), [&] (const juce::File& f)
        {
            return MidiExporter::writePerformanceMidiToDisk (content.notes, options.stem, content.bpm, content.bars, f,
                                                             content.channels, content.markers, options.midiLayout);
        });
        if (! written)
            return fail ("cannot write the MIDI file " + *options.midiPath);
    }

    if (options.wavPath)
    {
        // The whole phrase is rendered in memory before the target is opened; only the finished
        // audio goes through the temporary file.
        const auto audio = KorvuCli::renderPhraseOffline (document, playback, options.sampleRate);
        const auto written = writeAtomically (fileFromArgument (*options.wavPath), [&] (const juce::File& f)
        {
            return KorvuCli::writeWav (audio, options.sampleRate, f);
        });
        if (! written)
            return fail ("cannot write the WAV file " + *options.wavPath);
    }

    if (options.statePath)
    {
        // Encoded before the writer runs, so the callback only has to store finished bytes.
        const auto state = StateEncoder::encode (document.saveState());
        const auto written = writeAtomically (fileFromArgument (*options.statePath),
                                              [&state] (const juce::File& f) { return f.replaceWithData (state.getData(), state.getSize()); });
        if (! written)
            return fail ("cannot write the state file " + *options.statePath);
    }

    return 0;
}
