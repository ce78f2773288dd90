#pragma once

namespace Korvu
{

/**
    Decides, block by block, whether the host's musical position continues the
    previous block or is a real relocation.

    Hosts do not report positions exactly: PPQ arrives quantised (to 1/960 or
    1/1920 of a beat in common hosts) and jitters by a few samples, and a
    host that skips a cycle after an xrun reports a position one or more
    blocks ahead. Neither is a locate, and treating them as one cut every
    sounding note. Only a move backwards beyond the jitter, a move forwards
    beyond a few blocks, or a stop (the caller resets) is a relocation.

    Positions are unwrapped host beats. Audio thread only; no allocation.
*/
class HostClockFollower
{
public:
    enum class Step
    {
        start,     ///< nothing to continue from: start at the host's position
        resume,    ///< continuous within the jitter tolerance
        catchUp,   ///< the host skipped ahead a little: time passed
        relocate   ///< a loop or a locate: what sounds belongs to the old place
    };

    struct Block
    {
        Step step = Step::start;
        double from = 0.0;     ///< where rendering continues (the expected position, or origin)
        double origin = 0.0;   ///< the host's position at the block's first sample
        double to = 0.0;       ///< origin plus the block's length in beats
    };

    /** Follows one block at the host's position hostBeat. */
    Block follow (double hostBeat, int numSamples, double samplesPerBeat, double sampleRate) noexcept;

    /** A block without a position while the host plays: our own clock moves on. */
    void advanceWithoutPosition (int numSamples, double samplesPerBeat) noexcept;

    /** The host stopped or handed playback back: the next block starts afresh. */
    void reset() noexcept { hasExpected = false; }

    /** Beats of disagreement that count as jitter, not as a move. */
    static double jitterToleranceBeats (double samplesPerBeat, double sampleRate) noexcept;
    /** Beats a host may skip ahead (lost cycles) before it counts as a locate. */
    static double skipLimitBeats (int numSamples, double samplesPerBeat) noexcept;

private:
    double expected = 0.0;
    bool hasExpected = false;
};

} // namespace Korvu
