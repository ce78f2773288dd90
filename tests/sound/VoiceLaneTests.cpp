/*
 * Checks that sound code running several voices in vector lanes gives what the same code gives one
 * voice at a time. The tests climb from single math functions through lane access, noise and
 * envelopes to whole performances, so the lowest failing layer points to the cause. Each one feeds
 * the same input, seeds or events to a lane version and a reference, then compares them step by
 * step or over the finished audio. Results must be identical, except where a performance may
 * change preset midway, which is held to a level limit instead.
 */
#include "sound/FastMath.h"
#include "sound/NoiseGenerator.h"
#include "sound/OscillatorShapes.h"
#include "sound/PreviewSynth.h"
#include "sound/VoiceEnvelope.h"

#include "DensePerformance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <vector>

using namespace Korvu;
using namespace Korvu::SoundTest;

namespace
{
//==============================================================================
// The math layer: lane i of a four- or eight-lane call must be the scalar
// call on lane i, bit for bit, or the vector voices drift from the reference.
template <typename Vector, typename Function>
void expectLanesMatchScalar (const std::vector<float>& inputs, Function&& f, const char* name)
{
    // The lane count comes from the vector's size: 16 bytes of floats are 4 lanes.
    constexpr size_t kLanes = sizeof (Vector) / sizeof (float);
    // An incomplete last group would be skipped, so inputs should be a multiple of the lane count;
    // sweep sees to that for 4 and 8.
    for (size_t first = 0; first + kLanes <= inputs.size(); first += kLanes)
    {
        // f is a generic callable, so the same body runs here on a vector and below on one float.
        const auto lanes = f (Vector::loadFrom (&inputs[first]));
        for (int lane = 0; lane < (int) kLanes; ++lane)
        {
            const float x = inputs[first + (size_t) lane];
            const float scalar = f (x);
            const float vector = lanes.lane (lane);
            // Comparing bytes tells -0.0 from 0.0, which == would not. A failed ASSERT leaves only
            // this helper, so the caller still goes on to its next check.
            ASSERT_EQ (std::memcmp (&scalar, &vector, sizeof (float)), 0)
                << name << " on " << kLanes << " lanes (" << x << "): scalar " << scalar << ", lane " << vector;
        }
    }
}

template <typename Function>
void expectEveryWidthMatchesScalar (const std::vector<float>& inputs, Function&& f, const char* name)
{
    expectLanesMatchScalar<Lanes::Float4> (inputs, f, name);
    expectLanesMatchScalar<Lanes::Float8> (inputs, f, name);
}

// Puts the extra values first, then count evenly spaced values from lo to hi inclusive; count must
// be at least 2 because the step divides by count - 1. Padding with lo fills the last group of
// eight: 8 extras and 4001 steps make 4009 values, padded to 4016.
std::vector<float> sweep (float lo, float hi, int count, std::initializer_list<float> extra)
{
    std::vector<float> values (extra);
    for (int i = 0; i < count; ++i)
        values.push_back (lo + (hi - lo) * (float) i / (float) (count - 1));
    while (values.size() % 8 != 0)
        values.push_back (lo);
    return values;
}

TEST (VoiceLanes, MathOnVectorLanesIsTheScalarMathLaneByLane)
{
    const float quarterPi = 0.785398163f;
    // The first four extras share one vector, so 6.875, its negative, the float just below it and
    // 10 are computed side by side and a choice made per lane has to be right in each.
    expectEveryWidthMatchesScalar (sweep (-12.0f, 12.0f, 4001, { 6.875f, -6.875f, std::nextafter (6.875f, 0.0f), 10.0f, -10.0f, 0.0f, -0.0f, 1.0e-30f }),
                                   [] (auto x) { return FastMath::tanh (x); }, "tanh");
    // The range stops just short of half pi, where the tangent has its pole. The extras are a
    // quarter pi and its nearest float on either side.
    expectEveryWidthMatchesScalar (sweep (1.0e-4f, 1.5707f, 4001, { quarterPi, std::nextafter (quarterPi, 0.0f), std::nextafter (quarterPi, 1.0f) }),
                                   [] (auto x) { return FastMath::tanBelowHalfPi (x); }, "tan");
    // The sweep spans five whole cycles, negative ones included, and 0.99999994 is the largest
    // float below 1.
    expectEveryWidthMatchesScalar (sweep (-2.0f, 3.0f, 8001, { 0.0f, -0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.99999994f }),
                                   [] (auto c) { return FastMath::sinCycles (c); }, "sine of cycles");
    // decltype (t) turns the constant into the type of t, a float or a vector with the value in
    // its lanes. The phases run past both ends of 0 to 1 on purpose.
    expectEveryWidthMatchesScalar (sweep (-0.5f, 1.5f, 4001, { 0.0f, 1.0f, 0.999f }),
                                   [] (auto t) { return OscillatorShapes::saw (t, decltype (t) (0.013f)); }, "saw");
    // 0.36 is both a phase and the last argument, so one input falls exactly on that value.
    expectEveryWidthMatchesScalar (sweep (0.0f, 0.999f, 4001, { 0.36f, 0.5f }),
                                   [] (auto t) { return OscillatorShapes::pulse (t, decltype (t) (0.02f), decltype (t) (0.36f)); }, "pulse");
}

// Voices move into lanes one field and one lane at a time: a value set in a
// lane must land there whole (all 64 bits of a double) and leave the other
// lanes as they were.
template <typename Vector, typename Scalar>
void expectSetLaneChangesOnlyThatLane (Scalar (*valueFor) (int))
{
    constexpr int kLanes = (int) (sizeof (Vector) / sizeof (Scalar));
    for (int target = 0; target < kLanes; ++target)
    {
        Vector lanes;
        for (int lane = 0; lane < kLanes; ++lane)
            Lanes::setLaneOf (lanes, lane, valueFor (lane));
        // Arguments from kLanes upwards were not used in the first fill, so the new value differs
        // from what the lanes held: with four lanes and target 1, valueFor (5) replaces valueFor
        // (1).
        Lanes::setLaneOf (lanes, target, valueFor (kLanes + target));

        for (int lane = 0; lane < kLanes; ++lane)
            EXPECT_EQ (Lanes::laneOf (lanes, lane), valueFor (lane == target ? kLanes + target : lane))
                << kLanes << " lanes of " << sizeof (Scalar) << "-byte values, lane " << target << " set, lane " << lane << " read";
    }
}

TEST (VoiceLanes, SettingALaneChangesOnlyThatLane)
{
    // These lambdas capture nothing, so they convert to the plain function pointer the helper
    // takes. Template deduction does not look through that conversion, which is why the scalar
    // type is spelled out in each call.
    const auto floatValue = [] (int i) { return (float) (i + 1) / 3.0f; };
    // A third has no exact float or double, so a double narrowed to float on the way into its lane
    // comes back changed.
    const auto doubleValue = [] (int i) { return (double) (i + 1) / 3.0; };
    // The product wraps modulo 2^32, which is defined for unsigned values: i = 1 gives 0x3c6ef372.
    // Such numbers need more bits than a float holds, so a detour through float would show.
    const auto wholeValue = [] (int i) { return 0x9e3779b9u * (std::uint32_t) (i + 1); };
    expectSetLaneChangesOnlyThatLane<Lanes::Float4, float> (floatValue);
    expectSetLaneChangesOnlyThatLane<Lanes::Float8, float> (floatValue);
    expectSetLaneChangesOnlyThatLane<Lanes::Double4, double> (doubleValue);
    expectSetLaneChangesOnlyThatLane<Lanes::Double8, double> (doubleValue);
    expectSetLaneChangesOnlyThatLane<Lanes::UInt4, std::uint32_t> (wholeValue);
    expectSetLaneChangesOnlyThatLane<Lanes::UInt8, std::uint32_t> (wholeValue);
}

// juce::Random's own numbers, so seeds saved before the voices had their own generator still give the same render.
TEST (VoiceLanes, NoiseGeneratorDrawsWhatJuceRandomDraws)
{
    for (juce::int64 seed : { (juce::int64) 1, (juce::int64) 99, (juce::int64) 1234, (juce::int64) -7, (juce::int64) 0x7fffffffffffLL })
    {
        juce::Random reference (seed);
        NoiseGenerator generator { seed };
        // Stops at the first difference, since each draw depends on the state left by the one
        // before.
        for (int i = 0; i < 20000; ++i)
            ASSERT_EQ (generator.nextFloat(), reference.nextFloat()) << "seed " << seed << ", draw " << i;
    }
}

// Four or eight generators in lanes: every lane draws what its generator alone
// draws, only when its lane draws, and hands its seed back unchanged.
template <typename Generators, typename Vector>
void expectGeneratorsInLanesDrawAsAlone()
{
    constexpr int kLanes = (int) (sizeof (Vector) / sizeof (float));
    // Seeds above 2^48 and below 0 as juce::Random allows; 0x7fffffffffff
    // and its neighbours reach drawn values near 2^32, where a float rounds up to 1.
    const juce::int64 seeds[] { 1, -7, (juce::int64) 0x7fffffffffffLL, (juce::int64) 0x123456789abcdefLL,
                                (juce::int64) 0x7ffffffffffeLL, 2, -123456789, (juce::int64) 0xfedcba987654LL };
    // Four lanes use the first four seeds, eight lanes use the whole list.
    std::array<NoiseGenerator, kLanes> alone;
    Generators lanes;
    for (int lane = 0; lane < kLanes; ++lane)
    {
        alone[(size_t) lane].seed = seeds[lane];
        lanes.setSeed (lane, seeds[lane]);
        ASSERT_EQ (lanes.getSeed (lane), seeds[lane]);
    }

    // A fixed seed makes the pattern of drawing lanes the same in each run, so a failure can be
    // repeated.
    juce::Random pattern (5);
    for (int i = 0; i < 200000; ++i)
    {
        // Mostly every lane, sometimes some: as notes end one by one.
        const int allLanes = (1 << kLanes) - 1;
        // On every third step a random subset draws, from no lane to all of them. With four lanes
        // allLanes is 15, and a value of 5 (binary 0101) lets lanes 0 and 2 draw.
        const int drawingBits = i % 3 == 0 ? pattern.nextInt (allLanes + 1) : allLanes;
        alignas (16) float flags[kLanes];
        for (int lane = 0; lane < kLanes; ++lane)
            flags[lane] = (drawingBits >> lane & 1) != 0 ? 1.0f : 0.0f;
        // Comparing the flags with 1 turns them into the lane mask that nextSigned expects.
        const auto drawn = lanes.nextSigned (Vector::loadFrom (flags) == 1.0f);

        for (int lane = 0; lane < kLanes; ++lane)
        {
            const float expected = alone[(size_t) lane].nextSigned ((drawingBits >> lane & 1) != 0);
            const float actual = drawn.lane (lane);
            ASSERT_EQ (std::memcmp (&expected, &actual, sizeof (float)), 0)
                << kLanes << " lanes, lane " << lane << ", draw " << i << ": " << actual << " instead of " << expected;
        }
    }
    // Equal final seeds show that each lane advanced as its single generator did, even after the
    // last value drawn.
    for (int lane = 0; lane < kLanes; ++lane)
        EXPECT_EQ (lanes.getSeed (lane), alone[(size_t) lane].seed) << kLanes << " lanes, lane " << lane;
}

TEST (VoiceLanes, NoiseGeneratorsInLanesDrawAsEachAlone)
{
    expectGeneratorsInLanesDrawAsAlone<NoiseGenerator4, Lanes::Float4>();
    expectGeneratorsInLanesDrawAsAlone<NoiseGenerator8, Lanes::Float8>();
}

//==============================================================================
// VoiceEnvelope replaces juce::ADSR in the voices: every stage change and
// every value must stay as juce's was, or notes end on other samples.
struct EnvelopeEvent
{
    // Applied before this sample is drawn; events in a case must be in ascending order.
    int atSample;
    enum Kind { noteOn, noteOff, quickRelease, reset } kind;
};

struct EnvelopeCase
{
    // Shown in failure messages, and also compared as text by the envelope test to pick out the
    // framework defaults.
    const char* name;
    juce::ADSR::Parameters parameters;
    std::vector<EnvelopeEvent> events;
};

// The event times are chosen against 44100 Hz: an attack of 0.05 s lasts 2205 samples, so a note
// off at 800 falls inside it. The four-lane envelope test takes the parameters of the first four
// cases by position, so reordering them changes what it covers.
std::vector<EnvelopeCase> envelopeCases()
{
    using P = juce::ADSR::Parameters;
    using E = EnvelopeEvent;
    return {
        { "held through sustain, then released", P (0.003f, 0.05f, 0.4f, 0.02f), { { 0, E::noteOn }, { 4000, E::noteOff } } },
        { "released during the attack", P (0.05f, 0.1f, 0.5f, 0.03f), { { 0, E::noteOn }, { 800, E::noteOff } } },
        { "released during the decay", P (0.001f, 0.2f, 0.2f, 0.01f), { { 0, E::noteOn }, { 1500, E::noteOff } } },
        { "quick release in mid-release", P (0.002f, 0.3f, 0.6f, 0.5f), { { 0, E::noteOn }, { 3000, E::noteOff }, { 4000, E::quickRelease } } },
        { "quick release while held", P (0.28f, 1.4f, 0.84f, 1.25f), { { 0, E::noteOn }, { 2000, E::quickRelease } } },
        { "no attack, no decay", P (0.0f, 0.0f, 0.7f, 0.01f), { { 0, E::noteOn }, { 500, E::noteOff } } },
        { "no decay below full sustain", P (0.002f, 0.0f, 0.5f, 0.01f), { { 0, E::noteOn }, { 600, E::noteOff } } },
        { "no release", P (0.002f, 0.01f, 0.5f, 0.0f), { { 0, E::noteOn }, { 900, E::noteOff } } },
        { "retriggered mid-release, then cut", P (0.004f, 0.05f, 0.3f, 0.1f), { { 0, E::noteOn }, { 1000, E::noteOff }, { 2000, E::noteOn }, { 3500, E::reset } } },
        { "framework defaults", P(), { { 0, E::noteOn }, { 7000, E::noteOff } } },
    };
}

/** Applies an event as BoutiqueVoice does (releaseQuickly: a 25 ms release, then note off). */
template <typename Envelope>
void apply (Envelope& envelope, EnvelopeEvent::Kind kind)
{
    switch (kind)
    {
        case EnvelopeEvent::noteOn: envelope.noteOn(); break;
        case EnvelopeEvent::noteOff: envelope.noteOff(); break;
        case EnvelopeEvent::reset: envelope.reset(); break;
        case EnvelopeEvent::quickRelease:
        {
            auto parameters = envelope.getParameters();
            parameters.release = 0.025f;
            // The shorter release has to be set before noteOff, because juce::ADSR works out its
            // release rate there from the current level and the release time.
            envelope.setParameters (parameters);
            envelope.noteOff();
            break;
        }
    }
}

TEST (VoiceLanes, EnvelopeFollowsJuceAdsrSampleForSample)
{
    // Long enough for each case to fall silent. The latest is the framework default: released at
    // 7000 with 0.1 s, or 4410 samples, it ends near 11410.
    constexpr int length = 12000;

    for (const auto& c : envelopeCases())
    {
        juce::ADSR reference;
        VoiceEnvelope envelope;
        reference.setSampleRate (44100.0);
        envelope.setSampleRate (44100.0);
        // This case skips setParameters on both sides, so the values the two envelopes are
        // constructed with are compared. Renaming the case would lose that.
        if (std::strcmp (c.name, "framework defaults") != 0)
        {
            reference.setParameters (c.parameters);
            envelope.setParameters (c.parameters);
        }

        size_t next = 0;
        for (int i = 0; i < length; ++i)
        {
            // A loop rather than a single test, so several events on one sample all apply. An
            // event placed out of order would never match and would hold back those after it.
            for (; next < c.events.size() && c.events[next].atSample == i; ++next)
            {
                apply (reference, c.events[next].kind);
                apply (envelope, c.events[next].kind);
            }
            const float expected = reference.getNextSample();
            ASSERT_EQ (envelope.getNextSample(), expected) << c.name << ", sample " << i;
            // Checked after the draw, so both must also become idle on the same sample.
            ASSERT_EQ (envelope.isActive(), reference.isActive()) << c.name << ", sample " << i;
        }
    }
}

// Four different envelopes in the lanes of one: each lane runs its own
// stages, and frozen lanes hold still.
TEST (VoiceLanes, FourEnvelopesInLanesRunAsFourAlone)
{
    const auto cases = envelopeCases();
    std::array<VoiceEnvelope, 4> alone;
    EnvelopeLanes<Lanes::Float4> lanes;

    for (int lane = 0; lane < 4; ++lane)
    {
        alone[(size_t) lane].setSampleRate (48000.0);
        alone[(size_t) lane].setParameters (cases[(size_t) lane].parameters);
        alone[(size_t) lane].noteOn();
    }

    // Copies the running state of each single envelope into its lane, field by field. It
    // overwrites all four lanes, which is harmless for lanes 1 and 3 because they already match
    // their envelopes.
    const auto load = [&] {
        for (int lane = 0; lane < 4; ++lane)
            EnvelopeLanes<float>::forEachField (lanes, alone[(size_t) lane].running,
                                                [lane] (auto& many, const auto& one) { Lanes::setLaneOf (many, lane, one); });
    };
    load();

    for (int i = 0; i < 10000; ++i)
    {
        // The events go to the single envelopes first and reach the lanes through load, before the
        // next advance. At 48000 Hz lane 0 has finished its 2544 samples of attack and decay and
        // is in sustain, while lane 2 is still decaying.
        if (i == 3000)
        {
            // Notes off in lanes 0 and 2; all lanes are reloaded from the single envelopes.
            alone[0].noteOff();
            alone[2].noteOff();
            load();
        }

        lanes.advance();
        for (int lane = 0; lane < 4; ++lane)
            ASSERT_EQ (lanes.value.lane (lane), alone[(size_t) lane].getNextSample()) << "lane " << lane << ", sample " << i;
    }

    // Frozen lanes keep value and stage while the others move on.
    const auto before = lanes;
    // 0 equals 0 in each lane, so the mask freezes all four. Lane 3 is the telling one: its decay
    // of 0.3 s lasts 14400 samples, so after 10000 it is still falling and would move if the
    // freeze failed.
    lanes.freeze (Lanes::Float4 (0.0f) == Lanes::Float4 (0.0f));
    for (int i = 0; i < 100; ++i)
        lanes.advance();
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_EQ (lanes.value.lane (lane), before.value.lane (lane)) << "lane " << lane;
        EXPECT_EQ (lanes.stage.lane (lane), before.stage.lane (lane)) << "lane " << lane;
    }
}

