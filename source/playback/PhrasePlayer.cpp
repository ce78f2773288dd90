#include "playback/PhrasePlayer.h"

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
int PhrasePlayer::samplesForBeats (const BlockContext& block, double beats) const noexcept
{
    const double samples = std::round (beats * block.samplesPerBeat);  // halves away from zero
    const double last = (double) std::max (block.numSamples, 1) - 1.0;
    return block.firstSample + (int) std::clamp (samples, 0.0, last);
}

int PhrasePlayer::channelFor (int stemLane) const noexcept
{
    return activeChannels[(size_t) std::clamp (stemLane, 0, (int) activeChannels.size() - 1)];
}

bool PhrasePlayer::emitNoteOn (StemHolds& holds, int pitch, int velocity, int sample, StemType stem,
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

void PhrasePlayer::emitNoteOff (StemHolds& holds, int pitch, int sample, StemType stem)
{
    const int lane = static_cast<int> (stem);
    if (holds.count (lane, pitch) == 0)
        return;  // not this source's note (already ended by a flush): nothing to end
    holds.release (lane, pitch);
    releaseOutputNote (lane, pitch, sample);
}

void PhrasePlayer::releaseOutputNote (int stemLane, int pitch, int sample)
{
    // The queue sends it only with the channel's last holder of the pitch:
    // another stem or an overlapping note may still be sounding.
    noteQueue.add ({ sample, 0, channelFor (stemLane), pitch, 0, false, static_cast<StemType> (stemLane) });
}

void PhrasePlayer::silence (StemHolds& holds, int sample)
{
    holds.releaseAll ([this, sample] (int lane, int pitch, int count)
    {
        for (int i = 0; i < count; ++i)
            releaseOutputNote (lane, pitch, sample);
    });
}

void PhrasePlayer::silencePhrase (int sample)
{
    silence (phraseHolds, sample);
    silence (carriedHolds, sample);
}

void PhrasePlayer::endCarriedNote (StemType stem, int pitch, int sample)
{
    const int lane = static_cast<int> (stem);
    for (int held = carriedHolds.count (lane, pitch); held > 0; --held)
    {
        carriedHolds.release (lane, pitch);
        releaseOutputNote (lane, pitch, sample);
    }
}

void PhrasePlayer::silenceAll (int sample)
{
    silencePhrase (sample);
    silence (slotHolds, sample);
    silence (auditionHolds, sample);
}

void PhrasePlayer::adoptStemChannels()
{
    const auto wanted = settings().getStemChannels();
    if (wanted == activeChannels)
        return;

    // What sounds was started on the old channels and must end there.
    silenceAll (0);
    activeChannels = wanted;
}

void PhrasePlayer::renderRange (BlockContext& block, double from, double to, double offsetBeats, StemHolds& holds)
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

void PhrasePlayer::catchUpPhraseLocked (double from, double to)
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

int PhrasePlayer::findSlotAt (double beat) const noexcept
{
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].startBeat <= beat && beat < events[i].getEndBeat())
            return (int) i;
    return -1;
}

//==============================================================================

double PhrasePlayer::renderPhraseLocked (BlockContext& block, double position, double length, double offsetBeats, bool hostRunning)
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

double PhrasePlayer::renderHostBlockLocked (BlockContext& block, const HostClockFollower::Block& clock)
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
PhrasePlayer::PhrasePlayer (const KorvuDocument& playedDocument)
    : document (playedDocument),
      stateMutex (playedDocument.playbackView().stateLock),
      events (playedDocument.playbackView().timeline),
      scheduledEvents (playedDocument.playbackView().schedule)
{
    auditionNotes.reserve (16);
}

void PhrasePlayer::prepare (double newSampleRate)
{
    {
        const std::lock_guard<TimedMutex> lock (stateMutex);
        sampleRate = newSampleRate;
    }
    // Room for a full silence of both tables plus a dense block of notes, so
    // the audio thread never grows it.
    generatedMidi.ensureSize (32768);
    slotTriggerMidi.ensureSize (4096);
    passedMidi.ensureSize (32768);
}

