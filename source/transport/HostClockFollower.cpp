#include "transport/HostClockFollower.h"

#include <algorithm>

namespace Korvu
{
namespace
{
    // Two ticks of the coarsest common PPQ grid (1/960), or 3 ms, whichever is
    // longer: well above any quantisation and jitter seen from hosts, and below
    // anything a listener would hear as a move.
    constexpr double kJitterBeats = 2.0 / 960.0;
    constexpr double kJitterSeconds = 0.003;

    // A skip of up to four blocks (and never less than 4096 samples, for hosts
    // with tiny blocks) is lost cycles; further is a locate.
    constexpr int kSkippableBlocks = 4;
    constexpr int kMinSkippableSamples = 4096;
} // namespace

double HostClockFollower::jitterToleranceBeats (double samplesPerBeat, double sampleRate) noexcept
{
    const double secondsAsBeats = samplesPerBeat > 0.0 ? kJitterSeconds * sampleRate / samplesPerBeat : 0.0;
    return std::max (kJitterBeats, secondsAsBeats);
}

double HostClockFollower::skipLimitBeats (int numSamples, double samplesPerBeat) noexcept
{
    const int samples = std::max (kSkippableBlocks * numSamples, kMinSkippableSamples);
    return samplesPerBeat > 0.0 ? samples / samplesPerBeat : 0.0;
}

HostClockFollower::Block HostClockFollower::follow (double hostBeat, int numSamples, double samplesPerBeat, double sampleRate) noexcept
{
    Block block;
    block.origin = hostBeat;
    block.from = hostBeat;
    block.to = hostBeat + (samplesPerBeat > 0.0 ? numSamples / samplesPerBeat : 0.0);

    if (! hasExpected)
    {
        block.step = Step::start;
    }
    else
    {
        const double drift = hostBeat - expected;
        const double tolerance = jitterToleranceBeats (samplesPerBeat, sampleRate);

        if (drift < -tolerance || drift > skipLimitBeats (numSamples, samplesPerBeat))
            block.step = Step::relocate;
        else if (drift > tolerance)
            block.step = Step::catchUp;
        else
            block.step = Step::resume;

        // Continuing from where the last block ended means nothing in between is
        // skipped or played twice; the block's end still follows the host, so
        // our clock never drifts from it.
        if (block.step == Step::resume || block.step == Step::catchUp)
            block.from = std::min (expected, block.to);
    }

    expected = block.to;
    hasExpected = true;
    return block;
}

void HostClockFollower::advanceWithoutPosition (int numSamples, double samplesPerBeat) noexcept
{
    if (hasExpected && samplesPerBeat > 0.0)
        expected += numSamples / samplesPerBeat;
}

} // namespace Korvu