//==============================================================================
// The whole synthesiser: the same performance through the four-lane voices
// and through the one-voice reference must sound the same.
struct LaneCase
{
    // The preset at the start of the performance, followed by the one it changes to.
    int preset;
    int changedPreset;
    double sampleRate;
    int channels;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LaneCase. It names the case in failures and in the line the test prints.
void PrintTo (const LaneCase& c, std::ostream* os)
{
    *os << "preset " << c.preset << " then " << c.changedPreset
        << " at " << c.sampleRate << " Hz, " << c.channels << " channel(s)";
}

class FourLanesAgainstOneVoice : public ::testing::TestWithParam<LaneCase> {};

TEST_P (FourLanesAgainstOneVoice, SoundsTheSameBelowMinus90Db)
{
    const auto& c = GetParam();
    const auto lanes = renderPerformance (c.preset, c.changedPreset, VoiceRendering::vectorLanes, c.sampleRate, c.channels);
    const auto reference = renderPerformance (c.preset, c.changedPreset, VoiceRendering::oneVoiceAtATime, c.sampleRate, c.channels);

    const float level = reference.audio.getMagnitude (0, 0, reference.audio.getNumSamples());
    // An unknown preset number plays silently, so only known presets must reach an audible level.
    // Without this check two silent renders would pass as equal.
    if (c.preset < kNumInstrumentPresets)
    {
        ASSERT_GT (level, 0.05f) << "the performance should be clearly audible";
    }

    const double difference = peakDifferenceDb (lanes.audio, reference.audio);
    std::cout << "[ lanes    ] " << ::testing::PrintToString (c) << ": peak difference " << difference << " dBFS\n";
    // A limit instead of equality, because voices of different presets may be summed in another
    // order and float addition depends on order. -90 dB is about 0.00003 of full scale.
    EXPECT_LT (difference, -90.0);
    // Catches a voice that ends too early or hangs on too quietly for the level check to notice.
    EXPECT_EQ (lanes.activeVoicesAtEnd, reference.activeVoicesAtEnd);
}

std::vector<LaneCase> everyLaneCase()
{
    std::vector<LaneCase> cases;
    // The remainder keeps the second preset within the known ones when adding 3 runs past the
    // last.
    for (int preset = 0; preset < kNumInstrumentPresets; ++preset)
        cases.push_back ({ preset, (preset + 3) % kNumInstrumentPresets, 48000.0, 2 });
    // Mono, another rate, and an unknown preset number that plays silently.
    cases.push_back ({ 1, 6, 44100.0, 1 });
    cases.push_back ({ 4, 4, 44100.0, 2 });
    cases.push_back ({ 9, 2, 48000.0, 2 });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Presets, FourLanesAgainstOneVoice, ::testing::ValuesIn (everyLaneCase()));

// With one preset throughout, the voices add up in the same order both ways:
// the output is the same bit for bit.
TEST (VoiceLanes, OnePresetThroughoutIsBitIdentical)
{
    for (int preset = 0; preset < kNumInstrumentPresets; ++preset)
    {
        // Passing the same preset twice makes the change a change to itself, which keeps the
        // summing order equal.
        const auto lanes = renderPerformance (preset, preset, VoiceRendering::vectorLanes, 48000.0, 2);
        const auto reference = renderPerformance (preset, preset, VoiceRendering::oneVoiceAtATime, 48000.0, 2);
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ (std::memcmp (lanes.audio.getReadPointer (channel), reference.audio.getReadPointer (channel),
                                    sizeof (float) * (size_t) lanes.audio.getNumSamples()),
                       0)
                << PreviewSynth::getPresetDisplayName ((InstrumentPreset) preset) << ", channel " << channel;
    }
}

// Every size of group, from one voice in four lanes to a full eight beside
// a part-filled group, with notes held and notes released at different
// times: bit for bit what the voices alone give.
TEST (VoiceLanes, EveryGroupSizeIsBitIdentical)
{
    constexpr double kRate = 48000.0;
    // Counts on and around multiples of 4 and 8, such as 7, 8 and 9, cover full groups,
    // part-filled ones and mixtures: 13 is 8 + 5.
    const int voiceCounts[] { 1, 3, 4, 5, 7, 8, 9, 13, 24 };

    for (int preset = 0; preset < kNumInstrumentPresets; ++preset)
    {
        for (const int voices : voiceCounts)
        {
            // Builds a new synth for each render, so no voice or noise state carries over from one
            // way of rendering to the other.
            const auto render = [&] (VoiceRendering rendering) {
                PreviewSynth synth;
                synth.prepare (kRate, 512);
                synth.setVoiceRendering (rendering);
                synth.setPreset ((InstrumentPreset) preset);
                // Both renders need the same seeds, or their noise would differ and the byte
                // comparison would fail.
                synth.setVoiceRandomSeeds (31);

                juce::AudioBuffer<float> audio (2, (int) (0.8 * kRate));
                audio.clear();
                // 0.8 s at 48000 Hz is 38400 samples, or 80 blocks of 480, which stays within the
                // 512 given to prepare.
                for (int start = 0, block = 0; start < audio.getNumSamples(); start += 480, ++block)
                {
                    juce::MidiBuffer midi;
                    for (int v = 0; v < voices; ++v)
                    {
                        // 7 and 64 share no factor, so up to 64 voices get different notes and a
                        // note off reaches just one of them. Voice 10 gets 33 + 70 % 64 = 39.
                        const int note = 33 + (7 * v) % 64;
                        // Notes start 7 samples apart in the first block, with velocities from 31
                        // to 110; zero would count as a note off. Every third voice (v % 3 == 2)
                        // stays held, the others end in blocks 4 to 8. Voice 10 ends in block 4 at
                        // 1920 + 530 % 480 = 1970.
                        if (block == 0)
                            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (110 - (37 * v) % 80)), start + 7 * v);
                        else if (block == 4 + v % 5 && v % 3 != 2)
                            midi.addEvent (juce::MidiMessage::noteOff (1, note), start + 53 * v % 480);
                    }
                    // Event positions count from the start of the whole buffer, as start does,
                    // which is why start was added to each.
                    synth.renderNextBlock (audio, midi, start, juce::jmin (480, audio.getNumSamples() - start));
                }
                return audio;
            };

            const auto lanes = render (VoiceRendering::vectorLanes);
            const auto reference = render (VoiceRendering::oneVoiceAtATime);
            // Rules out a match between two silent renders.
            ASSERT_GT (reference.getMagnitude (0, 0, reference.getNumSamples()), 0.01f)
                << PreviewSynth::getPresetDisplayName ((InstrumentPreset) preset) << ", " << voices << " voices";
            for (int channel = 0; channel < 2; ++channel)
                EXPECT_EQ (std::memcmp (lanes.getReadPointer (channel), reference.getReadPointer (channel),
                                        sizeof (float) * (size_t) lanes.getNumSamples()),
                           0)
                    << PreviewSynth::getPresetDisplayName ((InstrumentPreset) preset) << ", " << voices
                    << " voices, channel " << channel;
        }
    }
}
} // namespace
