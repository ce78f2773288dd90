#pragma once

#include "transport/HostClockFollower.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace Korvu
{

/** What the host's play head says about one block. */
struct HostTransport
{
    bool hasPosition = false;
    bool isPlaying = false;
    std::optional<double> tempo;  ///< only a plausible tempo (20 to 999 BPM)
    std::optional<double> ppq;    ///< the block's first sample, in beats

    /** Reads the play head; a position in samples stands in for a missing PPQ. */
    static HostTransport read (juce::AudioPlayHead* playHead, double sampleRate);
};

/**
    Follows the host's transport block by block: whether the phrase plays,
    at which tempo and from where, and when what sounds must end (the host
    stopped, looped or located, or the user took playback back from it).

    The follower only decides; the caller applies the decision. It is used
    under the caller's state lock (the audio thread follows each block, the
    message thread may release the host); no allocation.
*/
class TransportFollower
{
public:
    struct Decision
    {
        double tempo = 120.0;                 ///< the tempo this block plays at
        bool run = false;                     ///< the phrase plays this block
        bool hostRunning = false;             ///< the host's transport drives it
        bool flush = false;                   ///< everything sounding ends at the block's start
        std::optional<bool> playing;          ///< a new value for the play state, when it changes
        std::optional<double> hostTempo;      ///< the host's tempo, when it differs from ours
        std::optional<HostClockFollower::Block> clock;  ///< where the host's position puts the block
    };

    /** One block: host is what the play head said (ignored unless syncToHost),
        ownTempo and playing the instance's own tempo and play state. */
    Decision follow (const HostTransport& host, bool syncToHost, double ownTempo, bool playing,
                     int numSamples, double sampleRate) noexcept;

    /** The user turned host sync off: playback the host started stops. Returns
        whether it had (the caller then ends what sounds). */
    bool releaseHost() noexcept;

    /** The host's transport plays this instance's phrase. */
    bool isHostDriven() const noexcept { return hostDriven; }

private:
    /** The host stopped, or sync went off under it: the phrase stops and what sounds ends. */
    void endHostDrivenPlayback (Decision& decision) noexcept;

    HostClockFollower clock;
    bool hostDriven = false;
    double lastHostTempo = 0.0;
};

} // namespace Korvu
