#include "SoundTestHelpers.h"

#include "sound/PreviewSynth.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <ostream>
#include <vector>

using namespace Korvu;
using namespace Korvu::SoundTest;

namespace
{
struct TimedMessage
{
    double seconds;
    juce::MidiMessage message;
};

/** Renders a timeline of MIDI messages in host-sized blocks of 512 into a
    buffer that already holds a constant (the synthesiser adds to it). */
juce::AudioBuffer<float> renderTimeline (PreviewSynth& synth, const std::vector<TimedMessage>& messages,
                                         double seconds, double sampleRate, int channels, float existing = 0.0f)
{
    juce::AudioBuffer<float> buffer (channels, (int) (seconds * sampleRate));
    for (int channel = 0; channel < channels; ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), existing, buffer.getNumSamples());

    for (int start = 0; start < buffer.getNumSamples(); start += 512)
    {
        const int count = juce::jmin (512, buffer.getNumSamples() - start);
        juce::MidiBuffer midi;
        for (const auto& m : messages)
        {
            const int position = (int) (m.seconds * sampleRate);
            if (position >= start && position < start + count)
                midi.addEvent (m.message, position);
        }
        synth.renderNextBlock (buffer, midi, start, count);
    }
    return buffer;
}

std::vector<TimedMessage> chord (std::initializer_list<int> notes, double on, double off)
{
    std::vector<TimedMessage> messages;
    for (int note : notes)
    {
        messages.push_back ({ on, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) });
        if (off >= 0.0)
            messages.push_back ({ off, juce::MidiMessage::noteOff (1, note) });
    }
    return messages;
}

int countVoicesWithPreset (const PreviewSynth& synth, int preset)
{
    int count = 0;
    for (int i = 0; i < PreviewSynth::kNumVoices; ++i)
        if (synth.getVoice (i).isVoiceActive() && synth.getVoice (i).getCapturedPreset() == preset)
            ++count;
    return count;
}

//==============================================================================
struct RenderCase
{
    int preset;
    double sampleRate;
    int channels;
};

void PrintTo (const RenderCase& c, std::ostream* os)
{
    *os << PreviewSynth::getPresetDisplayName ((InstrumentPreset) c.preset) << " at " << c.sampleRate << " Hz, "
        << c.channels << " channel(s)";
}

class ChordRender : public ::testing::TestWithParam<RenderCase> {};

// A six-note chord held 0.4 s and rendered for 2 s: the output stage must
// keep it finite, below 0.92 and free of DC, and once the releases have
// ended the voices must stop and the output fall silent.
TEST_P (ChordRender, IsBoundedCentredAndEndsInSilence)
{
    const auto& c = GetParam();
    PreviewSynth synth;
    synth.prepare (c.sampleRate, 512);
    synth.setPreset ((InstrumentPreset) c.preset);
    synth.setVoiceRandomSeeds (99);

    const auto out = renderTimeline (synth, chord ({ 48, 55, 60, 64, 67, 71 }, 0.0, 0.4), 2.0, c.sampleRate,
                                     c.channels);

    ASSERT_TRUE (allFinite (out));
    EXPECT_LE (peak (out), 0.92f);
    EXPECT_GT (peak (out), 0.05f) << "the chord should be clearly audible";
    for (int channel = 0; channel < c.channels; ++channel)
        EXPECT_NEAR (mean (out, channel, 0, out.getNumSamples()), 0.0, 1.0e-3) << "channel " << channel;

    EXPECT_EQ (synth.getNumActiveVoices(), 0);
    const int lastTenth = out.getNumSamples() - (int) (0.1 * c.sampleRate);
    EXPECT_LT (peak (out, lastTenth), 1.0e-5f);
}

