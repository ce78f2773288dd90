/*
 * Loads a built plug-in through JUCE's VST3 or LV2 hosting, runs blocks through it while recording
 * the notes it sends, and polls its saved state for the tempo it has rendered at. PluginHost does
 * the LV2 setup once in its constructor, and create then hands out instances that are already
 * prepared. BlockRunner and RenderedTempoWatch only keep a reference to such an instance, so it
 * must outlive them. Failures come back as error text, null or nullopt.
 */
#include "HostedPlugin.h"

#include "HostStateWrapping.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace KorvuHostTest
{

// The parameterised tests build their names from this text, and GoogleTest accepts only letters,
// digits and underscores there.
const char* getFormatName (Format format)
{
    return format == Format::vst3 ? "VST3" : "LV2";
}

namespace
{
    /** The message manager hosting needs, for the whole test run. It goes
        before the process exits: JUCE's shutdown list is a static that may be
        gone by the time other statics are destroyed. */
    class JuceEnvironment : public ::testing::Environment
    {
    public:
        void SetUp() override { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
        void TearDown() override { initialiser.reset(); }

    private:
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
    };

    // GoogleTest takes ownership of the environment, so nothing here deletes it. Registering it
    // from a static's initialiser has it in place before the tests run.
    [[maybe_unused]] auto* const juceEnvironment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment);

    /** Links the built LV2 bundle into the private HOME's ~/.lv2; refuses a HOME that is not the test's own. */
    juce::String installLv2Bundle()
    {
        const auto* home = std::getenv ("HOME");
        // Checked before anything is written, so that a run outside ctest puts no link into a
        // user's real ~/.lv2.
        if (home == nullptr || juce::File (home) != juce::File (KORVU_HOST_TEST_HOME))
            return "HOME is not the test's private home " KORVU_HOST_TEST_HOME " (run the test through ctest)";

        const juce::File bundle (KORVU_LV2_BUNDLE);
        if (! bundle.isDirectory())
            return "no LV2 bundle at " KORVU_LV2_BUNDLE;

        const auto link = juce::File (KORVU_HOST_TEST_HOME).getChildFile (".lv2").getChildFile (bundle.getFileName());
        if (! link.getParentDirectory().createDirectory())
            return "cannot create " + link.getParentDirectory().getFullPathName();
        // Called on the target, with the link as the argument. The true replaces a link left by an
        // earlier PluginHost, so the setup can be repeated.
        if (! bundle.createSymbolicLink (link, true))
            return "cannot link " + link.getFullPathName();
        return {};
    }
} // namespace

PluginHost::PluginHost()
{
    // The link is made before the LV2 format exists, so the bundle is there whenever that format
    // looks. A failure is kept for create to report, and it stops VST3 instances as well.
    setupError = installLv2Bundle();
    formats.addFormat (new juce::VST3PluginFormat());
    formats.addFormat (new juce::LV2PluginFormat());
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::create (Format format, double sampleRate, int maximumBlockSize,
                                                               juce::String& error)
{
    if (setupError.isNotEmpty())
    {
        error = setupError;
        return nullptr;
    }

    const juce::String formatName = format == Format::vst3 ? "VST3" : "LV2";
    // VST3 plug-ins are looked up by bundle path, LV2 ones by URI.
    const juce::String identifier = format == Format::vst3 ? KORVU_VST3_BUNDLE : KORVU_LV2_URI;

    for (auto* pluginFormat : formats.getFormats())
    {
        if (pluginFormat->getName() != formatName)
            continue;

        juce::OwnedArray<juce::PluginDescription> found;
        pluginFormat->findAllTypesForFile (found, identifier);
        if (found.isEmpty())
        {
            error = formatName + " host finds no plug-in at " + identifier;
            return nullptr;
        }

        auto instance = formats.createPluginInstance (*found[0], sampleRate, maximumBlockSize, error);
        if (instance == nullptr)
            return nullptr;

        // The buses are settled before prepareToPlay, which sets up processing for them. Calling
        // releaseResources is left to the caller.
        instance->enableAllBuses();
        instance->prepareToPlay (sampleRate, maximumBlockSize);
        return instance;
    }

    error = "no " + formatName + " format";
    return nullptr;
}

BlockRunner::BlockRunner (juce::AudioPluginInstance& instanceIn, int maximumBlockSize)
    : instance (instanceIn)
{
    // processBlock works in place, so one buffer must hold the larger of the input and output
    // counts: 0 in and 2 out gives 2 channels, and no audio at all still gives 1.
    const int channels = std::max ({ instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels(), 1 });
    buffer.setSize (channels, maximumBlockSize);
    midi.ensureSize (8192);
    output.reserve (1 << 16);
}

void BlockRunner::process (juce::int64 wallStart, int numSamples, const juce::MidiBuffer& input)
{
    // The last argument keeps the allocation when the block shrinks, so sizes can vary from call
    // to call without new memory. The old contents are not kept, hence the clear.
    buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
    buffer.clear();
    midi.clear();
    midi.addEvents (input, 0, numSamples, 0);
    // The same MIDI buffer carries the input in and the plug-in's output back, so the loop below
    // reads what the call left in it.
    instance.processBlock (buffer, midi);

    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        // JUCE counts a note-on with velocity 0 as a note-off, so it is recorded as one. An event
        // at position 100 of a block starting at 5120 is stored at sample 5220.
        if (message.isNoteOn())
            output.push_back ({ wallStart + metadata.samplePosition, message.getChannel(), message.getNoteNumber(),
                                message.getVelocity(), true });
        else if (message.isNoteOff())
            output.push_back ({ wallStart + metadata.samplePosition, message.getChannel(), message.getNoteNumber(), 0, false });
    }
}

RenderedTempoWatch::RenderedTempoWatch (Format formatIn, juce::AudioPluginInstance& instanceIn)
    : format (formatIn), instance (instanceIn)
{
}

std::optional<double> RenderedTempoWatch::readRenderedBpm() const
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    const auto korvuState = extractPluginState (format, hostState);
    if (! korvuState)
        return std::nullopt;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (korvuState->getData(), (int) korvuState->getSize());
    // A missing attribute is ruled out first, since getDoubleAttribute would return 0.0 for it and
    // that would look like a tempo.
    if (xml == nullptr || ! xml->hasAttribute ("bpm"))
        return std::nullopt;
    return xml->getDoubleAttribute ("bpm");
}

std::optional<double> RenderedTempoWatch::waitUntilRenderedAt (double bpm) const
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (;;)
    {
        const auto rendered = readRenderedBpm();
        const auto waited = juce::Time::getMillisecondCounterHiRes() - start;
        // An unreadable state counts as not rendered yet, so polling goes on. The match is tested
        // before the timeout, so a tempo found by a late read is still accepted.
        if (rendered && std::abs (*rendered - bpm) < 1.0e-9)
        {
            juce::Thread::sleep (kSettleMs);
            // The settling sleep is not part of the time returned, which was measured before it.
            return waited;
        }
        if (waited > kTimeoutMs)
            return std::nullopt;
        juce::Thread::sleep (5);
    }
}

} // namespace KorvuHostTest
