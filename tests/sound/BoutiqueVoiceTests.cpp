#include "SoundTestHelpers.h"

#include "sound/PresetTable.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Korvu;
using namespace Korvu::SoundTest;

namespace
{
bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (channel, i) != b.getSample (channel, i))
                return false;
    return true;
}

class EveryPreset : public ::testing::TestWithParam<int> {};

// Velocity scales level and filter; below 0.15 a note would vanish and
// above 1 it would overdrive the stage after it.
TEST_P (EveryPreset, VelocityIsHeldBetweenPointFifteenAndOne)
{
    const auto render = [] (float velocity) { return VoiceRig (GetParam(), 48000.0).play (60, velocity, 0.25, 2); };

    EXPECT_TRUE (sameSamples (render (0.05f), render (0.15f)));
    EXPECT_TRUE (sameSamples (render (1.7f), render (1.0f)));
    EXPECT_FALSE (sameSamples (render (0.15f), render (0.6f))) << "velocity must matter at all";
}

// The voice adds (L + R) / 2 to a mono buffer, so a stereo-only part (the
// celeste's counter-phased bell) cancels instead of doubling on one side.
TEST_P (EveryPreset, MonoBufferGetsTheMeanOfBothSides)
{
    const auto stereo = VoiceRig (GetParam(), 44100.0).play (67, 0.8f, 0.3, 2);
    const auto mono = VoiceRig (GetParam(), 44100.0).play (67, 0.8f, 0.3, 1);

    ASSERT_GT (peak (stereo), 0.01f);
    for (int i = 0; i < mono.getNumSamples(); ++i)
        ASSERT_NEAR (mono.getSample (0, i), (stereo.getSample (0, i) + stereo.getSample (1, i)) / 2.0f, 1.0e-7f)
            << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P (Presets, EveryPreset, ::testing::Range (0, kNumInstrumentPresets));

//==============================================================================
TEST (BoutiqueVoice, PanLeansLowNotesLeftAndHighNotesRightButNeverFully)
{
    struct Case
    {
        int note;
        float left, right;
    };
    const Case cases[] { { 60, 0.7071f, 0.7071f }, { 72, 0.5556f, 0.8315f }, { 84, 0.3971f, 0.9178f },
                         { 108, 0.3971f, 0.9178f }, { 36, 0.9178f, 0.3971f }, { 24, 0.9178f, 0.3971f } };

    for (const auto& c : cases)
    {
        VoiceRig rig ((int) InstrumentPreset::FeltPiano, 44100.0);
        const auto out = rig.play (c.note, 0.8f, 0.05, 2);
        EXPECT_NEAR (rig.voice->getLeftGain(), c.left, 1.0e-4f) << "note " << c.note;
        EXPECT_NEAR (rig.voice->getRightGain(), c.right, 1.0e-4f) << "note " << c.note;

        // The felt piano is a mono source through the pan, so every sample keeps that ratio.
        int checked = 0;
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            const float l = out.getSample (0, i), r = out.getSample (1, i);
            if (std::abs (r) > 1.0e-3f && std::abs (l) > 1.0e-3f)
            {
                ASSERT_NEAR (l / r, c.left / c.right, 1.0e-3f) << "note " << c.note << " sample " << i;
                ++checked;
            }
        }
        EXPECT_GT (checked, 100) << "note " << c.note;
    }
}

// The pad's sub triangle an octave down is kept out of the bass register.
TEST (BoutiqueVoice, PadSubOctaveSoundsOnlyFromNote48Up)
{
    struct Case
    {
        int note;
        bool hasSub;
    };
    for (const auto& c : { Case { 36, false }, Case { 47, false }, Case { 48, true }, Case { 60, true } })
    {
        const double sr = 48000.0;
        VoiceRig rig ((int) InstrumentPreset::AnalogJunoPad, sr);
        const auto out = rig.play (c.note, 0.9f, 1.0, 2);
        const double f = juce::MidiMessage::getMidiNoteInHertz (c.note);
        const int start = (int) (0.5 * sr), length = (int) (0.5 * sr);

        const double sub = toneAmplitude (out, 0, start, length, 0.5 * f, sr);
        const double fundamental = toneAmplitude (out, 0, start, length, f, sr);
        ASSERT_GT (fundamental, 0.01) << "note " << c.note;
        if (c.hasSub)
        {
            EXPECT_GT (sub / fundamental, 0.2) << "note " << c.note;
        }
        else
            EXPECT_LT (sub / fundamental, 0.01) << "note " << c.note;
    }
}

// A stolen voice is cut without a tail by the framework and must restart
// its envelopes from zero, not from where the old note was.
TEST (BoutiqueVoice, RestartedVoiceAttacksFromSilence)
{
    VoiceRig rig ((int) InstrumentPreset::BowedStrings, 44100.0);
    rig.play (60, 1.0f, 0.5, 2);

    const auto restarted = rig.play (64, 1.0f, 0.002, 2);  // steals the only voice
    // The strings' 0.36 s attack reaches about 0.6 % after 2 ms.
    EXPECT_LT (peak (restarted), 0.005f);
    EXPECT_EQ (rig.voice->getCurrentlyPlayingNote(), 64);
}

TEST (BoutiqueVoice, NoteEndsOnTheSampleItsReleaseReachesZero)
{
    VoiceRig rig ((int) InstrumentPreset::KalimbaPluck, 48000.0);
    rig.play (72, 0.9f, 0.2, 2);
    rig.synth.noteOff (1, 72, 0.0f, true);

    // 0.48 s release from the level reached; the voice then stops writing.
    const auto tail = rig.render (0.6, 2);
    EXPECT_FALSE (rig.voice->isVoiceActive());
    int lastSound = -1;
    for (int i = 0; i < tail.getNumSamples(); ++i)
        if (tail.getSample (0, i) != 0.0f || tail.getSample (1, i) != 0.0f)
            lastSound = i;
    EXPECT_GT (lastSound, (int) (0.47 * 48000.0));
    EXPECT_LE (lastSound, (int) (0.48 * 48000.0) + 3);
}

TEST (BoutiqueVoice, CutNoteStopsAtOnce)
{
    VoiceRig rig ((int) InstrumentPreset::FeltPiano, 44100.0);
    rig.play (60, 0.9f, 0.1, 2);
    rig.synth.allNotesOff (0, false);
    EXPECT_FALSE (rig.voice->isVoiceActive());
    EXPECT_EQ (peak (rig.render (0.05, 2)), 0.0f);
}
} // namespace
