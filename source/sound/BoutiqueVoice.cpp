/*
 * Turns one MIDI note at a time into stereo audio. startNote fills the voice state with pitch,
 * pan, start phases and the settings of the preset current at that moment, then triggers both
 * envelopes. renderNextBlock runs that preset's recipe over the state until the render loop
 * reports that the note no longer sounds, which frees the voice. The stop methods work through the
 * envelopes, except that a hard stop frees the voice at once.
 */
#include "sound/BoutiqueVoice.h"

#include "sound/PresetRecipes.h"
#include "sound/PresetTable.h"
#include "sound/PreviewSound.h"
#include "sound/VoiceRenderLoop.h"

#include <cmath>

namespace Korvu
{
namespace
{
    double usableSampleRate (double sampleRate) { return sampleRate > 0.0 ? sampleRate : 44100.0; }
} // namespace

BoutiqueVoice::BoutiqueVoice (const std::atomic<int>& preset) : currentPreset (preset)
{
    // Unseeded voices differ from each other and from run to run, as a fresh juce::Random does.
    state.noise.seed = juce::Random().getSeed();
}

bool BoutiqueVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<PreviewSound*> (sound) != nullptr;
}

void BoutiqueVoice::setCurrentPlaybackSampleRate (double newRate)
{
    // The base class keeps the raw rate, so startNote has to pass it through usableSampleRate
    // again before dividing by it.
    juce::SynthesiserVoice::setCurrentPlaybackSampleRate (newRate);
    amplitudeEnvelope.setSampleRate (usableSampleRate (newRate));
    modulationEnvelope.setSampleRate (usableSampleRate (newRate));
}

void BoutiqueVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int)
{
    const double sr = usableSampleRate (getSampleRate());
    amplitudeEnvelope.setSampleRate (sr);
    modulationEnvelope.setSampleRate (sr);

    auto& s = state;
    s.note = (float) midiNoteNumber;
    s.frequency = juce::MidiMessage::getMidiNoteInHertz (midiNoteNumber, 440.0);
    s.velocity = juce::jlimit (0.15f, 1.0f, velocity);
    s.sampleRate = sr;
    s.secondsPerSample = (float) (1.0 / sr);

    // Equal-power pan that leans low notes left and high notes right, never fully.
    const float u = (float) (midiNoteNumber - 60) / 48.0f;
    // Note 60 gives pi / 4, so both gains are about 0.71. Note 84 gives u = 0.5, held at 0.48, for
    // gains of about 0.40 left and 0.92 right; the squares still add up to 1.
    const float theta = (VoiceMath::kPi / 4.0f) * (1.0f + juce::jlimit (-0.48f, 0.48f, u));
    s.panLeft = std::cos (theta);
    s.panRight = std::sin (theta);

    // Slightly different start phases per note keep stacked chord tones from phasing identically.
    using OscillatorShapes::phaseFromCycles;
    s.phase[0] = 0u;
    // These three draws and the one for lfoB come in a fixed order, so reordering them changes
    // what a seeded render produces.
    s.phase[1] = phaseFromCycles (0.15 * (double) s.noise.nextFloat());
    s.phase[2] = phaseFromCycles (0.3 * (double) s.noise.nextFloat());
    s.phase[3] = phaseFromCycles (0.45 * (double) s.noise.nextFloat());
    s.lfoA = phaseFromCycles (0.08 * (double) (midiNoteNumber % 12));
    s.lfoB = phaseFromCycles ((double) s.noise.nextFloat());
    s.lfoAValue = VoiceMath::sinCycles (s.lfoA);
    s.lfoBValue = VoiceMath::sinCycles (s.lfoB);
    s.elapsedSamples = 0u;
    s.d1 = 1.0f;
    s.d2 = 1.0f;
    s.left = {};
    s.right = {};
    s.smoothedNoise = 0.0f;

    // Read once per note: the table settings here and the recipe in every later block must belong
    // to the same preset, even if the shared number changes meanwhile.
    capturedPreset = currentPreset.load (std::memory_order_relaxed);

    if (const auto* settings = PresetTable::find (capturedPreset))
    {
        amplitudeEnvelope.setParameters (settings->amplitude);
        modulationEnvelope.setParameters (settings->modulation);
        s.baseCutoff = PresetTable::computeBaseCutoff (*settings, s.velocity, s.frequency);
        s.filter.setup ((float) sr, settings->resonanceQ);
        // Hz over sample rate is cycles per sample: 5 Hz at 48 kHz becomes about 447392 of the
        // 2^32 phase units.
        s.lfoAIncrement = OscillatorShapes::phaseFromCycles (settings->lfoARateHz / sr);
        s.lfoBIncrement = OscillatorShapes::phaseFromCycles (settings->lfoBRateHz / sr);
    }

    PresetRecipes::withRecipe (capturedPreset, [&] (auto recipe) { decltype (recipe)::start (s); });

    amplitudeEnvelope.noteOn();
    modulationEnvelope.noteOn();
}

void BoutiqueVoice::stopNote (float, bool allowTailOff)
{
    if (allowTailOff)
    {
        amplitudeEnvelope.noteOff();
        modulationEnvelope.noteOff();
    }
    else
    {
        clearCurrentNote();
        amplitudeEnvelope.reset();
        modulationEnvelope.reset();
    }
}

void BoutiqueVoice::releaseQuickly() noexcept
{
    // Only the release time is replaced, so the other amplitude settings survive. The preset's own
    // release returns when startNote next finds table settings.
    auto parameters = amplitudeEnvelope.getParameters();
    parameters.release = 0.025f;
    amplitudeEnvelope.setParameters (parameters);
    amplitudeEnvelope.noteOff();
    modulationEnvelope.noteOff();
}

void BoutiqueVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (! isVoiceActive() || buffer.getNumChannels() < 1)
        return;

    const VoiceOutput out { buffer.getWritePointer (0), buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr };

    PresetRecipes::withRecipe (capturedPreset, [&] (auto recipe) {
        const bool sounding = VoiceRenderLoop::render<decltype (recipe)> (state, amplitudeEnvelope.running,
                                                                          modulationEnvelope.running, out, startSample,
                                                                          startSample + numSamples);
        if (! sounding)
            noteHasEnded();
    });
}

} // namespace Korvu
