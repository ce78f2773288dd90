// korvu_host_reference: what the hosted plug-in is checked against, taken
// from Korvu's own processor in a process of its own (the hosting test links
// a JUCE built for hosting, which cannot share a binary with the plug-in
// code's JUCE).
//
// Usage: korvu_host_reference --bpm <bpm>
// Prints, one item a line:
//   phraseBeats <beats>
//   defaultSeed <seed>
//   schedule <name> <count>, then <count> lines "<beat> <pitch> <velocity> <on> <stem>"
//   state <name> <MemoryBlock base64>
// for the default-constructed processor once a host has set the given bpm
// ("default": its phrase stays, the performance is rendered at the tempo) and
// phrases generated at the given bpm with seeds 1337 and 4242 ("seed1337",
// "seed4242").

#include "processor/PluginProcessor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
using Korvu::KorvuAudioProcessor;

void printSchedule (const char* name, const KorvuAudioProcessor& processor)
{
    const auto events = processor.getDocument().getScheduledEventsSnapshot();
    std::printf ("schedule %s %zu\n", name, events.size());
    for (const auto& e : events)
        std::printf ("%.17g %d %d %d %d\n", e.beat, e.pitch, e.velocity, e.isNoteOn ? 1 : 0, (int) e.stem);
}

void printState (const char* name, KorvuAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    std::printf ("state %s %s\n", name, state.toBase64Encoding().toRawUTF8());
}

std::unique_ptr<KorvuAudioProcessor> generated (double bpm, std::uint32_t seed)
{
    auto processor = std::make_unique<KorvuAudioProcessor>();
    processor->getDocument().setSetting (Korvu::SettingId::bpm, bpm);
    processor->getDocument().generateNewPhrase (seed);
    return processor;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3 || std::strcmp (argv[1], "--bpm") != 0)
    {
        std::fprintf (stderr, "usage: korvu_host_reference --bpm <bpm>\n");
        return 2;
    }
    const double bpm = std::atof (argv[2]);

    const juce::ScopedJuceInitialiser_GUI juce;

    KorvuAudioProcessor defaultInstance;
    std::printf ("phraseBeats %.17g\n", 4.0 * defaultInstance.getDocument().settings().getLengthBars());
    std::printf ("defaultSeed %u\n", (unsigned) defaultInstance.getDocument().getCurrentSeed());
    // What the hosted plug-in's tempo follower renders (setBpm renders the same performance).
    defaultInstance.getDocument().setSetting (Korvu::SettingId::bpm, bpm);
    printSchedule ("default", defaultInstance);

    printSchedule ("seed1337", *generated (bpm, 1337));

    auto other = generated (bpm, 4242);
    printSchedule ("seed4242", *other);
    printState ("seed4242", *other);
    return 0;
}
