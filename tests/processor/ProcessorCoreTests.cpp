/*
 * Tests the processor through its document: the state it opens with, clamped settings, length
 * changes, re-voicing, generation from a seed, and the note schedule. A typical test builds a
 * fresh processor, takes a snapshot of its events or notes, changes something through the document
 * and compares a second snapshot with the first. The history count shows besides which operations
 * record an undo step. Many expected numbers rest on the opening phrase of 8 bars at 4 beats each,
 * so another default length would shift them. No audio block is processed here.
 */
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace Korvu;
using KorvuTest::ProcessorHarness;

namespace
{
// Compares chords alone: two timelines match here even if their notes, start beats, lengths or
// lock flags differ. That separates a re-voicing, which keeps the chords, from a mutation, which
// does not.
bool sameChords (const Timeline& a, const Timeline& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (! isSameChord (a[i].spec, b[i].spec))
            return false;
    return true;
}

TEST (ProcessorConstruction, OpensWithTheDefaultStateAndFirstPhrase)
{
    KorvuAudioProcessor processor;
    EXPECT_EQ (processor.getDocument().settings().getLengthBars(), 8);
    EXPECT_EQ (processor.getDocument().getCurrentSeed(), 1337u);
    EXPECT_EQ (processor.getDocument().settings().getInstrumentPreset(), InstrumentPreset::LoFiCassette);
    EXPECT_FLOAT_EQ (processor.getDocument().settings().getSpace(), 0.5f);
    EXPECT_DOUBLE_EQ (processor.getDocument().settings().getBpm(), 92.0);
    EXPECT_EQ (processor.getDocument().settings().getMoodType(), MoodType::MelancholicAmbient);
    EXPECT_EQ (processor.getDocument().settings().getPhrasingMode(), PhrasingMode::Cinematic);
    EXPECT_EQ (processor.getDocument().settings().getPlayStyle(), PlayStyle::BrokenRoll);
    EXPECT_EQ (processor.getDocument().settings().getToplineMode(), ToplineMode::Sparse);
    EXPECT_EQ (processor.getDocument().settings().getEnergyArc(), EnergyArc::Pulse);
    EXPECT_TRUE (processor.getPlayer().isLooping());
    EXPECT_TRUE (processor.getDocument().settings().isHostSyncEnabled());
    EXPECT_FALSE (processor.getPlayer().isPlaying());
    EXPECT_EQ (processor.getDocument().getHistoryPosition().oneBased, 1);
    EXPECT_EQ (processor.getDocument().getHistoryPosition().count, 1);
    EXPECT_EQ (processor.getProgramName (0), "Default");

    const auto events = processor.getDocument().getEventsSnapshot();
    // Stops the test on an empty timeline, since back() on one is undefined. The last slot ends at
    // 8 bars times 4 beats = 32.
    ASSERT_FALSE (events.empty());
    EXPECT_NEAR (events.back().getEndBeat(), 32.0, 0.01);
    EXPECT_FALSE (processor.getDocument().getPerformedNotesSnapshot().empty());
}

// The opening phrase comes from a fixed seed, not a random draw, so two instances agree on the
// chords and on the performed notes.
TEST (ProcessorConstruction, EveryInstanceOpensWithTheSamePhrase)
{
    KorvuAudioProcessor a, b;
    EXPECT_EQ (a.getDocument().getEventsSnapshot(), b.getDocument().getEventsSnapshot());
    EXPECT_EQ (a.getDocument().getPerformedNotesSnapshot(), b.getDocument().getPerformedNotesSnapshot());
}

TEST (ProcessorConstruction, SupportsMonoAndStereoOutputOnly)
{
    KorvuAudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.isBusesLayoutSupported (layout));
    // The bus is overwritten in place at index 0, so the layout keeps a single output bus; adding
    // another would test a two-bus layout instead.
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    EXPECT_TRUE (processor.isBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::create5point1();
    EXPECT_FALSE (processor.isBusesLayoutSupported (layout));
}

//==============================================================================
struct ClampCase
{
    // The name labels the case in test output. The setter pushes one setting out of range, and the
    // getter returns a double so that enums, integers and floats share one comparison.
    const char* name;
    std::function<void (KorvuAudioProcessor&)> set;
    std::function<double (const KorvuAudioProcessor&)> get;
    double expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in ClampCase's namespace.
// Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo (const ClampCase& c, std::ostream* os) { *os << c.name; }

class SetterClamps : public ::testing::TestWithParam<ClampCase> {};

// Runs once for each case below, on a new processor. A bad value must be stored as a limit, not
// ignored: a length of 40 has to read back as 16, not as the opening 8.
TEST_P (SetterClamps, KeepEverySettingInsideItsRange)
{
    KorvuAudioProcessor processor;
    GetParam().set (processor);
    EXPECT_DOUBLE_EQ (GetParam().get (processor), GetParam().expected);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Numbers go to the nearest end of their range: key 15 becomes 11, key -2 becomes 0, octave shift
// 7 becomes 2. NaN has no nearest end and compares false with both limits, so a clamp made of
// plain comparisons can let it through; the cases expect the low end, 0 for spice and 20 for bpm.
// Adding a value to one of these enums means raising its upper limit here.
INSTANTIATE_TEST_SUITE_P (Ranges, SetterClamps, ::testing::Values (
    ClampCase { "keyHigh", [] (auto& p) { p.getDocument().setSetting (SettingId::key, static_cast<KeyRoot> (15)); }, [] (auto& p) { return (double) p.getDocument().settings().getKeyRoot(); }, 11 },
    ClampCase { "keyLow", [] (auto& p) { p.getDocument().setSetting (SettingId::key, static_cast<KeyRoot> (-2)); }, [] (auto& p) { return (double) p.getDocument().settings().getKeyRoot(); }, 0 },
    ClampCase { "scale", [] (auto& p) { p.getDocument().setSetting (SettingId::scale, static_cast<ScaleType> (9)); }, [] (auto& p) { return (double) p.getDocument().settings().getScaleType(); }, 5 },
    ClampCase { "mood", [] (auto& p) { p.getDocument().setSetting (SettingId::mood, static_cast<MoodType> (12)); }, [] (auto& p) { return (double) p.getDocument().settings().getMoodType(); }, 11 },
    ClampCase { "phrasing", [] (auto& p) { p.getDocument().setSetting (SettingId::phrasing, static_cast<PhrasingMode> (-1)); }, [] (auto& p) { return (double) p.getDocument().settings().getPhrasingMode(); }, 0 },
    ClampCase { "lengthZero", [] (auto& p) { p.getDocument().setSetting (SettingId::lengthBars, 0); }, [] (auto& p) { return (double) p.getDocument().settings().getLengthBars(); }, 1 },
    ClampCase { "lengthForty", [] (auto& p) { p.getDocument().setSetting (SettingId::lengthBars, 40); }, [] (auto& p) { return (double) p.getDocument().settings().getLengthBars(); }, 16 },
    ClampCase { "spiceHigh", [] (auto& p) { p.getDocument().setSetting (SettingId::spice, 2.0f); }, [] (auto& p) { return (double) p.getDocument().settings().getSpice(); }, 1 },
    ClampCase { "spiceNaN", [] (auto& p) { p.getDocument().setSetting (SettingId::spice, kNaN); }, [] (auto& p) { return (double) p.getDocument().settings().getSpice(); }, 0 },
    ClampCase { "spreadLow", [] (auto& p) { p.getDocument().setSetting (SettingId::spread, -1.0f); }, [] (auto& p) { return (double) p.getDocument().settings().getSpread(); }, 0 },
    ClampCase { "motion", [] (auto& p) { p.getDocument().setSetting (SettingId::motion, 3.0f); }, [] (auto& p) { return (double) p.getDocument().settings().getMotion(); }, 1 },
    ClampCase { "feel", [] (auto& p) { p.getDocument().setSetting (SettingId::feel, -0.5f); }, [] (auto& p) { return (double) p.getDocument().settings().getFeel(); }, 0 },
    ClampCase { "octaveUp", [] (auto& p) { p.getDocument().setSetting (SettingId::octaveShift, 7); }, [] (auto& p) { return (double) p.getDocument().settings().getOctaveShift(); }, 2 },
    ClampCase { "octaveDown", [] (auto& p) { p.getDocument().setSetting (SettingId::octaveShift, -7); }, [] (auto& p) { return (double) p.getDocument().settings().getOctaveShift(); }, -2 },
    ClampCase { "space", [] (auto& p) { p.getDocument().setSetting (SettingId::space, 1.5f); }, [] (auto& p) { return (double) p.getDocument().settings().getSpace(); }, 1 },
    ClampCase { "bpmLow", [] (auto& p) { p.getDocument().setSetting (SettingId::bpm, 5.0); }, [] (auto& p) { return p.getDocument().settings().getBpm(); }, 20 },
    ClampCase { "bpmHigh", [] (auto& p) { p.getDocument().setSetting (SettingId::bpm, 5000.0); }, [] (auto& p) { return p.getDocument().settings().getBpm(); }, 999 },
    ClampCase { "bpmNaN", [] (auto& p) { p.getDocument().setSetting (SettingId::bpm, std::nan ("")); }, [] (auto& p) { return p.getDocument().settings().getBpm(); }, 20 },
    ClampCase { "playStyle", [] (auto& p) { p.getDocument().setSetting (SettingId::playStyle, static_cast<PlayStyle> (6)); }, [] (auto& p) { return (double) p.getDocument().settings().getPlayStyle(); }, 5 },
    ClampCase { "arpPattern", [] (auto& p) { p.getDocument().setSetting (SettingId::arpPattern, static_cast<ArpPattern> (70)); }, [] (auto& p) { return (double) p.getDocument().settings().getArpPattern(); }, 6 },
    ClampCase { "bassStyle", [] (auto& p) { p.getDocument().setSetting (SettingId::bassStyle, static_cast<BassStyle> (-3)); }, [] (auto& p) { return (double) p.getDocument().settings().getBassStyle(); }, 0 },
    ClampCase { "topline", [] (auto& p) { p.getDocument().setSetting (SettingId::toplineMode, static_cast<ToplineMode> (4)); }, [] (auto& p) { return (double) p.getDocument().settings().getToplineMode(); }, 3 },
    ClampCase { "energyArc", [] (auto& p) { p.getDocument().setSetting (SettingId::energyArc, static_cast<EnergyArc> (5)); }, [] (auto& p) { return (double) p.getDocument().settings().getEnergyArc(); }, 4 },
    ClampCase { "preset", [] (auto& p) { p.getDocument().setSetting (SettingId::preset, static_cast<InstrumentPreset> (12)); }, [] (auto& p) { return (double) p.getDocument().settings().getInstrumentPreset(); }, 7 }));

//==============================================================================
TEST (LengthChange, SettingTheSameLengthDoesNothing)
{
    KorvuAudioProcessor processor;
    const auto before = processor.getDocument().getEventsSnapshot();
    // The opening phrase already has 8 bars, so this must neither touch the slots nor record an
    // undo step.
    processor.getDocument().setSetting (SettingId::lengthBars, 8);
    EXPECT_EQ (processor.getDocument().getHistoryPosition().count, 1);
    EXPECT_EQ (processor.getDocument().getEventsSnapshot(), before);
}

TEST (LengthChange, ShorteningKeepsTheEarlySlotsAndTheirChords)
{
    KorvuAudioProcessor processor;
    const auto before = processor.getDocument().getEventsSnapshot();
    processor.getDocument().setSetting (SettingId::lengthBars, 4);
    const auto after = processor.getDocument().getEventsSnapshot();

    size_t expectedCount = 0;
    // The new end is 4 bars times 4 beats = 16. A slot starting at 14 counts even if it ran past
    // 16, and is then cut to end there, while one starting at 16 is dropped. Testing against 15.9
    // keeps a start just a rounding error below 16 from being counted.
    for (const auto& slot : before)
        expectedCount += slot.startBeat < 15.9 ? 1 : 0;
    ASSERT_EQ (after.size(), expectedCount);
    EXPECT_DOUBLE_EQ (after.back().getEndBeat(), 16.0);
    for (size_t i = 0; i < after.size(); ++i)
    {
        EXPECT_TRUE (isSameChord (after[i].spec, before[i].spec));
        EXPECT_EQ (after[i].notes, before[i].notes);
        EXPECT_EQ (after[i].startBeat, before[i].startBeat);
    }
    EXPECT_EQ (processor.getDocument().getHistoryPosition().count, 2);
}

TEST (LengthChange, LengtheningByOneBarAppendsOneHarmonisedSlot)
{
    KorvuAudioProcessor processor;
    processor.getDocument().generateNewPhrase (77u);
    processor.getDocument().setSetting (SettingId::lengthBars, 8);
    auto events = processor.getDocument().getEventsSnapshot();
    processor.getDocument().setSetting (SettingId::lengthBars, 9);
    const auto after = processor.getDocument().getEventsSnapshot();

    // One added bar gives one added slot, from beat 32 to 36. The old slots keep their chords and
    // lock flags, and an index still equals the slot's position.
    ASSERT_EQ (after.size(), events.size() + 1);
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_TRUE (isSameChord (after[i].spec, events[i].spec)) << i;
        EXPECT_EQ (after[i].locked, events[i].locked) << "lock flags come back";
        EXPECT_EQ (after[i].index, (int) i);
    }
    EXPECT_DOUBLE_EQ (after.back().startBeat, 32.0);
    EXPECT_DOUBLE_EQ (after.back().lengthBeats, 4.0);
    EXPECT_EQ (after.back().notes.size() >= 4, true);
}

// Growing from 4 to 12 bars fills beats 16 to 48 with newly generated slots. How many there are is
// up to the generator, so the test asks just for more than before.
TEST (LengtheningByMore, RegeneratesOnlyAfterTheOldEndAndKeepsLocks)
{
    KorvuAudioProcessor processor;
    processor.getDocument().setSetting (SettingId::lengthBars, 4);
    const auto before = processor.getDocument().getEventsSnapshot();
    processor.getDocument().setSetting (SettingId::lengthBars, 12);
    const auto after = processor.getDocument().getEventsSnapshot();

    ASSERT_GT (after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_TRUE (isSameChord (after[i].spec, before[i].spec));
        EXPECT_EQ (after[i].startBeat, before[i].startBeat);
        // Nothing in this test locks a slot, so a lock found here would have been left behind by
        // the lengthening itself.
        EXPECT_FALSE (after[i].locked);
    }
    EXPECT_NEAR (after.back().getEndBeat(), 48.0, 0.01);
}

// Spread has a threshold: too small a change leaves the notes exactly as they were, while a large
// one re-voices the same chords.
TEST (Revoicing, SpreadBelowItsThresholdDoesNotRevoice)
{
    KorvuAudioProcessor processor;
    const auto before = processor.getDocument().getEventsSnapshot();
    processor.getDocument().setSetting (SettingId::spread, 0.404f);
    EXPECT_EQ (processor.getDocument().getEventsSnapshot(), before);

    processor.getDocument().setSetting (SettingId::spread, 1.0f);
    const auto wide = processor.getDocument().getEventsSnapshot();
    EXPECT_NE (wide, before);
    EXPECT_TRUE (sameChords (wide, before));
    EXPECT_EQ (processor.getDocument().getHistoryPosition().count, 1) << "re-voicing records no snapshot";
}

// Performed notes depend on the seed as well as on the chords. A reroll takes another seed and
// renders again from the unchanged slots, so the events stay equal down to their voicing.
TEST (PerformancePattern, RerollKeepsTheChordsAndChangesTheSeed)
{
    KorvuAudioProcessor processor;
    const auto chords = processor.getDocument().getEventsSnapshot();
    const auto notes = processor.getDocument().getPerformedNotesSnapshot();
    processor.getDocument().rerollPerformancePattern();
    EXPECT_NE (processor.getDocument().getCurrentSeed(), 1337u);
    EXPECT_EQ (processor.getDocument().getEventsSnapshot(), chords);
    EXPECT_NE (processor.getDocument().getPerformedNotesSnapshot(), notes);
}

TEST (Generation, SameSeedSameSettingsSamePhrase)
{
    KorvuAudioProcessor a, b;
    // The settings go in before the call that generates, so that they shape the phrase. The seed
    // handed in is kept as the current one, which lets the phrase be made again.
    for (auto* p : { &a, &b })
    {
        p->getDocument().setSetting (SettingId::mood, MoodType::JazzLateNight);
        p->getDocument().setSetting (SettingId::key, KeyRoot::EFlat);
        p->getDocument().setSetting (SettingId::spice, 0.8f);
        p->getDocument().generateNewPhrase (4242u);
    }
    EXPECT_EQ (a.getDocument().getEventsSnapshot(), b.getDocument().getEventsSnapshot());
    EXPECT_EQ (a.getDocument().getPerformedNotesSnapshot(), b.getDocument().getPerformedNotesSnapshot());
    EXPECT_EQ (a.getDocument().getCurrentSeed(), 4242u);
}

// Zero is a request, not a seed: the document picks a non-zero seed and stores that. The count of
// 3 is the opening phrase plus the two generated here.
TEST (Generation, SeedZeroDrawsAFreshSeed)
{
    KorvuAudioProcessor processor;
    processor.getDocument().generateNewPhrase (0);
    const auto first = processor.getDocument().getCurrentSeed();
    processor.getDocument().generateNewPhrase (0);
    EXPECT_NE (first, 0u);
    EXPECT_NE (processor.getDocument().getCurrentSeed(), first);
    EXPECT_EQ (processor.getDocument().getHistoryPosition().count, 3);
}

TEST (Generation, MutationChangesSomeChordsAndRecordsASnapshot)
{
    KorvuAudioProcessor processor;
    const auto before = processor.getDocument().getEventsSnapshot();
    processor.getDocument().mutateCurrentPhrase();
    const auto after = processor.getDocument().getEventsSnapshot();
    // The number of slots must stay the same while at least one chord changes; a mere change of
    // voicing would not count.
    ASSERT_EQ (after.size(), before.size());
    EXPECT_FALSE (sameChords (after, before));
    EXPECT_EQ (processor.getDocument().getHistoryPosition().count, 2);
}

//==============================================================================
TEST (Schedule, NotesAreClampedIntoTheLoopAndNoteOffsComeFirst)
{
    // Each play style gets a new processor, so a note out of bounds can be traced to that style.
    // The settings reach the schedule without a new phrase being generated.
    for (int style = 0; style < kNumPlayStyles; ++style)
    {
        KorvuAudioProcessor processor;
        processor.getDocument().setSetting (SettingId::playStyle, static_cast<PlayStyle> (style));
        processor.getDocument().setSetting (SettingId::motion, 1.0f);
        processor.getDocument().setSetting (SettingId::toplineMode, ToplineMode::Spark);
        const double phraseLength = 32.0;

        const auto schedule = processor.getDocument().getScheduledEventsSnapshot();
        ASSERT_FALSE (schedule.empty());
        // Each performed note gives one note-on and one note-off, so a smaller total would mean a
        // note dropped or left hanging.
        ASSERT_EQ (schedule.size(), processor.getDocument().getPerformedNotesSnapshot().size() * 2);
        for (size_t i = 0; i < schedule.size(); ++i)
        {
            const auto& e = schedule[i];
            // With 32 beats, note-ons stop at 31.98 and note-offs at 31.998. The later limit for
            // offs leaves room for a note started at the last moment to end before the loop wraps.
            EXPECT_LE (e.beat, e.isNoteOn ? phraseLength - 0.02 : phraseLength - 0.002);
            EXPECT_GE (e.beat, 0.0);
            if (i > 0)
            {
                const auto& previous = schedule[i - 1];
                EXPECT_LE (previous.beat, e.beat);
                // Beats are doubles, so events within a millionth of a beat count as simultaneous.
                // Of two such events the off must come first: otherwise the end of one note would
                // cut off a repeat of the same pitch starting on that beat.
                if (std::abs (previous.beat - e.beat) < 0.000001)
                {
                    EXPECT_FALSE (previous.isNoteOn && ! e.isNoteOn) << "a note-on before a note-off at the same beat";
                }
            }
        }
    }
}
} // namespace
