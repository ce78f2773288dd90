#include "DensePerformance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

using namespace Korvu;
using namespace Korvu::SoundTest;

namespace
{
// Every preset's render of the dense performance, as the voices sounded
// before their maths was made cheaper, is kept in references/: cheaper
// maths may move the sound only far below hearing. The files hold every
// kStride-th frame (left, right as little-endian float32), enough to see
// any audible change without keeping whole renders in the repository.
constexpr int kStride = 32;
constexpr double kSampleRate = 48000.0;

juce::File referenceFile (int preset)
{
    return juce::File (KORVU_SOUND_REFERENCES_DIR).getChildFile ("dense-performance-preset-" + juce::String (preset) + ".f32");
}

std::vector<float> strideFrames (const juce::AudioBuffer<float>& audio)
{
    std::vector<float> frames;
    for (int i = 0; i < audio.getNumSamples(); i += kStride)
        for (int channel = 0; channel < 2; ++channel)
            frames.push_back (audio.getSample (channel, i));
    return frames;
}

std::vector<float> readFloats (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return {};
    juce::MemoryInputStream in (data, false);
    std::vector<float> values;
    while (! in.isExhausted())
        values.push_back (in.readFloat());  // little-endian
    return values;
}

void writeFloats (const juce::File& file, const std::vector<float>& values)
{
    juce::MemoryOutputStream out;
    for (float v : values)
        out.writeFloat (v);  // little-endian
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize())) << file.getFullPathName();
}

class EveryPresetAgainstItsReference : public ::testing::TestWithParam<int> {};

// Set KORVU_WRITE_SOUND_REFERENCES=1 to write the references anew, only
// when a change of sound is meant.
TEST_P (EveryPresetAgainstItsReference, MovesNoMoreThanMinus60DbAndRepeatsBitForBit)
{
    const int preset = GetParam();
    const auto render = renderPerformance (preset, preset, VoiceRendering::vectorLanes, kSampleRate, 2);
    const auto frames = strideFrames (render.audio);

    if (juce::SystemStats::getEnvironmentVariable ("KORVU_WRITE_SOUND_REFERENCES", {}).isNotEmpty())
    {
        writeFloats (referenceFile (preset), frames);
        std::cout << "[ written  ] " << referenceFile (preset).getFullPathName() << "\n";
    }

    const auto reference = readFloats (referenceFile (preset));
    ASSERT_EQ (reference.size(), frames.size()) << referenceFile (preset).getFullPathName();

    double worst = 0.0, level = 0.0;
    for (size_t i = 0; i < frames.size(); ++i)
    {
        worst = std::max (worst, std::abs ((double) frames[i] - (double) reference[i]));
        level = std::max (level, std::abs ((double) reference[i]));
    }
    const double residualDb = worst > 0.0 ? 20.0 * std::log10 (worst) : -std::numeric_limits<double>::infinity();
    std::cout << "[ residual ] " << PreviewSynth::getPresetDisplayName ((InstrumentPreset) preset)
              << ": peak " << 20.0 * std::log10 (level) << " dBFS, change " << residualDb << " dBFS\n";

    EXPECT_GT (level, 0.05) << "the reference should be clearly audible";
    EXPECT_LE (residualDb, -60.0);

    // The same performance again gives the same samples.
    const auto again = renderPerformance (preset, preset, VoiceRendering::vectorLanes, kSampleRate, 2);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (std::memcmp (again.audio.getReadPointer (channel), render.audio.getReadPointer (channel),
                                sizeof (float) * (size_t) render.audio.getNumSamples()),
                   0)
            << "channel " << channel;
}

INSTANTIATE_TEST_SUITE_P (Presets, EveryPresetAgainstItsReference, ::testing::Range (0, kNumInstrumentPresets));
} // namespace
