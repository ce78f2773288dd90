#include "playback/PhrasePlayer.h"

#include "document/OctaveShift.h"

#include <cmath>

// Held and triggered slots and auditions: what plays besides the phrase.
namespace Korvu
{

void PhrasePlayer::renderHeldSlotLocked (BlockContext& block)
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

void PhrasePlayer::renderAuditionLocked (BlockContext& block)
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

void PhrasePlayer::noteOnChordSlot (int slot)
{
    const std::lock_guard<TimedMutex> lock (stateMutex);
    startSlotLocked (slot, 1.0f);
}

void PhrasePlayer::noteOffChordSlot (bool shortTap)
{
    const std::lock_guard<TimedMutex> lock (stateMutex);
    stopSlotLocked (shortTap);
}

void PhrasePlayer::startSlotLocked (int slot, float velocityScale)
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

void PhrasePlayer::stopSlotLocked (bool shortTap)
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

void PhrasePlayer::takeSlotTriggersLocked (juce::MidiBuffer& midi)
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

    // Both buffers have their room from prepare, and the host's buffer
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

void PhrasePlayer::playSlotsLocked (const BlockContext& block)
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

void PhrasePlayer::playSlotsBetweenLocked (const BlockContext& block, int from, int to)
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

void PhrasePlayer::applySlotTriggerLocked (const juce::MidiMessage& message)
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
