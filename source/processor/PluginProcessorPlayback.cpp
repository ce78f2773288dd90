#include "processor/PluginProcessor.h"

#include <cmath>
#include <optional>

namespace Korvu
{
namespace
{
    /** What the host's play head says about this block, read before taking the lock. */
    struct HostTransport
    {
        bool hasPosition = false;
        bool isPlaying = false;
        std::optional<double> tempo;
        std::optional<double> ppq;
    };

    HostTransport readHostTransport (juce::AudioPlayHead* playHead, double sampleRate)
    {
        HostTransport host;
        if (playHead == nullptr)
            return host;

        const auto position = playHead->getPosition();
        if (! position.hasValue())
            return host;

        host.hasPosition = true;
        host.isPlaying = position->getIsPlaying();
        if (const auto tempo = position->getBpm(); tempo.hasValue() && *tempo >= 20.0 && *tempo <= 999.0)
            host.tempo = *tempo;

        if (const auto ppq = position->getPpqPosition(); ppq.hasValue())
        {
            host.ppq = *ppq;
        }
        else if (const auto samples = position->getTimeInSamples(); samples.hasValue() && host.tempo.has_value() && sampleRate > 0.0)
        {
            // Some hosts' LV2 positions carry a time in samples but no PPQ.
            host.ppq = (double) *samples / sampleRate * *host.tempo / 60.0;
        }
        return host;
    }

    double wrapIntoPhrase (double position, double phraseLength)
    {
        double wrapped = std::fmod (position, phraseLength);
        if (wrapped < 0.0)
            wrapped += phraseLength;
        return wrapped;
    }

    int shiftIntoPlayableRange (int pitch, int octaves)
    {
        pitch += 12 * std::clamp (octaves, -2, 2);
        while (pitch < 24)
            pitch += 12;
        while (pitch > 108)
            pitch -= 12;
        return pitch;
    }

    bool isValidMidiPitch (int pitch) { return pitch >= 0 && pitch < 128; }
} // namespace

//==============================================================================
int KorvuAudioProcessor::samplesForBeats (const BlockContext& block, double beats) const noexcept
{
    const double samples = std::round (beats * block.samplesPerBeat);  // halves away from zero
    const double last = (double) std::max (block.numSamples, 1) - 1.0;
    return (int) std::clamp (samples, 0.0, last);
}

void KorvuAudioProcessor::emitNoteOn (BlockContext& block, int pitch, int velocity, int sample, StemType stem)
{
    if (! isValidMidiPitch (pitch))
        return;
    velocity = std::clamp (velocity, 1, 127);
    block.output.addEvent (juce::MidiMessage::noteOn (1, pitch, (juce::uint8) velocity), sample);
    recordNoteOn (block.recording, pitch, velocity, sample, stem);
}

void KorvuAudioProcessor::emitNoteOff (BlockContext& block, int pitch, int sample)
{
    if (! isValidMidiPitch (pitch))
        return;
    block.output.addEvent (juce::MidiMessage::noteOff (1, pitch), sample);
    recordNoteOff (block.recording, pitch, sample);
}

void KorvuAudioProcessor::recordIncomingMidi (RecordingBlock& block, const juce::MidiBuffer& midi)
{
    if (block.state == kRecordingIdle)
        return;

    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        if (message.isNoteOn())
            recordNoteOn (block, message.getNoteNumber(), message.getVelocity(), metadata.samplePosition, StemType::Chords);
        else if (message.isNoteOff())
            recordNoteOff (block, message.getNoteNumber(), metadata.samplePosition);
    }
}

void KorvuAudioProcessor::silenceAll (BlockContext& block, int sample)
{
    for (int pitch = 0; pitch < 128; ++pitch)
    {
        if (phraseSounding[(size_t) pitch])
            emitNoteOff (block, pitch, sample);
        if (slotSounding[(size_t) pitch])
            emitNoteOff (block, pitch, sample);
    }
    phraseSounding.fill (false);
    slotSounding.fill (false);

    for (int pitch : auditionSounding)
        emitNoteOff (block, pitch, sample);
    auditionSounding.clear();
}

void KorvuAudioProcessor::silenceSlotNotes (BlockContext& block, int sample)
{
    for (int pitch = 0; pitch < 128; ++pitch)
        if (slotSounding[(size_t) pitch])
            emitNoteOff (block, pitch, sample);
    slotSounding.fill (false);
}

