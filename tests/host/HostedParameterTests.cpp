// Korvu's host parameters through the VST3 and LV2 parameter interfaces, as
// a host's automation and generic editor use them, while the host plays.

#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace KorvuHostTest;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kTempo = 120.0;

/** A host that plays from bar one at a steady tempo. */
class PlayingHost : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (kTempo);
        info.setTimeInSamples (sample);
        info.setPpqPosition ((double) sample / kRate * kTempo / 60.0);
        return info;
    }

    juce::int64 sample = 0;
};

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (64) == name)
            return parameter;
    return nullptr;
}

/** Plays some blocks and returns the mean pitch of the notes that started. */
double playAndAveragePitch (juce::AudioPluginInstance& instance, PlayingHost& host, BlockRunner& runner, int blocks,
                            const std::function<void (int)>& beforeBlock = {})
{
    const auto firstEvent = runner.getOutput().size();
    for (int i = 0; i < blocks; ++i)
    {
        if (beforeBlock)
            beforeBlock (i);
        runner.process (host.sample, kBlock);
        host.sample += kBlock;
    }
    double sum = 0.0;
    int count = 0;
    for (auto e = runner.getOutput().begin() + (std::ptrdiff_t) firstEvent; e != runner.getOutput().end(); ++e)
        if (e->isOn)
        {
            sum += e->pitch;
            ++count;
        }
    juce::ignoreUnused (instance);
    return count > 0 ? sum / count : 0.0;
}

class HostedParameters : public ::testing::TestWithParam<Format> {};

TEST_P (HostedParameters, EveryParameterMovesWhilePlayingAndThePerformanceFollows)
{
    const auto format = GetParam();
    PluginHost pluginHost;
    juce::String error;
    auto instance = pluginHost.create (format, kRate, kBlock, error);
    ASSERT_NE (instance, nullptr) << error;

    // The performance settings, and nothing that would regenerate. (The formats
    // add their own: VST3 its MIDI controller parameters, LV2 its bypass.)
    const std::set<juce::String> expected { "Spread", "Space", "Play Style", "Pattern", "Bass", "Topline", "Energy Arc", "Motion",
                                            "Feel", "Octave", "Instrument", "Chords Channel", "Bass Channel", "Topline Channel" };
    std::set<juce::String> found;
    for (auto* parameter : instance->getParameters())
    {
        const auto name = parameter->getName (64);
        for (const auto* regenerating : { "Key", "Scale", "Mood", "Rhythm", "Length", "Spice", "Tempo" })
            EXPECT_NE (name, regenerating);
        if (expected.count (name) != 0)
        {
            found.insert (name);
            EXPECT_TRUE (parameter->isAutomatable()) << name;
        }
    }
    EXPECT_EQ (found, expected);

    // Shown as text and read back through the format.
    auto* playStyle = findParameter (*instance, "Play Style");
    auto* octave = findParameter (*instance, "Octave");
    ASSERT_NE (playStyle, nullptr);
    ASSERT_NE (octave, nullptr);
    const float stabs = playStyle->getValueForText ("Rhythmic Stabs");
    EXPECT_EQ (playStyle->getText (stabs, 64), "Rhythmic Stabs");
    // LV2 carries names for the items of a list only; numbers show as numbers there.
    EXPECT_EQ (octave->getText (octave->getValueForText ("+1 oct"), 64), format == Format::vst3 ? "+1 oct" : "1");

    PlayingHost host;
    instance->setPlayHead (&host);
    BlockRunner runner (*instance, kBlock);

    // Every parameter moves every block, as one gesture each, while the host plays.
    juce::Random random (7);
    playAndAveragePitch (*instance, host, runner, 200, [&] (int)
    {
        for (auto* parameter : instance->getParameters())
        {
            if (expected.count (parameter->getName (64)) == 0)
                continue;
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (random.nextFloat());
            parameter->endChangeGesture();
        }
    });

    // The octave shift is heard: two octaves apart, set through the format.
    // A format hands a parameter change to the plug-in with the next block,
    // and the plug-in renders it on its own message thread, in wall-clock
    // time: one block delivers it, then the test waits for the rendering.
    const auto settle = [&]
    {
        playAndAveragePitch (*instance, host, runner, 1);
        juce::Thread::sleep (200);
    };
    for (const auto* name : { "Chords Channel", "Bass Channel", "Topline Channel" })
        findParameter (*instance, name)->setValueNotifyingHost (0.0f);
    // Each window starts a second after the change, so notes already sounding are out of it.
    octave->setValueNotifyingHost (octave->getValueForText ("-1 oct"));
    settle();
    playAndAveragePitch (*instance, host, runner, 100);
    const double low = playAndAveragePitch (*instance, host, runner, 200);
    octave->setValueNotifyingHost (octave->getValueForText ("+1 oct"));
    settle();
    playAndAveragePitch (*instance, host, runner, 100);
    const double high = playAndAveragePitch (*instance, host, runner, 200);
    EXPECT_GT (high - low, 18.0) << getFormatName (format) << ": mean pitch " << low << " then " << high;
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedParameters, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const ::testing::TestParamInfo<Format>& param) { return std::string (getFormatName (param.param)); });
} // namespace

