#include "CliOptions.h"
#include "OfflineRender.h"
#include "PhraseReport.h"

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

std::uint32_t freshSeed()
{
    std::uint32_t seed = 0;
    while (seed == 0)
        seed = RandomDraws::readRandomDevice();
    return seed;
}

void applySettings (KorvuAudioProcessor& processor, const KorvuCli::GenerateOptions& o)
{
    processor.setKeyRoot (static_cast<KeyRoot> (o.key));
    processor.setScaleType (static_cast<ScaleType> (o.scale));
    processor.setMoodType (static_cast<MoodType> (o.mood));
    processor.setPhrasingMode (static_cast<PhrasingMode> (o.phrasing));
    processor.setLengthBars (o.bars);
    processor.setSpice (o.spice);
    processor.setSpread (o.spread);
    processor.setBpm (o.bpm);
    processor.setPlayStyle (static_cast<PlayStyle> (o.playStyle));
    processor.setArpPattern (static_cast<ArpPattern> (o.arpPattern));
    processor.setBassStyle (static_cast<BassStyle> (o.bassStyle));
    processor.setToplineMode (static_cast<ToplineMode> (o.topline));
    processor.setEnergyArc (static_cast<EnergyArc> (o.energyArc));
    processor.setMotion (o.motion);
    processor.setFeel (o.feel);
    processor.setOctaveShift (o.octave);
    processor.setInstrumentPreset (static_cast<InstrumentPreset> (o.preset));
    processor.setSpace (o.space);
    for (const auto stem : { StemType::Chords, StemType::Bass, StemType::Topline })
        processor.setStemChannel (stem, o.channels[(size_t) stem]);
}

/** Writes through a temporary file beside the target, so a failure leaves nothing half-written. */
template <typename Write>
bool writeAtomically (const juce::File& target, Write&& write)
{
    if (target.isDirectory())
        return false;
    if (! target.getParentDirectory().createDirectory())
        return false;

    juce::TemporaryFile temporary (target);
    if (! write (temporary.getFile()))
    {
        temporary.deleteTemporaryFile();
        return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

juce::File fileFromArgument (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path));
}
} // namespace

int main (int argc, char* argv[])
{
    std::vector<std::string> arguments (argv + 1, argv + argc);
    const auto command = KorvuCli::parseCommandLine (arguments);

    if (command.kind == KorvuCli::ParsedCommand::Kind::help)
    {
        std::cout << KorvuCli::helpText();
        return 0;
    }
    if (command.kind == KorvuCli::ParsedCommand::Kind::error)
        return fail (command.error);

    const auto& options = command.options;
    KorvuAudioProcessor processor;
    applySettings (processor, options);
    processor.generateNewPhrase (options.seed != 0 ? options.seed : freshSeed());

    if (options.jsonPath)
    {
        const auto json = KorvuCli::describePhraseAsJson (processor);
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
        const auto notes = processor.getPerformedNotesSnapshot();
        const auto written = writeAtomically (fileFromArgument (*options.midiPath), [&] (const juce::File& f)
        {
            return MidiExporter::writePerformanceMidiToDisk (notes, options.stem, processor.getBpm(),
                                                             processor.getLengthBars(), f, processor.getStemChannels());
        });
        if (! written)
            return fail ("cannot write the MIDI file " + *options.midiPath);
    }

    if (options.wavPath)
    {
        const auto audio = KorvuCli::renderPhraseOffline (processor, options.sampleRate);
        const auto written = writeAtomically (fileFromArgument (*options.wavPath), [&] (const juce::File& f)
        {
            return KorvuCli::writeWav (audio, options.sampleRate, f);
        });
        if (! written)
            return fail ("cannot write the WAV file " + *options.wavPath);
    }

    return 0;
}