std::vector<RenderCase> everyRenderCase()
{
    std::vector<RenderCase> cases;
    for (int preset = 0; preset < kNumInstrumentPresets; ++preset)
        for (double sampleRate : { 44100.0, 48000.0 })
            for (int channels : { 1, 2 })
                cases.push_back ({ preset, sampleRate, channels });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (PresetsRatesAndWidths, ChordRender, ::testing::ValuesIn (everyRenderCase()));

// The drive stages are asymmetric and whatever else shares the buffer may
// carry an offset; the output stage's tracker must pull either back to 0.
TEST (PreviewSynth, OutputStageRemovesAConstantOffset)
{
    PreviewSynth synth;
    synth.prepare (48000.0, 512);
    synth.setPreset (InstrumentPreset::TapeRhodesMk1);
    synth.setVoiceRandomSeeds (8);
    const auto out = renderTimeline (synth, chord ({ 60, 64, 67 }, 0.0, -1.0), 1.0, 48000.0, 2, 0.3f);

    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_NEAR (mean (out, channel, 24000, 48000), 0.0, 2.0e-3) << "channel " << channel;
        EXPECT_GT (out.getRMSLevel (channel, 24000, 24000), 0.02f) << "the chord still sounds";
    }
}

//==============================================================================
TEST (PreviewSynth, DisplayNamesFollowTheStoredOrderAndUnknownNumbersReadAsFeltPiano)
{
    const char* const names[] { "Felt Piano",      "Analog Juno Pad", "Kalimba Pluck",  "Glass Celeste",
                                "Tape Rhodes Mk1", "Bowed Strings",   "Lo-Fi Cassette", "Nylon Harp" };
    for (int preset = 0; preset < kNumInstrumentPresets; ++preset)
        EXPECT_STREQ (PreviewSynth::getPresetDisplayName ((InstrumentPreset) preset), names[preset]);

    for (int unknown : { -1, 8, 1000 })
        EXPECT_STREQ (PreviewSynth::getPresetDisplayName ((InstrumentPreset) unknown), "Felt Piano");

    EXPECT_EQ (PreviewSynth().getPreset(), InstrumentPreset::LoFiCassette);
}

// Switching preset fades the sounding notes over 25 ms in their old sound
// instead of cutting them or letting long tails run on.
TEST (PreviewSynth, PresetChangeFadesSoundingNotesWithin25Ms)
{
    const double sr = 48000.0;
    PreviewSynth synth;
    synth.prepare (sr, 512);
    synth.setPreset (InstrumentPreset::BowedStrings);
    synth.setVoiceRandomSeeds (3);
    renderTimeline (synth, chord ({ 55, 60, 64 }, 0.0, -1.0), 0.5, sr, 2);
    ASSERT_EQ (countVoicesWithPreset (synth, 5), 3);

    synth.setPreset (InstrumentPreset::KalimbaPluck);

    // One-sample blocks: the fade starts with the first block after the change.
    juce::AudioBuffer<float> out (2, (int) (0.05 * sr));
    out.clear();
    int samplesUntilSilent = -1;
    for (int i = 0; i < out.getNumSamples() && samplesUntilSilent < 0; ++i)
    {
        synth.renderNextBlock (out, {}, i, 1);
        if (synth.getNumActiveVoices() == 0)
            samplesUntilSilent = i;
        else
            ASSERT_EQ (countVoicesWithPreset (synth, 5), 3) << "sample " << i;
    }

    EXPECT_NEAR (samplesUntilSilent, 0.025 * sr, 2.0);
    // A fade, not a cut: a millisecond in, the strings are still clearly there.
    EXPECT_GT (peak (out, 0, (int) (0.002 * sr)), 0.05f);
    EXPECT_LT (peak (out, (int) (0.02 * sr), (int) (0.025 * sr)), 0.5f * peak (out, 0, (int) (0.005 * sr)));

    renderTimeline (synth, chord ({ 72 }, 0.0, -1.0), 0.1, sr, 2);
    EXPECT_EQ (countVoicesWithPreset (synth, 2), 1);
}

// The change is taken up at the start of a block, so a note that starts in
// that same block already belongs to the new preset and is spared.
TEST (PreviewSynth, NoteStartedInTheBlockOfAPresetChangeKeepsSounding)
{
    const double sr = 44100.0;
    PreviewSynth synth;
    synth.prepare (sr, 512);
    synth.setPreset (InstrumentPreset::AnalogJunoPad);
    renderTimeline (synth, chord ({ 48, 52 }, 0.0, -1.0), 0.3, sr, 2);

    synth.setPreset (InstrumentPreset::GlassCeleste);
    renderTimeline (synth, chord ({ 76 }, 0.0, -1.0), 0.1, sr, 2);

    EXPECT_EQ (synth.getNumActiveVoices(), 1);
    EXPECT_EQ (countVoicesWithPreset (synth, 3), 1);
}