//==============================================================================
// A keyboard's notes reach Korvu through the host's MIDI input: the trigger
// range plays chord slots with the host stopped, and every other note passes.
class HostedSlotTriggers : public ::testing::TestWithParam<Format> {};

TEST_P (HostedSlotTriggers, TriggerNotesPlayASlotAndOtherNotesPass)
{
    PluginHost host;
    juce::String error;
    auto instance = host.create (GetParam(), kRate, kBlock, error);
    ASSERT_NE (instance, nullptr) << error.toStdString();
    BlockRunner runner (*instance, kBlock);

    constexpr int kTrigger = 36 + 2;  // slot 3 in the default range, C1 to D#2
    juce::MidiBuffer press, release;
    press.addEvent (juce::MidiMessage::noteOn (1, kTrigger, (juce::uint8) 127), 100);
    press.addEvent (juce::MidiMessage::noteOn (5, 84, (juce::uint8) 99), 200);
    release.addEvent (juce::MidiMessage::noteOff (1, kTrigger), 10);
    release.addEvent (juce::MidiMessage::noteOff (5, 84), 20);

    juce::int64 sample = 0;
    runner.process (sample, kBlock, press);
    for (sample += kBlock; sample < 60 * kBlock; sample += kBlock)
        runner.process (sample, kBlock);
    const auto heldEnd = runner.getOutput().size();
    runner.process (sample, kBlock, release);
    for (sample += kBlock; sample < 120 * kBlock; sample += kBlock)
        runner.process (sample, kBlock);

    const auto& out = runner.getOutput();
    const auto isPassedNote = [] (const OutputEvent& e) { return e.channel == 5 && e.pitch == 84; };
    EXPECT_EQ (std::count_if (out.begin(), out.end(), [&] (const OutputEvent& e) { return isPassedNote (e) && e.isOn && e.velocity == 99 && e.sample == 200; }), 1)
        << "a note outside the range passes as it came";
    EXPECT_FALSE (std::any_of (out.begin(), out.end(), [] (const OutputEvent& e) { return e.isOn && e.sample == 100 && e.pitch == kTrigger && e.velocity == 127; }))
        << "the trigger note itself goes no further";

    std::set<int> slotPitches;
    for (size_t i = 0; i < heldEnd; ++i)
        if (out[i].isOn && ! isPassedNote (out[i]))
            slotPitches.insert (out[i].pitch);
    EXPECT_GE (slotPitches.size(), 3u) << "the held slot plays its chord while the host is stopped";

    std::map<std::pair<int, int>, int> sounding;
    for (const auto& e : out)
        sounding[{ e.channel, e.pitch }] = e.isOn ? 1 : 0;
    for (const auto& [note, on] : sounding)
        EXPECT_EQ (on, 0) << "still sounding after the release: channel " << note.first << ", pitch " << note.second;
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedSlotTriggers, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const ::testing::TestParamInfo<Format>& param) { return std::string (getFormatName (param.param)); });