void KorvuAudioProcessor::silencePhraseNotes (BlockContext& block)
{
    for (int pitch = 0; pitch < 128; ++pitch)
        if (phraseSounding[(size_t) pitch])
            emitNoteOff (block, pitch, 0);
    phraseSounding.fill (false);
}

void KorvuAudioProcessor::renderRange (BlockContext& block, double from, double to, double offsetBeats, SoundingTable& sounding)
{
    // The schedule is sorted by beat, so the range starts at the first event at or after from.
    auto it = std::lower_bound (scheduledEvents.begin(), scheduledEvents.end(), from,
                                [] (const ScheduledNoteEvent& e, double beat) { return e.beat < beat; });

    for (; it != scheduledEvents.end() && it->beat < to; ++it)
    {
        const int sample = samplesForBeats (block, it->beat - from + offsetBeats);
        if (! isValidMidiPitch (it->pitch))
            continue;

        auto& isSounding = sounding[(size_t) it->pitch];
        if (it->isNoteOn)
        {
            if (isSounding)
                emitNoteOff (block, it->pitch, sample);
            emitNoteOn (block, it->pitch, it->velocity, sample, it->stem);
            isSounding = true;
        }
        else
        {
            emitNoteOff (block, it->pitch, sample);
            isSounding = false;
        }
    }
}

int KorvuAudioProcessor::findSlotAt (double beat) const noexcept
{
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].startBeat <= beat && beat < events[i].getEndBeat())
            return (int) i;
    return -1;
}

//==============================================================================
void KorvuAudioProcessor::renderHeldSlotLocked (BlockContext& block)
{
    if (! slotPerformanceActive || slotPerformanceSlot < 0 || (size_t) slotPerformanceSlot >= events.size())
        return;

    const double blockBeats = block.blockBeats;
    const auto& slot = events[(size_t) slotPerformanceSlot];
    const double start = slot.startBeat;
    const double end = std::min (start + std::max (slot.lengthBeats, 0.5), getPhraseLengthBeats());

    double position = slotPerformanceBeat;
    if (position < start || position >= end)
        position = start;

    double next = 0.0;
    if (position + blockBeats < end)
    {
        renderRange (block, position, position + blockBeats, 0.0, slotSounding);
        next = position + blockBeats;
    }
    else
    {
        renderRange (block, position, end, 0.0, slotSounding);
        const double wrapAt = end - position;
        silenceSlotNotes (block, samplesForBeats (block, wrapAt));
        next = start + std::fmod (position + blockBeats - end, std::max (end - start, 0.5));
        renderRange (block, start, next, wrapAt, slotSounding);
    }
    slotPerformanceBeat = next;
    heldSlotBeat.store (next);

    if (slotReleaseCountdown > 0)
    {
        if (slotReleaseCountdown - block.numSamples > 0)
        {
            slotReleaseCountdown -= block.numSamples;
        }
        else
        {
            silenceSlotNotes (block, std::clamp (slotReleaseCountdown - 1, 0, block.numSamples - 1));
            slotPerformanceActive = false;
            slotPerformanceSlot = -1;
            slotReleaseCountdown = 0;
            heldSlotBeat.store (-1.0);
        }
    }
}

void KorvuAudioProcessor::renderAuditionLocked (BlockContext& block)
{
    const auto stopSounding = [this, &block] (int sample)
    {
        for (int pitch : auditionSounding)
            emitNoteOff (block, pitch, sample);
        auditionSounding.clear();
    };

    if (auditionPending)
    {
        stopSounding (0);
        for (size_t i = 0; i < auditionNotes.size(); ++i)
        {
            const auto& note = auditionNotes[i];
            // Strummed like the phrase: each note at its humanised offset.
            const auto stem = (i == 0 && note.pitch < 52) ? StemType::Bass : StemType::Chords;
            emitNoteOn (block, note.pitch, note.velocity, samplesForBeats (block, note.offsetBeats), stem);
            if (isValidMidiPitch (note.pitch) && auditionSounding.size() < auditionSounding.capacity())
                auditionSounding.push_back (note.pitch);
        }
        auditionRemainingSamples = auditionHold ? -1 : (int) (sampleRate * 0.85);
        auditionPending = false;
        auditionReleasePending = false;
    }
    else if (auditionReleasePending)
    {
        stopSounding (0);
        auditionRemainingSamples = 0;
        auditionReleasePending = false;
    }
    else if (auditionRemainingSamples > 0)
    {
        if (auditionRemainingSamples - block.numSamples > 0)
        {
            auditionRemainingSamples -= block.numSamples;
        }
        else
        {
            stopSounding (std::clamp (auditionRemainingSamples - 1, 0, block.numSamples - 1));
            auditionRemainingSamples = 0;
        }
    }
}

