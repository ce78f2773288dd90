/*
 * Feeds identical pseudo-random MIDI to a PreviewVoicePool and a plain juce::Synthesiser and
 * requires both to hold the same note on the same voice after every block. The sound accepts every
 * note and channel and the voices write no audio, so the trace reflects just how each synth
 * allocates, steals and frees voices.
 */
#include "sound/PreviewVoicePool.h"

#include <gtest/gtest.h>

using namespace Korvu;

namespace
{
struct AnySound : public juce::SynthesiserSound
{
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

/** A voice that rings until its release has run for a set number of samples. */
class RingingVoice : public juce::SynthesiserVoice
{
public:
    bool canPlaySound (juce::SynthesiserSound*) override { return true; }
    // A negative releaseLeft marks a held note: renderNextBlock leaves the voice alone until
    // stopNote starts the countdown.
    void startNote (int, float, juce::SynthesiserSound*, int) override { releaseLeft = -1; }
    void stopNote (float, bool allowTailOff) override
    {
        // 300 samples outlast four blocks of 64, so released voices are still active when later
        // note-ons look for one.
        if (allowTailOff)
            releaseLeft = 300;
        else
            clearCurrentNote();
    }
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    using juce::SynthesiserVoice::renderNextBlock;
    void renderNextBlock (juce::AudioBuffer<float>&, int, int numSamples) override
    {
        if (releaseLeft < 0 || ! isVoiceActive())
            return;
        releaseLeft -= numSamples;
        if (releaseLeft <= 0)
            clearCurrentNote();
    }

private:
    int releaseLeft = -1;
};

template <typename SynthType>
std::vector<int> playAndListNotes (SynthType& synth, std::uint32_t seed)
{
    synth.addSound (new AnySound());
    for (int i = 0; i < 24; ++i)
        synth.addVoice (new RingingVoice());
    synth.setCurrentPlaybackSampleRate (48000.0);

    // Both synths must see the same events, so the generator is rebuilt from the seed on each
    // call.
    juce::Random random ((juce::int64) seed);
    juce::AudioBuffer<float> buffer (2, 64);
    std::vector<int> trace;
    for (int block = 0; block < 400; ++block)
    {
        juce::MidiBuffer midi;
        for (int e = 0; e < 3; ++e)
        {
            const int note = 30 + random.nextInt (60);
            midi.addEvent (random.nextInt (4) == 0 ? juce::MidiMessage::noteOff (1, note)
                                                   : juce::MidiMessage::noteOn (1, note, 0.8f),
                           random.nextInt (64));
        }
        synth.renderNextBlock (buffer, midi, 0, 64);
        // An idle voice reports -1, so the trace also records when voices become free.
        for (int v = 0; v < synth.getNumVoices(); ++v)
            trace.push_back (synth.getVoice (v)->getCurrentlyPlayingNote());
    }
    return trace;
}

TEST (VoicePool, StealsExactlyTheVoicesTheFrameworkWould)
{
    // Dense, overlapping notes keep all voices busy, so most note-ons steal.
    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        // Fresh synths per seed, because playAndListNotes adds 24 voices to whatever it is given.
        juce::Synthesiser reference;
        PreviewVoicePool pool;
        EXPECT_EQ (playAndListNotes (pool, seed), playAndListNotes (reference, seed)) << "seed " << seed;
    }
}
} // namespace
