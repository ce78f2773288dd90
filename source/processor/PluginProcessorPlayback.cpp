#include "processor/PluginProcessor.h"

#include "document/OctaveShift.h"

#include <cmath>
#include <optional>

namespace Korvu
{
namespace
{
    double wrapIntoPhrase (double position, double phraseLength)
    {
        double wrapped = std::fmod (position, phraseLength);
        if (wrapped < 0.0)
            wrapped += phraseLength;
        return wrapped;
    }

    bool isValidMidiPitch (int pitch) { return pitch >= 0 && pitch < 128; }
} // namespace

//==============================================================================
int KorvuAudioProcessor::samplesForBeats (const BlockContext& block, double beats) const noexcept
{
    const double samples = std::round (beats * block.samplesPerBeat);  // halves away from zero
    const double last = (double) std::max (block.numSamples, 1) - 1.0;
    return block.firstSample + (int) std::clamp (samples, 0.0, last);
}

int KorvuAudioProcessor::channelFor (int stemLane) const noexcept
{
    return activeChannels[(size_t) std::clamp (stemLane, 0, (int) activeChannels.size() - 1)];
}

bool KorvuAudioProcessor::emitNoteOn (StemHolds& holds, int pitch, int velocity, int sample, StemType stem,
                                      bool takesOverHolder)
{
    const int lane = static_cast<int> (stem);
    if (! isValidMidiPitch (pitch) || ! StemHolds::isValid (lane, pitch))
        return false;

    // Always sent, so a pitch another holder keeps sounding is struck again.
    if (! noteQueue.add ({ sample, 0, channelFor (lane), pitch, std::clamp (velocity, 1, 127), true, stem, takesOverHolder }))
        return false;
    holds.hold (lane, pitch);
    return true;
}

void KorvuAudioProcessor::emitNoteOff (StemHolds& holds, int pitch, int sample, StemType stem)
{
    const int lane = static_cast<int> (stem);
    if (holds.count (lane, pitch) == 0)
        return;  // not this source's note (already ended by a flush): nothing to end
    holds.release (lane, pitch);
    releaseOutputNote (lane, pitch, sample);
}

void KorvuAudioProcessor::releaseOutputNote (int stemLane, int pitch, int sample)
{
    // The queue sends it only with the channel's last holder of the pitch:
    // another stem or an overlapping note may still be sounding.
    noteQueue.add ({ sample, 0, channelFor (stemLane), pitch, 0, false, static_cast<StemType> (stemLane) });
}

void KorvuAudioProcessor::silence (StemHolds& holds, int sample)
{
    holds.releaseAll ([this, sample] (int lane, int pitch, int count)
    {
        for (int i = 0; i < count; ++i)
            releaseOutputNote (lane, pitch, sample);
    });
}

void KorvuAudioProcessor::silencePhrase (int sample)
{
    silence (phraseHolds, sample);
    silence (carriedHolds, sample);
}

void KorvuAudioProcessor::endCarriedNote (StemType stem, int pitch, int sample)
{
    const int lane = static_cast<int> (stem);
    for (int held = carriedHolds.count (lane, pitch); held > 0; --held)
    {
        carriedHolds.release (lane, pitch);
        releaseOutputNote (lane, pitch, sample);
    }
}

void KorvuAudioProcessor::silenceAll (int sample)
{
    silencePhrase (sample);
    silence (slotHolds, sample);
    silence (auditionHolds, sample);
}

void KorvuAudioProcessor::adoptStemChannels()
{
    const auto wanted = settings().getStemChannels();
    if (wanted == activeChannels)
        return;

    // What sounds was started on the old channels and must end there.
    silenceAll (0);
    activeChannels = wanted;
}

void KorvuAudioProcessor::renderRange (BlockContext& block, double from, double to, double offsetBeats, StemHolds& holds)
{
    // The schedule is sorted by beat, so the range starts at the first event at or after from.
    auto it = std::lower_bound (scheduledEvents.begin(), scheduledEvents.end(), from,
                                [] (const ScheduledNoteEvent& e, double beat) { return e.beat < beat; });

    for (; it != scheduledEvents.end() && it->beat < to; ++it)
    {
        const int sample = samplesForBeats (block, it->beat - from + offsetBeats);
        // A note carried over from the schedule before a tempo change ends at
        // the next event of its stem and pitch in the new one: the new note-on
        // and note-off for it may fall either side of the swap, and must
        // neither hang it nor lose it. A note-on takes the sounding note over
        // (one re-strike, no note-off first), as a fresh rendering would play.
        const bool carried = &holds == &phraseHolds && carriedHolds.count (static_cast<int> (it->stem), it->pitch) > 0;
        if (it->isNoteOn)
        {
            const int velocity = &holds == &slotHolds ? juce::roundToInt ((float) it->velocity * slotVelocityScale) : it->velocity;
            if (emitNoteOn (holds, it->pitch, velocity, sample, it->stem, carried) && carried)
                carriedHolds.release (static_cast<int> (it->stem), it->pitch);
        }
        else
        {
            if (carried)
                endCarriedNote (it->stem, it->pitch, sample);
            emitNoteOff (holds, it->pitch, sample, it->stem);
        }
    }
}

void KorvuAudioProcessor::catchUpPhraseLocked (double from, double to)
{
    // The host skipped cycles between from and to (unwrapped beats). What ended
    // in the gap ends now; what began there and is still meant to sound starts
    // now, late; what began and ended inside the gap is dropped.
    struct LateNote
    {
        int pitch, velocity;
        StemType stem;
    };
    std::array<LateNote, 128> late {};
    size_t numLate = 0;

    // Walk the gap in unwrapped beats, one pass of the phrase at a time; each
    // step ends strictly later, so rounding can never stall it.
    const double phraseLength = settings().getPhraseLengthBeats();
    for (double position = from; position < to;)
    {
        const double passStart = std::floor (position / phraseLength) * phraseLength;
        const double passEnd = passStart + phraseLength;
        const double segmentEnd = std::min (to, passEnd);

        auto it = std::lower_bound (scheduledEvents.begin(), scheduledEvents.end(), position - passStart,
                                    [] (const ScheduledNoteEvent& e, double beat) { return e.beat < beat; });
        for (; it != scheduledEvents.end() && it->beat < segmentEnd - passStart; ++it)
        {
            endCarriedNote (it->stem, it->pitch, 0);
            if (it->isNoteOn)
            {
                if (numLate < late.size())
                    late[numLate++] = { it->pitch, it->velocity, it->stem };
                continue;
            }

            const auto startedInGap = std::find_if (late.begin(), late.begin() + (std::ptrdiff_t) numLate,
                                                    [&] (const LateNote& n) { return n.pitch == it->pitch && n.stem == it->stem; });
            if (startedInGap != late.begin() + (std::ptrdiff_t) numLate)
                *startedInGap = late[--numLate];
            else
                emitNoteOff (phraseHolds, it->pitch, 0, it->stem);
        }

        if (segmentEnd >= passEnd)
        {
            // The phrase wrapped inside the gap, and every note ends at its end.
            silencePhrase (0);
            numLate = 0;
        }
        if (! (segmentEnd > position))
            break;  // a gap too small to move through at this magnitude
        position = segmentEnd;
    }

    for (size_t i = 0; i < numLate; ++i)
        emitNoteOn (phraseHolds, late[i].pitch, late[i].velocity, 0, late[i].stem);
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

    // A tapped slot that stops inside this block plays only up to its stop,
    // so nothing it starts can come after its own release.
    const bool releasedInBlock = slotReleaseCountdown > 0 && slotReleaseCountdown - block.numSamples <= 0;
    const int releaseSample = releasedInBlock ? std::clamp (slotReleaseCountdown - 1, 0, block.numSamples - 1) : block.numSamples;
    const double blockBeats = releasedInBlock ? releaseSample / block.samplesPerBeat : block.blockBeats;

    const auto& slot = events[(size_t) slotPerformanceSlot];
    const double start = slot.startBeat;
    const double end = std::min (start + std::max (slot.lengthBeats, 0.5), settings().getPhraseLengthBeats());

    double position = slotPerformanceBeat;
    if (position < start || position >= end)
        position = start;

    double next = 0.0;
    if (position + blockBeats < end)
    {
        renderRange (block, position, position + blockBeats, 0.0, slotHolds);
        next = position + blockBeats;
    }
    else
    {
        renderRange (block, position, end, 0.0, slotHolds);
        const double wrapAt = end - position;
        silence (slotHolds, samplesForBeats (block, wrapAt));
        next = start + std::fmod (position + blockBeats - end, std::max (end - start, 0.5));
        // A loop end on this part's last edge (reached only by rounding) starts
        // the loop again in the next part: its notes are not squeezed onto
        // the last sample here, where a release at that edge would cut them.
        if (std::round (wrapAt * block.samplesPerBeat) >= blockBeats * block.samplesPerBeat)
            next = start;
        else
            renderRange (block, start, next, wrapAt, slotHolds);
    }
    slotPerformanceBeat = next;
    heldSlotBeat.store (next);

    if (releasedInBlock)
    {
        silence (slotHolds, block.firstSample + releaseSample);
        slotPerformanceActive = false;
        slotPerformanceSlot = -1;
        slotReleaseCountdown = 0;
        heldSlotBeat.store (-1.0);
    }
    else if (slotReleaseCountdown > 0)
    {
        slotReleaseCountdown -= block.numSamples;
    }
}

void KorvuAudioProcessor::renderAuditionLocked (BlockContext& block)
{
    const auto stopSounding = [this, &block] (int sample) { silence (auditionHolds, sample); };

    if (auditionPending)
    {
        stopSounding (block.firstSample);
        for (size_t i = 0; i < auditionNotes.size(); ++i)
        {
            const auto& note = auditionNotes[i];
            // Strummed like the phrase: each note at its humanised offset.
            const auto stem = (i == 0 && note.pitch < 52) ? StemType::Bass : StemType::Chords;
            emitNoteOn (auditionHolds, note.pitch, note.velocity, samplesForBeats (block, note.offsetBeats), stem);
        }
        auditionRemainingSamples = auditionHold ? -1 : (int) (sampleRate * 0.85);
        auditionPending = false;
        auditionReleasePending = false;
    }
    else if (auditionReleasePending)
    {
        stopSounding (block.firstSample);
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
            stopSounding (block.firstSample + std::clamp (auditionRemainingSamples - 1, 0, block.numSamples - 1));
            auditionRemainingSamples = 0;
        }
    }
}

