#include "transport/TransportFollower.h"

#include <cmath>

namespace Korvu
{

HostTransport HostTransport::read (juce::AudioPlayHead* playHead, double sampleRate)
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

TransportFollower::Decision TransportFollower::follow (const HostTransport& host, bool syncToHost, double ownTempo,
                                                       bool playing, int numSamples, double sampleRate) noexcept
{
    Decision decision;
    decision.tempo = ownTempo;
    decision.run = playing;
    std::optional<double> hostBeat;

    if (syncToHost && host.hasPosition)
    {
        if (host.tempo.has_value())
        {
            // Timing follows the host at once; the caller re-renders the
            // performance at the new tempo later.
            decision.tempo = lastHostTempo = *host.tempo;
            if (std::abs (decision.tempo - ownTempo) > 0.01)
                decision.hostTempo = decision.tempo;
        }
        if (host.isPlaying && host.ppq.has_value())
        {
            hostBeat = host.ppq;
            hostDriven = true;
            decision.playing = true;
            decision.run = decision.hostRunning = true;
        }
        if (! host.isPlaying && hostDriven)
            endHostDrivenPlayback (decision);
    }
    else if (syncToHost && hostDriven)
    {
        // A block without a position while the host plays: keep going on
        // our own clock, at the host's last tempo.
        decision.hostRunning = playing;
        if (lastHostTempo > 0.0)
            decision.tempo = lastHostTempo;
    }
    else if (! syncToHost && hostDriven)
    {
        // Sync was turned off under a playing host: what it started stops.
        endHostDrivenPlayback (decision);
    }

    const double samplesPerBeat = 60.0 * sampleRate / decision.tempo;
    if (hostBeat.has_value())
    {
        decision.clock = clock.follow (*hostBeat, numSamples, samplesPerBeat, sampleRate);
        // A loop or a locate: what sounded belongs to the old place.
        if (decision.clock->step == HostClockFollower::Step::relocate)
            decision.flush = true;
    }
    else if (decision.hostRunning)
    {
        clock.advanceWithoutPosition (numSamples, samplesPerBeat);
    }
    else
    {
        clock.reset();
    }
    return decision;
}

void TransportFollower::endHostDrivenPlayback (Decision& decision) noexcept
{
    hostDriven = false;
    decision.playing = false;
    decision.run = false;
    decision.flush = true;
}

bool TransportFollower::releaseHost() noexcept
{
    const bool was = hostDriven;
    hostDriven = false;
    return was;
}

} // namespace Korvu
