#include "sound/BoutiqueVoice.h"

#include "sound/PresetRecipes.h"
#include "sound/PresetTable.h"
#include "sound/PreviewSound.h"

#include <cmath>

namespace Korvu
{
namespace
{
    double usableSampleRate (double sampleRate) { return sampleRate > 0.0 ? sampleRate : 44100.0; }

    /** Calls f with the recipe type of a preset number (Silent outside the table). */
    template <typename Function>
    void withRecipe (int preset, Function&& f)
    {
        using namespace PresetRecipes;

        switch (preset)
        {
            case 0: f (FeltPiano {}); break;
            case 1: f (AnalogJunoPad {}); break;
            case 2: f (KalimbaPluck {}); break;
            case 3: f (GlassCeleste {}); break;
            case 4: f (TapeRhodesMk1 {}); break;
            case 5: f (BowedStrings {}); break;
            case 6: f (LoFiCassette {}); break;
            case 7: f (NylonHarp {}); break;
            default: f (Silent {}); break;
        }
    }
} // namespace

BoutiqueVoice::BoutiqueVoice (const std::atomic<int>& preset) : currentPreset (preset) {}

bool BoutiqueVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<PreviewSound*> (sound) != nullptr;
}

void BoutiqueVoice::setCurrentPlaybackSampleRate (double newRate)
{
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
    s.note = midiNoteNumber;
    s.frequency = juce::MidiMessage::getMidiNoteInHertz (midiNoteNumber, 440.0);
    s.velocity = juce::jlimit (0.15f, 1.0f, velocity);
    s.sampleRate = sr;
    s.secondsPerSample = 1.0 / sr;

    // Equal-power pan that leans low notes left and high notes right, never fully.
    const float u = (float) (midiNoteNumber - 60) / 48.0f;
    const float theta = (VoiceMath::kPi / 4.0f) * (1.0f + juce::jlimit (-0.48f, 0.48f, u));
    s.panLeft = std::cos (theta);
    s.panRight = std::sin (theta);

    // Slightly different start phases per note keep stacked chord tones from phasing identically.
    s.phase[0] = 0.0;
    s.phase[1] = 0.15 * (double) s.random.nextFloat();
    s.phase[2] = 0.3 * (double) s.random.nextFloat();
    s.phase[3] = 0.45 * (double) s.random.nextFloat();
    s.lfoA = 0.08 * (double) (midiNoteNumber % 12);
    s.lfoB = (double) s.random.nextFloat();
    s.elapsedSeconds = 0.0;
    s.d1 = 1.0f;
    s.d2 = 1.0f;
    s.left = {};
    s.right = {};
    s.smoothedNoise = 0.0f;

    capturedPreset = currentPreset.load (std::memory_order_relaxed);

    if (const auto* settings = PresetTable::find (capturedPreset))
    {
        amplitudeEnvelope.setParameters (settings->amplitude);
        modulationEnvelope.setParameters (settings->modulation);
        s.baseCutoff = PresetTable::computeBaseCutoff (*settings, s.velocity, s.frequency);
        s.filter.setup ((float) sr, settings->resonanceQ);
        s.lfoAIncrement = settings->lfoARateHz / sr;
        s.lfoBIncrement = settings->lfoBRateHz / sr;
    }

    withRecipe (capturedPreset, [&] (auto recipe) { decltype (recipe)::start (s); });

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

    withRecipe (capturedPreset,
                [&] (auto recipe) { renderWith<decltype (recipe)> (buffer, startSample, numSamples); });
}

template <typename Recipe>
void BoutiqueVoice::renderWith (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    auto& s = state;
    float* const left = buffer.getWritePointer (0);
    float* const right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    const int end = startSample + numSamples;

    for (int i = startSample; i < end; ++i)
    {
        const float a = amplitudeEnvelope.getNextSample();
        const float m = modulationEnvelope.getNextSample();

        if (! amplitudeEnvelope.isActive())
        {
            clearCurrentNote();
            return;
        }

        // Per sample on purpose: the transients are shorter at higher sample rates.
        s.elapsedSeconds += s.secondsPerSample;
        s.d1 *= 0.9965f;
        s.d2 *= 0.99975f;

        OscillatorShapes::advance (s.lfoA, s.lfoAIncrement);
        OscillatorShapes::advance (s.lfoB, s.lfoBIncrement);
        const float sA = Recipe::kUsesLfoA ? VoiceMath::sinCycles (s.lfoA) : 0.0f;
        const float sB = Recipe::kUsesLfoB ? VoiceMath::sinCycles (s.lfoB) : 0.0f;

        auto frame = Recipe::render (s, m, sA, sB);
        const float gain = a * s.velocity;
        frame.left *= gain;
        frame.right *= gain;

        if (right == nullptr)
        {
            left[i] += (frame.left + frame.right) / 2.0f;
        }
        else
        {
            left[i] += frame.left;
            right[i] += frame.right;
        }
    }
}

} // namespace Korvu
