#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace Korvu;
using KorvuTest::ProcessorHarness;

namespace
{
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
    EXPECT_EQ (processor.getLengthBars(), 8);
    EXPECT_EQ (processor.getCurrentSeed(), 1337u);
    EXPECT_EQ (processor.getInstrumentPreset(), InstrumentPreset::LoFiCassette);
    EXPECT_FLOAT_EQ (processor.getSpace(), 0.5f);
    EXPECT_DOUBLE_EQ (processor.getBpm(), 92.0);
    EXPECT_EQ (processor.getMoodType(), MoodType::MelancholicAmbient);
    EXPECT_EQ (processor.getPhrasingMode(), PhrasingMode::Cinematic);
    EXPECT_EQ (processor.getPlayStyle(), PlayStyle::BrokenRoll);
    EXPECT_EQ (processor.getToplineMode(), ToplineMode::Sparse);
    EXPECT_EQ (processor.getEnergyArc(), EnergyArc::Pulse);
    EXPECT_TRUE (processor.isLooping());
    EXPECT_TRUE (processor.isHostSyncEnabled());
    EXPECT_FALSE (processor.isPlaying());
    EXPECT_EQ (processor.getHistoryPositionOneBased(), 1);
    EXPECT_EQ (processor.getHistoryCount(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Default");

    const auto events = processor.getEventsSnapshot();
    ASSERT_FALSE (events.empty());
    EXPECT_NEAR (events.back().getEndBeat(), 32.0, 0.01);
    EXPECT_FALSE (processor.getPerformedNotesSnapshot().empty());
}

TEST (ProcessorConstruction, EveryInstanceOpensWithTheSamePhrase)
{
    KorvuAudioProcessor a, b;
    EXPECT_EQ (a.getEventsSnapshot(), b.getEventsSnapshot());
    EXPECT_EQ (a.getPerformedNotesSnapshot(), b.getPerformedNotesSnapshot());
}

TEST (ProcessorConstruction, SupportsMonoAndStereoOutputOnly)
{
    KorvuAudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.isBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    EXPECT_TRUE (processor.isBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::create5point1();
    EXPECT_FALSE (processor.isBusesLayoutSupported (layout));
}

//==============================================================================
struct ClampCase
{
    const char* name;
    std::function<void (KorvuAudioProcessor&)> set;
    std::function<double (const KorvuAudioProcessor&)> get;
    double expected;
};

void PrintTo (const ClampCase& c, std::ostream* os) { *os << c.name; }

class SetterClamps : public ::testing::TestWithParam<ClampCase> {};

TEST_P (SetterClamps, KeepEverySettingInsideItsRange)
{
    KorvuAudioProcessor processor;
    GetParam().set (processor);
    EXPECT_DOUBLE_EQ (GetParam().get (processor), GetParam().expected);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P (Ranges, SetterClamps, ::testing::Values (
    ClampCase { "keyHigh", [] (auto& p) { p.setKeyRoot (static_cast<KeyRoot> (15)); }, [] (auto& p) { return (double) p.getKeyRoot(); }, 11 },
    ClampCase { "keyLow", [] (auto& p) { p.setKeyRoot (static_cast<KeyRoot> (-2)); }, [] (auto& p) { return (double) p.getKeyRoot(); }, 0 },
    ClampCase { "scale", [] (auto& p) { p.setScaleType (static_cast<ScaleType> (9)); }, [] (auto& p) { return (double) p.getScaleType(); }, 5 },
    ClampCase { "mood", [] (auto& p) { p.setMoodType (static_cast<MoodType> (12)); }, [] (auto& p) { return (double) p.getMoodType(); }, 11 },
    ClampCase { "phrasing", [] (auto& p) { p.setPhrasingMode (static_cast<PhrasingMode> (-1)); }, [] (auto& p) { return (double) p.getPhrasingMode(); }, 0 },
    ClampCase { "lengthZero", [] (auto& p) { p.setLengthBars (0); }, [] (auto& p) { return (double) p.getLengthBars(); }, 1 },
    ClampCase { "lengthForty", [] (auto& p) { p.setLengthBars (40); }, [] (auto& p) { return (double) p.getLengthBars(); }, 16 },
    ClampCase { "spiceHigh", [] (auto& p) { p.setSpice (2.0f); }, [] (auto& p) { return (double) p.getSpice(); }, 1 },
    ClampCase { "spiceNaN", [] (auto& p) { p.setSpice (kNaN); }, [] (auto& p) { return (double) p.getSpice(); }, 0 },
    ClampCase { "spreadLow", [] (auto& p) { p.setSpread (-1.0f); }, [] (auto& p) { return (double) p.getSpread(); }, 0 },
    ClampCase { "motion", [] (auto& p) { p.setMotion (3.0f); }, [] (auto& p) { return (double) p.getMotion(); }, 1 },
    ClampCase { "feel", [] (auto& p) { p.setFeel (-0.5f); }, [] (auto& p) { return (double) p.getFeel(); }, 0 },
    ClampCase { "octaveUp", [] (auto& p) { p.setOctaveShift (7); }, [] (auto& p) { return (double) p.getOctaveShift(); }, 2 },
    ClampCase { "octaveDown", [] (auto& p) { p.setOctaveShift (-7); }, [] (auto& p) { return (double) p.getOctaveShift(); }, -2 },
    ClampCase { "space", [] (auto& p) { p.setSpace (1.5f); }, [] (auto& p) { return (double) p.getSpace(); }, 1 },
    ClampCase { "bpmLow", [] (auto& p) { p.setBpm (5.0); }, [] (auto& p) { return p.getBpm(); }, 20 },
    ClampCase { "bpmHigh", [] (auto& p) { p.setBpm (5000.0); }, [] (auto& p) { return p.getBpm(); }, 999 },
    ClampCase { "bpmNaN", [] (auto& p) { p.setBpm (std::nan ("")); }, [] (auto& p) { return p.getBpm(); }, 20 },
    ClampCase { "playStyle", [] (auto& p) { p.setPlayStyle (static_cast<PlayStyle> (6)); }, [] (auto& p) { return (double) p.getPlayStyle(); }, 5 },
    ClampCase { "arpPattern", [] (auto& p) { p.setArpPattern (static_cast<ArpPattern> (70)); }, [] (auto& p) { return (double) p.getArpPattern(); }, 6 },
    ClampCase { "bassStyle", [] (auto& p) { p.setBassStyle (static_cast<BassStyle> (-3)); }, [] (auto& p) { return (double) p.getBassStyle(); }, 0 },
    ClampCase { "topline", [] (auto& p) { p.setToplineMode (static_cast<ToplineMode> (4)); }, [] (auto& p) { return (double) p.getToplineMode(); }, 3 },
    ClampCase { "energyArc", [] (auto& p) { p.setEnergyArc (static_cast<EnergyArc> (5)); }, [] (auto& p) { return (double) p.getEnergyArc(); }, 4 },
    ClampCase { "preset", [] (auto& p) { p.setInstrumentPreset (static_cast<InstrumentPreset> (12)); }, [] (auto& p) { return (double) p.getInstrumentPreset(); }, 7 }));

//==============================================================================
TEST (LengthChange, SettingTheSameLengthDoesNothing)
{
    KorvuAudioProcessor processor;
    const auto before = processor.getEventsSnapshot();
    processor.setLengthBars (8);
    EXPECT_EQ (processor.getHistoryCount(), 1);
    EXPECT_EQ (processor.getEventsSnapshot(), before);
}

TEST (LengthChange, ShorteningKeepsTheEarlySlotsAndTheirChords)
{
    KorvuAudioProcessor processor;
    const auto before = processor.getEventsSnapshot();
    processor.setLengthBars (4);
    const auto after = processor.getEventsSnapshot();

    size_t expectedCount = 0;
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
    EXPECT_EQ (processor.getHistoryCount(), 2);
}

TEST (LengthChange, LengtheningByOneBarAppendsOneHarmonisedSlot)
{
    KorvuAudioProcessor processor;
    processor.generateNewPhrase (77u);
    processor.setLengthBars (8);
    auto events = processor.getEventsSnapshot();
    processor.setLengthBars (9);
    const auto after = processor.getEventsSnapshot();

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

TEST (LengtheningByMore, RegeneratesOnlyAfterTheOldEndAndKeepsLocks)
{
    KorvuAudioProcessor processor;
    processor.setLengthBars (4);
    const auto before = processor.getEventsSnapshot();
    processor.setLengthBars (12);
    const auto after = processor.getEventsSnapshot();

    ASSERT_GT (after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_TRUE (isSameChord (after[i].spec, before[i].spec));
        EXPECT_EQ (after[i].startBeat, before[i].startBeat);
        EXPECT_FALSE (after[i].locked);
    }
    EXPECT_NEAR (after.back().getEndBeat(), 48.0, 0.01);
}

TEST (Revoicing, SpreadBelowItsThresholdDoesNotRevoice)
{
    KorvuAudioProcessor processor;
    const auto before = processor.getEventsSnapshot();
    processor.setSpread (0.404f);
    EXPECT_EQ (processor.getEventsSnapshot(), before);

    processor.setSpread (1.0f);
    const auto wide = processor.getEventsSnapshot();
    EXPECT_NE (wide, before);
    EXPECT_TRUE (sameChords (wide, before));
    EXPECT_EQ (processor.getHistoryCount(), 1) << "re-voicing records no snapshot";
}

TEST (PerformancePattern, RerollKeepsTheChordsAndChangesTheSeed)
{
    KorvuAudioProcessor processor;
    const auto chords = processor.getEventsSnapshot();
    const auto notes = processor.getPerformedNotesSnapshot();
    processor.rerollPerformancePattern();
    EXPECT_NE (processor.getCurrentSeed(), 1337u);
    EXPECT_EQ (processor.getEventsSnapshot(), chords);
    EXPECT_NE (processor.getPerformedNotesSnapshot(), notes);
}

TEST (Generation, SameSeedSameSettingsSamePhrase)
{
    KorvuAudioProcessor a, b;
    for (auto* p : { &a, &b })
    {
        p->setMoodType (MoodType::JazzLateNight);
        p->setKeyRoot (KeyRoot::EFlat);
        p->setSpice (0.8f);
        p->generateNewPhrase (4242u);
    }
    EXPECT_EQ (a.getEventsSnapshot(), b.getEventsSnapshot());
    EXPECT_EQ (a.getPerformedNotesSnapshot(), b.getPerformedNotesSnapshot());
    EXPECT_EQ (a.getCurrentSeed(), 4242u);
}

TEST (Generation, SeedZeroDrawsAFreshSeed)
{
    KorvuAudioProcessor processor;
    processor.generateNewPhrase (0);
    const auto first = processor.getCurrentSeed();
    processor.generateNewPhrase (0);
    EXPECT_NE (first, 0u);
    EXPECT_NE (processor.getCurrentSeed(), first);
    EXPECT_EQ (processor.getHistoryCount(), 3);
}

TEST (Generation, MutationChangesSomeChordsAndRecordsASnapshot)
{
    KorvuAudioProcessor processor;
    const auto before = processor.getEventsSnapshot();
    processor.mutateCurrentPhrase();
    const auto after = processor.getEventsSnapshot();
    ASSERT_EQ (after.size(), before.size());
    EXPECT_FALSE (sameChords (after, before));
    EXPECT_EQ (processor.getHistoryCount(), 2);
}

//==============================================================================
TEST (Schedule, NotesAreClampedIntoTheLoopAndNoteOffsComeFirst)
{
    for (int style = 0; style < kNumPlayStyles; ++style)
    {
        KorvuAudioProcessor processor;
        processor.setPlayStyle (static_cast<PlayStyle> (style));
        processor.setMotion (1.0f);
        processor.setToplineMode (ToplineMode::Spark);
        const double phraseLength = 32.0;

        const auto schedule = processor.getScheduledEventsSnapshot();
        ASSERT_FALSE (schedule.empty());
        ASSERT_EQ (schedule.size(), processor.getPerformedNotesSnapshot().size() * 2);
        for (size_t i = 0; i < schedule.size(); ++i)
        {
            const auto& e = schedule[i];
            EXPECT_LE (e.beat, e.isNoteOn ? phraseLength - 0.02 : phraseLength - 0.002);
            EXPECT_GE (e.beat, 0.0);
            if (i > 0)
            {
                const auto& previous = schedule[i - 1];
                EXPECT_LE (previous.beat, e.beat);
                if (std::abs (previous.beat - e.beat) < 0.000001)
                {
                    EXPECT_FALSE (previous.isNoteOn && ! e.isNoteOn) << "a note-on before a note-off at the same beat";
                }
            }
        }
    }
}
} // namespace
