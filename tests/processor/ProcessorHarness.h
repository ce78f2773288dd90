#pragma once

#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

namespace KorvuTest
{

/** A host play head whose position the test sets block by block; no position at all when empty. */
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    void setPlaying (double ppq, double bpm)
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setPpqPosition (ppq);
        info.setBpm (bpm);
        position = info;
    }

    void setStopped (double bpm)
    {
        PositionInfo info;
        info.setIsPlaying (false);
        info.setBpm (bpm);
        position = info;
    }

    juce::Optional<PositionInfo> position;
};

/** One MIDI note event the processor emitted, at its absolute sample position. */
struct EmittedNote
{
    juce::int64 sample = 0;
    int pitch = 0;
    int velocity = 0;
    bool isOn = false;
    int channel = 1;

    bool operator== (const EmittedNote& other) const noexcept
    {
        return sample == other.sample && pitch == other.pitch && velocity == other.velocity && isOn == other.isOn
               && channel == other.channel;
    }
};

/** Drives a processor block by block like a host, keeping a sample clock. */
class ProcessorHarness
{
public:
    explicit ProcessorHarness (double sampleRate = 48000.0, int maxBlock = 4096)
        : rate (sampleRate)
    {
        processor.prepareToPlay (sampleRate, maxBlock);
        buffer.setSize (2, maxBlock);
        midi.ensureSize (1 << 17);
    }

    /** One block, with the given MIDI arriving on the input at the given samples of it. */
    std::vector<EmittedNote> run (int numSamples, const std::vector<std::pair<juce::MidiMessage, int>>& input = {})
    {
        buffer.setSize (2, numSamples, false, false, true);
        midi.clear();
        for (const auto& [message, sample] : input)
            midi.addEvent (message, sample);
        processor.processBlock (buffer, midi);

        std::vector<EmittedNote> notes;
        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();
            if (message.isNoteOn())
                notes.push_back ({ clock + metadata.samplePosition, message.getNoteNumber(), message.getVelocity(), true, message.getChannel() });
            else if (message.isNoteOff())
                notes.push_back ({ clock + metadata.samplePosition, message.getNoteNumber(), 0, false, message.getChannel() });
        }
        clock += numSamples;
        return notes;
    }

    std::vector<EmittedNote> runSeconds (double seconds, int blockSize = 512)
    {
        std::vector<EmittedNote> all;
        for (int done = 0; done < (int) (seconds * rate); done += blockSize)
        {
            auto notes = run (blockSize);
            all.insert (all.end(), notes.begin(), notes.end());
        }
        return all;
    }

    double rate;
    Korvu::KorvuAudioProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    juce::int64 clock = 0;
};

/** Tracks which pitches sound, per channel, after a stream of emitted notes, as a receiver would. */
class SoundingNotes
{
public:
    void apply (const std::vector<EmittedNote>& notes)
    {
        for (const auto& note : notes)
            sounding[(size_t) ((note.channel - 1) * 128 + note.pitch)] = note.isOn;
    }

    int count() const
    {
        int n = 0;
        for (bool s : sounding)
            n += s ? 1 : 0;
        return n;
    }

private:
    std::array<bool, 16 * 128> sounding {};
};

/** A performance whose slots are plain held chords, without strum or swing. */
inline void useStaticSustainedPerformance (Korvu::KorvuAudioProcessor& processor)
{
    processor.getDocument().setSetting (Korvu::SettingId::playStyle, Korvu::PlayStyle::Sustained);
    processor.getDocument().setSetting (Korvu::SettingId::bassStyle, Korvu::BassStyle::Anchor);
    processor.getDocument().setSetting (Korvu::SettingId::toplineMode, Korvu::ToplineMode::Off);
    processor.getDocument().setSetting (Korvu::SettingId::feel, 0.0f);
}

} // namespace KorvuTest