void PhrasePlayer::renderBlock (int numSamples, const HostTransport& host, bool syncToHost, juce::MidiBuffer& midi)
{
    if (numSamples <= 0)
        return;

    generatedMidi.clear();
    {
        const std::lock_guard<TimedMutex> lock (stateMutex);

        const auto step = followTransportLocked (host, syncToHost, numSamples);
        const double samplesPerBeat = 60.0 * sampleRate / step.tempo;
        auto recording = recorder.beginBlockLocked (numSamples, samplesPerBeat);
        BlockContext block { numSamples, samplesPerBeat, numSamples / samplesPerBeat };

        // Notes arriving on the MIDI input join a live take too, except those
        // that play slots: what they play joins it instead.
        takeSlotTriggersLocked (midi);
        recorder.recordIncomingMidiLocked (recording, midi);

        adoptStemChannels();
        flushPendingLocked();
        playSlotsLocked (block);
        renderPhraseBlockLocked (block, step);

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
}

TransportFollower::Decision PhrasePlayer::followTransportLocked (const HostTransport& host, bool syncToHost, int numSamples)
{
    auto step = transport.follow (host, syncToHost, settings().getBpm(), playing.load(), numSamples, sampleRate);
    if (step.hostTempo.has_value())
        hostTempoSeen.store (*step.hostTempo);  // re-rendered at it on the owning thread
    if (step.playing.has_value())
        playing.store (*step.playing);
    if (step.flush)
        flushAllPending = true;
    return step;
}

void PhrasePlayer::flushPendingLocked()
{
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
}

void PhrasePlayer::renderPhraseBlockLocked (BlockContext& block, const TransportFollower::Decision& step)
{
    if (step.run && ! events.empty())
    {
        if (step.clock.has_value())
            playheadBeat = renderHostBlockLocked (block, *step.clock);
        else
            playheadBeat = renderPhraseLocked (block, playheadBeat, block.blockBeats, 0.0, step.hostRunning);
        displayBeat.store (playheadBeat);
        highlightedSlot.store (findSlotAt (playheadBeat));
        return;
    }

    silencePhrase (0);
    if (! step.run && auditionRemainingSamples == 0)
        highlightedSlot.store (-1);
}

//==============================================================================
void PhrasePlayer::setPlaying (bool shouldPlay)
{
    const std::lock_guard<TimedMutex> lock (stateMutex);
    const bool wasPlaying = playing.exchange (shouldPlay);
    if (shouldPlay && wasPlaying)
        return;
    if (shouldPlay)
        playheadBeat = 0.0;
    pendingSlot.store (-1);
}

void PhrasePlayer::triggerPlayFromSlot (int slot)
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

void PhrasePlayer::toggleRecording()
{
    recorder.toggle ([this] { return playing.load() || slotPerformanceActive; });
}

//==============================================================================
void PhrasePlayer::scheduleReplacedLocked (bool flushSounding)
{
    flushAllPending = flushAllPending || flushSounding;
    carryOverPending = carryOverPending || ! flushSounding;
}

void PhrasePlayer::chordEditedLocked (std::vector<VoicedNote>& notes, int slot)
{
    auditionNotes.swap (notes);
    auditionPending = true;
    highlightedSlot.store (slot);
}

void PhrasePlayer::settingsChanged (std::uint32_t changedMask, bool)
{
    const auto changed = [changedMask] (SettingId id) { return (changedMask & (1u << (unsigned) id)) != 0; };
    if (changed (SettingId::preset))
        endEverythingSounding();  // the old instrument's notes would hang in the new one
    if (changed (SettingId::hostSync) && ! settings().isHostSyncEnabled())
        releaseHostTransport();
}

void PhrasePlayer::endEverythingSounding()
{
    const std::lock_guard<TimedMutex> lock (stateMutex);
    flushAllPending = true;
}

void PhrasePlayer::releaseHostTransport()
{
    const std::lock_guard<TimedMutex> lock (stateMutex);
    if (transport.releaseHost())
    {
        playing.store (false);
        flushAllPending = true;
        highlightedSlot.store (-1);
    }
}

} // namespace Korvu