TEST (PreviewSynth, ChoosingTheSamePresetAgainLeavesNotesAlone)
{
    PreviewSynth synth;
    synth.prepare (48000.0, 512);
    synth.setPreset (InstrumentPreset::BowedStrings);
    renderTimeline (synth, chord ({ 60, 67 }, 0.0, -1.0), 0.2, 48000.0, 2);

    synth.setPreset (InstrumentPreset::BowedStrings);
    renderTimeline (synth, {}, 0.1, 48000.0, 2);
    EXPECT_EQ (countVoicesWithPreset (synth, 5), 2);
}

// Saved state may carry a number from a newer version: the notes then run
// their envelopes silently instead of crashing or playing garbage.
TEST (PreviewSynth, UnknownPresetPlaysSilentlyWhileItsVoicesRun)
{
    for (int unknown : { -1, 9 })
    {
        PreviewSynth synth;
        synth.prepare (44100.0, 512);
        synth.setPreset ((InstrumentPreset) unknown);

        const auto held = renderTimeline (synth, chord ({ 60, 64 }, 0.0, 0.2), 0.3, 44100.0, 2);
        EXPECT_EQ (peak (held), 0.0f) << unknown;
        EXPECT_EQ (synth.getNumActiveVoices(), 2) << unknown;

        renderTimeline (synth, {}, 1.0, 44100.0, 2);
        EXPECT_EQ (synth.getNumActiveVoices(), 0) << unknown;
    }
}

TEST (PreviewSynth, SampleRateZeroRendersAs44100)
{
    const auto render = [] (double preparedRate) {
        PreviewSynth synth;
        synth.prepare (preparedRate, 512);
        synth.setPreset (InstrumentPreset::LoFiCassette);
        synth.setVoiceRandomSeeds (5);
        return renderTimeline (synth, chord ({ 57, 60, 64 }, 0.0, 0.3), 0.6, 44100.0, 2);
    };

    const auto atZero = render (0.0);
    const auto at44100 = render (44100.0);
    ASSERT_GT (peak (at44100), 0.05f);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (std::memcmp (atZero.getReadPointer (channel), at44100.getReadPointer (channel),
                                sizeof (float) * (size_t) at44100.getNumSamples()),
                   0);
}

// The processor may hand over a region of a larger buffer with more than
// two channels: only the region of the first two channels is touched.
TEST (PreviewSynth, WritesOnlyTheRegionOfTheFirstTwoChannels)
{
    PreviewSynth synth;
    synth.prepare (48000.0, 512);

    juce::AudioBuffer<float> buffer (3, 1024);
    for (int channel = 0; channel < 3; ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.25f, 1024);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 120), 256);
    synth.renderNextBlock (buffer, midi, 256, 512);

    for (int i = 0; i < 1024; ++i)
    {
        ASSERT_EQ (buffer.getSample (2, i), 0.25f) << i;
        if (i < 256 || i >= 768)
        {
            ASSERT_EQ (buffer.getSample (0, i), 0.25f) << i;
            ASSERT_EQ (buffer.getSample (1, i), 0.25f) << i;
        }
    }
    EXPECT_NE (buffer.getSample (0, 700), 0.25f);
    EXPECT_NE (buffer.getSample (1, 700), 0.25f);
}

TEST (PreviewSynth, AllNotesOffStopsEveryChannelWithoutTails)
{
    PreviewSynth synth;
    synth.prepare (44100.0, 512);
    std::vector<TimedMessage> notes { { 0.0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                                      { 0.0, juce::MidiMessage::noteOn (10, 64, (juce::uint8) 100) },
                                      { 0.0, juce::MidiMessage::noteOn (16, 67, (juce::uint8) 100) } };
    renderTimeline (synth, notes, 0.2, 44100.0, 2);
    ASSERT_EQ (synth.getNumActiveVoices(), 3);

    synth.allNotesOff();
    EXPECT_EQ (synth.getNumActiveVoices(), 0);
}
} // namespace
