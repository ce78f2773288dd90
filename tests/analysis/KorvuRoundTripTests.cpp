#include "analysis/ProgressionAnalyzer.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace Korvu;

namespace
{
struct Figures
{
    int exact = 0;
    int roots = 0;
    int slots = 0;
};

/** Korvu's own phrases, played in one style, imported back from their notes: how many of
    the generated slots does the import name the same at their middle? */
Figures importKorvusOwnPhrases (PlayStyle style, ToplineMode topline)
{
    Figures figures;
    const MoodType moods[] { MoodType::NostalgicLoFi, MoodType::DarkCinematic, MoodType::UpliftingIndie, MoodType::NeoSoulLush,
                             MoodType::DreamySynthwave, MoodType::JazzLateNight, MoodType::GospelSoulful, MoodType::BossaWarmAcoustic };
    for (size_t m = 0; m < std::size (moods); ++m)
    {
        KorvuAudioProcessor processor;
        processor.getDocument().setSetting (SettingId::lengthBars, 8);
        processor.getDocument().setSetting (SettingId::mood, moods[m]);
        processor.getDocument().setSetting (SettingId::playStyle, style);
        processor.getDocument().setSetting (SettingId::toplineMode, topline);
        processor.getDocument().generateNewPhrase (100 + (std::uint32_t) m);

        const auto result = ProgressionAnalyzer::analyzeNotes (processor.getDocument().getPerformedNotesSnapshot(), processor.getDocument().settings().getBpm());
        EXPECT_TRUE (result.ok()) << describeAnalysisProblem (result.problem);
        for (const auto& generated : processor.getDocument().getEventsSnapshot())
        {
            ++figures.slots;
            const double middle = generated.startBeat + 0.5 * generated.lengthBeats;
            for (const auto& heard : result.progression.slots)
                if (heard.startBeat <= middle && middle < heard.getEndBeat())
                {
                    figures.exact += isSameChord (heard.spec, generated.spec) ? 1 : 0;
                    figures.roots += heard.spec.root == generated.spec.root ? 1 : 0;
                }
        }
    }
    return figures;
}

struct RoundTripCase
{
    const char* name;
    PlayStyle style;
    ToplineMode topline;
    int leastExact;  // measured when the import was written
};

void PrintTo (const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class KorvuRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};
} // namespace

// Korvu's voicings leave tones out, its arpeggios add neighbour notes and its
// toplines add a melody, so not every generated chord is in the notes; these
// hold the figures measured when the import was written.
TEST_P (KorvuRoundTrip, ImportsKorvusOwnPerformanceBack)
{
    const auto& c = GetParam();
    const auto f = importKorvusOwnPhrases (c.style, c.topline);
    std::cout << c.name << ": " << f.exact << " of " << f.slots << " slots named exactly, " << f.roots << " with the right root\n";
    EXPECT_GE (f.exact, c.leastExact);
}

INSTANTIATE_TEST_SUITE_P (
    Styles, KorvuRoundTrip,
    ::testing::Values (RoundTripCase { "sustained, no topline", PlayStyle::Sustained, ToplineMode::Off, 63 },
                       RoundTripCase { "guitar strum, no topline", PlayStyle::GuitarStrum, ToplineMode::Off, 63 },
                       RoundTripCase { "morphing arpeggio, no topline", PlayStyle::MorphingArp, ToplineMode::Off, 46 },
                       RoundTripCase { "sustained with a melodic topline", PlayStyle::Sustained, ToplineMode::Melodic, 61 }));