double KorvuAudioProcessor::renderPhraseLocked (BlockContext& block, double position, bool hostRunning)
{
    const double phraseLength = getPhraseLengthBeats();
    const double blockBeats = block.blockBeats;
    const double from = wrapIntoPhrase (position, phraseLength);
    const double end = from + blockBeats;

    const int pending = pendingSlot.load();
    const double nextBeat = std::floor (from) + 1.0;

    if (pending >= 0 && (size_t) pending < events.size() && ! hostRunning && end >= nextBeat)
    {
        // A jump waits for the next beat so it lands in time.
        renderRange (block, from, nextBeat, 0.0, phraseSounding);
        const double jumpOffset = nextBeat - from;
        silenceAll (block, samplesForBeats (block, jumpOffset));
        const double target = events[(size_t) pending].startBeat;
        const double reached = std::min (target + (end - nextBeat), phraseLength);
        renderRange (block, target, reached, jumpOffset, phraseSounding);
        pendingSlot.store (-1);
        return reached;
    }

    if (end < phraseLength)
    {
        renderRange (block, from, end, 0.0, phraseSounding);
        return end;
    }

    renderRange (block, from, phraseLength, 0.0, phraseSounding);
    const double wrapOffset = phraseLength - from;
    silenceAll (block, samplesForBeats (block, wrapOffset));

    if (looping.load() || hostRunning)
    {
        renderRange (block, 0.0, end - phraseLength, wrapOffset, phraseSounding);
        return end - phraseLength;
    }

    playing.store (false);
    return 0.0;
}

//==============================================================================
void KorvuAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int numSamples = buffer.getNumSamples();
    juce::AudioProcessLoadMeasurer::ScopedTimer loadTimer (loadMeasurer, std::max (numSamples, 0));
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    if (numSamples <= 0)
        return;

    const bool syncToHost = hostSyncEnabled.load() && wrapperType != wrapperType_Standalone;
    const auto host = syncToHost ? readHostTransport (getPlayHead(), sampleRate) : HostTransport {};

    generatedMidi.clear();
    {
        const std::lock_guard<TimedMutex> lock (stateMutex);

        double tempo = bpm.load();
        bool run = playing.load();
        bool hostRunning = false;
        double position = playheadBeat;

        if (syncToHost && host.hasPosition)
        {
            if (host.tempo.has_value())
            {
                bpm.store (*host.tempo);
                tempo = *host.tempo;
            }
            if (host.isPlaying && host.ppq.has_value())
            {
                position = *host.ppq;
                hostDriven = true;
                playing.store (true);
                run = hostRunning = true;
            }
            if (! host.isPlaying && hostDriven)
            {
                hostDriven = false;
                playing.store (false);
                run = false;
                flushAllPending = true;
            }
        }
        else if (syncToHost && hostDriven)
        {
            // A block without a position while the host plays: keep going on our own clock.
            hostRunning = run;
        }
        else if (! hostSyncEnabled.load() && hostDriven)
        {
            hostDriven = false;
            playing.store (false);
            run = false;
            flushAllPending = true;
        }

        // The host jumped (a loop or a locate): what sounded belongs to the old place.
        const double phraseLength = getPhraseLengthBeats();
        if (hostRunning && lastBlockEndBeat >= 0.0)
        {
            const double drift = std::abs (wrapIntoPhrase (position, phraseLength) - lastBlockEndBeat);
            if (drift > 0.0001 && std::abs (drift - phraseLength) > 0.0001)
                flushAllPending = true;
        }

        const double samplesPerBeat = 60.0 * sampleRate / tempo;
        RecordingBlock recording { recordingState.load(), numSamples, samplesPerBeat, -1 };
        BlockContext block { recording, generatedMidi, numSamples, samplesPerBeat, numSamples / samplesPerBeat };

        // Notes arriving on the MIDI input join a live take too.
        recordIncomingMidi (recording, midi);

        if (flushAllPending)
        {
            silenceAll (block, 0);
            flushAllPending = false;
        }
        if (slotFlushPending)
        {
            silenceSlotNotes (block, 0);
            slotFlushPending = false;
        }

        renderHeldSlotLocked (block);
        renderAuditionLocked (block);

        if (run && ! events.empty())
        {
            position = renderPhraseLocked (block, position, hostRunning);
            playheadBeat = position;
            displayBeat.store (position);
            highlightedSlot.store (findSlotAt (position));
            lastBlockEndBeat = hostRunning ? wrapIntoPhrase (position, phraseLength) : -1.0;
        }
        else
        {
            silencePhraseNotes (block);
            if (! run && auditionRemainingSamples == 0)
                highlightedSlot.store (-1);
            lastBlockEndBeat = -1.0;
        }

        advanceRecordingClock (recording);
    }

    midi.addEvents (generatedMidi, 0, numSamples, 0);
    previewSynth.renderNextBlock (buffer, midi, 0, numSamples);
    spaceEffect.process (buffer);
}