double KorvuAudioProcessor::renderPhraseLocked (BlockContext& block, double position, double length, double offsetBeats, bool hostRunning)
{
    const double phraseLength = settings().getPhraseLengthBeats();
    const double from = wrapIntoPhrase (position, phraseLength);
    const double end = from + std::max (length, 0.0);

    const int pending = pendingSlot.load();
    const double nextBeat = std::floor (from) + 1.0;

    if (pending >= 0 && (size_t) pending < events.size() && ! hostRunning && end >= nextBeat)
    {
        // A jump waits for the next beat so it lands in time.
        // The jump ends the phrase's notes; a held slot or an audition rings on.
        renderRange (block, from, nextBeat, offsetBeats, phraseHolds);
        const double jumpOffset = nextBeat - from + offsetBeats;
        silencePhrase (samplesForBeats (block, jumpOffset));
        const double target = events[(size_t) pending].startBeat;
        const double reached = std::min (target + (end - nextBeat), phraseLength);
        renderRange (block, target, reached, jumpOffset, phraseHolds);
        pendingSlot.store (-1);
        return reached;
    }

    if (end < phraseLength)
    {
        renderRange (block, from, end, offsetBeats, phraseHolds);
        return end;
    }

    // Every note of the phrase ends at its end; held chords and auditions are
    // not the phrase's and ring on.
    renderRange (block, from, phraseLength, offsetBeats, phraseHolds);
    const double wrapOffset = phraseLength - from + offsetBeats;
    silencePhrase (samplesForBeats (block, wrapOffset));

    if (looping.load() || hostRunning)
    {
        renderRange (block, 0.0, end - phraseLength, wrapOffset, phraseHolds);
        return end - phraseLength;
    }

    playing.store (false);
    return 0.0;
}

double KorvuAudioProcessor::renderHostBlockLocked (BlockContext& block, const HostClockFollower::Block& clock)
{
    using Step = HostClockFollower::Step;
    if (clock.step == Step::catchUp)
    {
        catchUpPhraseLocked (clock.from, clock.origin);
        return renderPhraseLocked (block, clock.origin, clock.to - clock.origin, 0.0, true);
    }

    // Resuming starts where the last block ended, a hair before or after the
    // host's position for this block's first sample.
    return renderPhraseLocked (block, clock.from, clock.to - clock.from, clock.from - clock.origin, true);
}

//==============================================================================
void KorvuAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // An offline bounce has no deadline: automation is rendered before the
    // block that needs it, so the bounce sounds like playback should.
    if (isNonRealtime())
        document.applyPendingSettingChanges();

    const int numSamples = buffer.getNumSamples();
    juce::AudioProcessLoadMeasurer::ScopedTimer loadTimer (loadMeasurer, std::max (numSamples, 0));
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    if (numSamples <= 0)
        return;

    const bool syncToHost = settings().isHostSyncEnabled() && wrapperType != wrapperType_Standalone;
    const auto host = syncToHost ? HostTransport::read (getPlayHead(), sampleRate) : HostTransport {};

    generatedMidi.clear();
    {
        const std::lock_guard<TimedMutex> lock (stateMutex);

        const auto transportStep = transport.follow (host, syncToHost, settings().getBpm(), playing.load(), numSamples, sampleRate);
        if (transportStep.hostTempo.has_value())
            hostTempoSeen.store (*transportStep.hostTempo);  // re-rendered at it on the message thread
        if (transportStep.playing.has_value())
            playing.store (*transportStep.playing);
        if (transportStep.flush)
            flushAllPending = true;
        const bool run = transportStep.run;
        const bool hostRunning = transportStep.hostRunning;

        const double samplesPerBeat = 60.0 * sampleRate / transportStep.tempo;
        auto recording = recorder.beginBlockLocked (numSamples, samplesPerBeat);
        BlockContext block { numSamples, samplesPerBeat, numSamples / samplesPerBeat };

        // Notes arriving on the MIDI input join a live take too, except those
        // that play slots: what they play joins it instead.
        takeSlotTriggersLocked (midi);
        recorder.recordIncomingMidiLocked (recording, midi);

        adoptStemChannels();
        if (flushAllPending)
        {
            silenceAll (0);
            flushAllPending = false;
        }
        if (carryOverPending)
        {
            // The schedule changed under sounding notes without a flush (a new
            // tempo): they are the old schedule's now.
            phraseHolds.releaseAll ([this] (int lane, int pitch, int count)
            {
                for (int i = 0; i < count; ++i)
                    carriedHolds.hold (lane, pitch);
            });
            carryOverPending = false;
        }
        playSlotsLocked (block);

        if (run && ! events.empty())
        {
            if (transportStep.clock.has_value())
                playheadBeat = renderHostBlockLocked (block, *transportStep.clock);
            else
                playheadBeat = renderPhraseLocked (block, playheadBeat, block.blockBeats, 0.0, hostRunning);
            displayBeat.store (playheadBeat);
            highlightedSlot.store (findSlotAt (playheadBeat));
        }
        else
        {
            silencePhrase (0);
            if (! run && auditionRemainingSamples == 0)
                highlightedSlot.store (-1);
        }

        noteQueue.flush (generatedMidi, outputHolds, [this, &recording] (const BlockNoteQueue::Event& e)
        {
            if (e.isNoteOn)
                recorder.recordNoteOnLocked (recording, e.pitch, e.velocity, e.sample, e.stem);
            else
                recorder.recordNoteOffLocked (recording, e.pitch, e.sample);
        });
        recorder.advanceClockLocked (recording, sampleRate);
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

    // While the host drives playback, the host's position decides what plays:
    // a queued jump could never happen, so none is queued.
    if (transport.isHostDriven())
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

void KorvuAudioProcessor::releaseHostTransport()
{
    const std::lock_guard<TimedMutex> lock (stateMutex);
    if (transport.releaseHost())
    {
        playing.store (false);
        flushAllPending = true;
        highlightedSlot.store (-1);
    }
}

void KorvuAudioProcessor::noteOnChordSlot (int slot)
{
    const std::lock_guard<TimedMutex> lock (stateMutex);
    startSlotLocked (slot, 1.0f);
}

void KorvuAudioProcessor::noteOffChordSlot (bool shortTap)
{
    const std::lock_guard<TimedMutex> lock (stateMutex);
    stopSlotLocked (shortTap);
}

void KorvuAudioProcessor::startSlotLocked (int slot, float velocityScale)
{
    if (slot < 0 || (size_t) slot >= events.size())
        return;

    heldSlot.store (slot);
    slotVelocityScale = velocityScale;
    const auto& event = events[(size_t) slot];

    if (! settings().isStaticSustainedPerformance())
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

    auditionNotes.assign (event.notes.begin(), event.notes.end());  // within the reserved room: no allocation
    shiftIntoPlayableRange (auditionNotes, settings().getOctaveShift());
    for (auto& note : auditionNotes)
        note.velocity = juce::roundToInt ((float) note.velocity * velocityScale);
    auditionPending = true;
    auditionHold = true;
    auditionReleasePending = false;
}

void KorvuAudioProcessor::stopSlotLocked (bool shortTap)
{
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

//==============================================================================
void KorvuAudioProcessor::takeSlotTriggersLocked (juce::MidiBuffer& midi)
{
    // The range is read once a block, so a note is sorted and mapped by the same one.
    const int choice = (int) settings().get (SettingId::slotTriggers);
    if (choice != activeSlotTriggerChoice)
    {
        // The range moved under held keys: their note-offs will not come as triggers.
        if (slotTriggerKeys.anyHeld())
            stopSlotLocked (false);
        slotTriggerKeys.clear();
        activeSlotTriggerChoice = choice;
    }

    const auto isTrigger = [choice] (const juce::MidiMessage& m)
    {
        return (m.isNoteOn() || m.isNoteOff()) && SlotTriggerRange::slotForNote (choice, m.getNoteNumber()) >= 0;
    };

    slotTriggerMidi.clear();
    bool anyTrigger = false;
    for (const auto metadata : midi)
        anyTrigger = anyTrigger || isTrigger (metadata.getMessage());
    if (! anyTrigger)
        return;

    // Both buffers have their room from prepareToPlay, and the host's buffer
    // only gets back fewer events than it held: nothing grows here.
    passedMidi.clear();
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        (isTrigger (message) ? slotTriggerMidi : passedMidi).addEvent (message, metadata.samplePosition);
    }
    midi.clear();
    midi.addEvents (passedMidi, 0, -1, 0);
}

void KorvuAudioProcessor::playSlotsLocked (const BlockContext& block)
{
    // Each trigger takes effect at its own sample, as a note played there would.
    int from = 0;
    for (const auto metadata : slotTriggerMidi)
    {
        const int at = std::clamp (metadata.samplePosition, 0, block.numSamples - 1);
        playSlotsBetweenLocked (block, from, at);
        from = std::max (from, at);
        applySlotTriggerLocked (metadata.getMessage());
    }
    playSlotsBetweenLocked (block, from, block.numSamples);
    slotTriggerMidi.clear();
}

void KorvuAudioProcessor::playSlotsBetweenLocked (const BlockContext& block, int from, int to)
{
    if (to <= from)
        return;  // what changed at this sample is played from it by the next part

    BlockContext part { to - from, block.samplesPerBeat, (to - from) / block.samplesPerBeat, block.firstSample + from };
    if (slotFlushPending)
    {
        silence (slotHolds, part.firstSample);
        slotFlushPending = false;
    }
    renderHeldSlotLocked (part);
    renderAuditionLocked (part);
}

void KorvuAudioProcessor::applySlotTriggerLocked (const juce::MidiMessage& message)
{
    const int slot = SlotTriggerRange::slotForNote (activeSlotTriggerChoice, message.getNoteNumber());
    if (slot < 0 || (size_t) slot >= events.size())
        return;  // past the progression's last slot: consumed, plays nothing

    const auto velocityScale = [] (int velocity) { return (float) velocity / 127.0f; };
    if (message.isNoteOn())
    {
        slotTriggerKeys.press (slot, message.getVelocity());
        startSlotLocked (slot, velocityScale (message.getVelocity()));
        return;
    }

    if (! slotTriggerKeys.release (slot))
        return;  // an earlier key: the latest keeps playing
    if (const auto stillHeld = slotTriggerKeys.playing())
        startSlotLocked (stillHeld->slot, velocityScale (stillHeld->velocity));
    else
        stopSlotLocked (false);
}

} // namespace Korvu