//==============================================================================
void KorvuAudioProcessor::setPlaying (bool shouldPlay)
{
    const std::lock_guard<TimedMutex> lock (stateMutex);
    const bool wasPlaying = playing.exchange (shouldPlay);
    if (shouldPlay && wasPlaying)
        return;
    if (shouldPlay)
        playheadBeat = 0.0;
    pendingSlot.store (-1);
}

void KorvuAudioProcessor::triggerPlayFromSlot (int slot)
{
    const std::lock_guard<TimedMutex> lock (stateMutex);
    if (slot < 0 || (size_t) slot >= events.size())
        return;

    if (playing.load())
    {
        pendingSlot.store (slot);
        return;
    }

    playheadBeat = events[(size_t) slot].startBeat;
    displayBeat.store (playheadBeat);
    pendingSlot.store (-1);
    flushAllPending = true;
    playing.store (true);
}

void KorvuAudioProcessor::setHostSyncEnabled (bool enabled)
{
    hostSyncEnabled.store (enabled);
    if (enabled)
        return;

    const std::lock_guard<TimedMutex> lock (stateMutex);
    if (hostDriven)
    {
        hostDriven = false;
        playing.store (false);
        flushAllPending = true;
        highlightedSlot.store (-1);
    }
}

bool KorvuAudioProcessor::isStaticSustainedPerformance() const
{
    const auto bass = getBassStyle();
    return getPlayStyle() == PlayStyle::Sustained && (bass == BassStyle::Anchor || bass == BassStyle::PedalPoint)
        && getToplineMode() == ToplineMode::Off;
}

void KorvuAudioProcessor::noteOnChordSlot (int slot)
{
    const bool staticChord = isStaticSustainedPerformance();
    const int octaves = getOctaveShift();

    const std::lock_guard<TimedMutex> lock (stateMutex);
    if (slot < 0 || (size_t) slot >= events.size())
        return;

    heldSlot.store (slot);
    const auto& event = events[(size_t) slot];

    if (! staticChord)
    {
        // Loop the slot's own performance; any audition stops.
        auditionPending = false;
        auditionHold = false;
        auditionReleasePending = true;
        slotPerformanceSlot = slot;
        slotPerformanceBeat = event.startBeat;
        heldSlotBeat.store (event.startBeat);
        slotReleaseCountdown = 0;
        slotPerformanceActive = true;
        slotFlushPending = true;
        return;
    }

    slotPerformanceActive = false;
    slotFlushPending = true;
    slotReleaseCountdown = 0;
    heldSlotBeat.store (-1.0);

    auditionNotes = event.notes;
    for (auto& note : auditionNotes)
        note.pitch = shiftIntoPlayableRange (note.pitch, octaves);
    auditionPending = true;
    auditionHold = true;
    auditionReleasePending = false;
}

void KorvuAudioProcessor::noteOffChordSlot (bool shortTap)
{
    const std::lock_guard<TimedMutex> lock (stateMutex);
    heldSlot.store (-1);

    if (slotPerformanceActive)
    {
        if (shortTap)
        {
            slotReleaseCountdown = (int) (sampleRate * 0.85);  // a tap rings on briefly
            return;
        }
        slotPerformanceActive = false;
        slotFlushPending = true;
        slotPerformanceSlot = -1;
        slotReleaseCountdown = 0;
        heldSlotBeat.store (-1.0);
        return;
    }

    auditionHold = false;
    if (shortTap)
    {
        if (auditionRemainingSamples < 0)
            auditionRemainingSamples = (int) (sampleRate * 0.65);
    }
    else
    {
        auditionReleasePending = true;
    }
}

} // namespace Korvu
