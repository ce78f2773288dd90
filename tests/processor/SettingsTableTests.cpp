/*
 * Checks the settings table from three sides: converting values to text and back, what the rows
 * promise a host, and restoring saved plugin states. Two readers are compared: fromText takes what
 * a person sees or types, fromValueText takes the raw number. Tests that walk Settings::table()
 * also cover a row added later, while the lists of cases pin down particular wordings. The state
 * tests build a KorvuState XML element by hand, turn it into a binary block, load it into a
 * processor and compare the result.
 */
#include "processor/PluginProcessor.h"
#include "document/ProgressionState.h"
#include "document/Settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

using namespace Korvu;

namespace
{
// Gives the two ends of the range and the default, then every whole value for a whole-number
// setting, or one value in between for a continuous one. Whole-number settings get three values
// twice, which does no harm.
std::vector<double> sampleValues (const SettingInfo& setting)
{
    std::vector<double> values { setting.minimum, setting.defaultValue, setting.maximum };
    if (setting.isWholeNumber())
        for (double v = setting.minimum; v <= setting.maximum; ++v)
            values.push_back (v);
    else
        values.push_back (setting.kind == SettingKind::unit ? 0.37 : 128.5);
    return values;
}

// What a host's generic editor shows must read back as the same value, and
// the raw values the command line takes too.
TEST (SettingsTable, EveryRowReadsBackWhatItShows)
{
    for (const auto& setting : Settings::table())
    {
        for (const double value : sampleValues (setting))
        {
            const auto text = Settings::toText (setting, value);
            const auto shown = Settings::fromText (setting, text);
            ASSERT_TRUE (shown.has_value()) << setting.stateId << " shows " << text;
            // Compared with the clamped value and a small tolerance, since the text is rounded for
            // reading.
            EXPECT_NEAR (*shown, Settings::clamp (setting, value), 1.0e-6) << setting.stateId << " shows " << text;

            char raw[32];
            // Seventeen significant digits are enough to restore a double exactly, which is why
            // the next check can ask for equality. The longest such text fits easily in 32
            // characters.
            std::snprintf (raw, sizeof (raw), "%.17g", value);
            EXPECT_EQ (Settings::fromValueText (setting, raw), value) << setting.stateId << " " << raw;
        }
    }
}

TEST (SettingsTable, ShowsValuesTheWayAProducerReadsThem)
{
    struct Case { SettingId id; double value; const char* text; };
    // Choices are stored as their index, so 1 shows as the second name. Unit values show as
    // percentages and octave shifts carry an explicit sign.
    for (const auto& c : { Case { SettingId::playStyle, 1, "Broken Roll" }, Case { SettingId::spread, 0.45, "45 %" },
                           Case { SettingId::octaveShift, 1, "+1 oct" }, Case { SettingId::octaveShift, -2, "-2 oct" },
                           Case { SettingId::bpm, 92, "92 BPM" }, Case { SettingId::key, 1, "C# / Db" },
                           Case { SettingId::hostSync, 0, "Off" }, Case { SettingId::chordsChannel, 3, "3" } })
        EXPECT_EQ (Settings::toText (Settings::info (c.id), c.value), c.text);

    struct Typed { SettingId id; const char* text; double value; };
    // Typed text may be looser than shown text: the start of a name, one spelling of a two-name
    // key, another letter case, or a number without its unit. A bare "30" for a percentage setting
    // means 0.3.
    for (const auto& c : { Typed { SettingId::playStyle, "broken", 1 }, Typed { SettingId::space, "30", 0.3 },
                           Typed { SettingId::octaveShift, "-1", -1 }, Typed { SettingId::key, "Eb", 3 },
                           Typed { SettingId::key, "f#", 6 }, Typed { SettingId::bpm, "140 bpm", 140 } })
    {
        const auto read = Settings::fromText (Settings::info (c.id), c.text);
        // Must stop the test on failure, because the next line reads the optional's value.
        ASSERT_TRUE (read.has_value()) << c.text;
        EXPECT_NEAR (*read, c.value, 1.0e-6) << c.text;
    }
}

TEST (SettingsTable, RefusesTextThatIsNoValueOfTheSetting)
{
    // asShown picks the reader: true sends the text through fromText, false through fromValueText.
    struct Case { SettingId id; const char* text; bool asShown; };
    // Values outside the range are refused, not clamped: 1.0001 is no spice and "150 %" is no
    // space. The raw reader also refuses a leading blank, nan, inf and a fraction where a whole
    // number is needed.
    for (const auto& c : { Case { SettingId::spice, "1.0001", false }, Case { SettingId::feel, " 0.5", false },
                           Case { SettingId::motion, "nan", false }, Case { SettingId::bpm, "inf", false },
                           Case { SettingId::lengthBars, "4.5", false }, Case { SettingId::lengthBars, "17", false },
                           Case { SettingId::mood, "12", false }, Case { SettingId::key, "H", false },
                           Case { SettingId::playStyle, "b", false },  // broken-roll or breathing
                           Case { SettingId::chordsChannel, "0", false }, Case { SettingId::space, "150 %", true },
                           Case { SettingId::octaveShift, "+3 oct", true }, Case { SettingId::bpm, "fast", true },
                           Case { SettingId::hostSync, "maybe", true } })
    {
        const auto& setting = Settings::info (c.id);
        const auto read = c.asShown ? Settings::fromText (setting, c.text) : Settings::fromValueText (setting, c.text);
        EXPECT_FALSE (read.has_value()) << setting.stateId << " took '" << c.text << "' as " << read.value_or (0.0);
    }
}

// A host replaying automation or restoring parameter values must never
// regenerate the user's work, and saved states must keep their names.
TEST (SettingsTable, ParametersNeverRegenerateAndNamesAreUnique)
{
    std::set<std::string> stateIds, options;
    for (const auto& setting : Settings::table())
    {
        // Compares addresses, so looking a row up by its id must return this very row and not an
        // equal copy. A row placed out of step with its id fails here.
        EXPECT_EQ (&Settings::info (setting.id), &setting) << setting.stateId << " is out of order";
        // insert reports false in second when the name is already in the set, which is how a
        // duplicate shows up.
        EXPECT_TRUE (stateIds.insert (setting.stateId).second) << setting.stateId;
        // Rows with an empty option are skipped; several of them would otherwise count as
        // duplicates of each other.
        if (*setting.cliOption != '\0')
        {
            EXPECT_TRUE (options.insert (setting.cliOption).second) << setting.cliOption;
        }
        if (setting.isHostParameter)
        {
            // Either of these two effects on a host parameter would let automation or a restored
            // value rebuild the phrase.
            EXPECT_TRUE (setting.effect != SettingEffect::nextGeneration && setting.effect != SettingEffect::timeline)
                << setting.stateId << " would regenerate the progression";
        }
    }
}

// A state saved before a setting existed (or stripped of it) takes the default.
TEST (SettingsTable, AStateWithoutSettingsRestoresEveryDefaultOrWhatOlderSessionsHad)
{
    // The settings are first pushed to their maximum or to 0.9, so one that the restore leaves
    // untouched shows up wherever that differs from the expected value.
    KorvuAudioProcessor changed;
    for (const auto& setting : Settings::table())
        changed.getDocument().setSetting (setting.id, setting.isWholeNumber() ? setting.maximum : 0.9);

    juce::MemoryBlock bare;
    // The element has its tag name and nothing else, so no setting can be read from it.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("KorvuState"), bare);
    changed.setStateInformation (bare.getData(), (int) bare.getSize());

    // A row may name its own value for older states; that wins over the default. The expected
    // value is clamped to the row's range in either case.
    for (const auto& setting : Settings::table())
        EXPECT_EQ (changed.getDocument().settings().get (setting.id), Settings::clamp (setting, setting.valueInOlderStates.value_or (setting.defaultValue)))
            << setting.stateId;
}
} // namespace

namespace
{
// The attributes exactly as Korvu wrote them before the settings had a table:
// old projects must come back with the same settings and the same phrase.
TEST (SettingsTable, AStateSavedBeforeTheTableRestoresTheSameSettingsAndPhrase)
{
    KorvuAudioProcessor author;
    // The fixed seed is also written into the old state below, so phrase and seed belong together.
    author.getDocument().generateNewPhrase (4242u);
    const auto phrase = author.getDocument().getEventsSnapshot();

    juce::XmlElement old ("KorvuState");
    // The casts from float to double keep the digits a float really holds, so 0.63f is written as
    // the nearest float and not as 0.63. That is why the float checks below can ask for exact
    // equality.
    const std::pair<const char*, juce::var> attributes[] {
        { "key", 6 }, { "scale", 3 }, { "mood", 6 }, { "phrasing", 1 }, { "lengthBars", 8 },
        { "spice", (double) 0.7f }, { "spread", (double) 0.63f }, { "space", (double) 0.33f }, { "playStyle", 2 },
        { "arpPattern", 5 }, { "bassStyle", 2 }, { "toplineMode", 3 }, { "energyArc", 1 }, { "motion", (double) 0.81f },
        { "feel", (double) 0.2f }, { "octaveShift", -1 }, { "preset", 7 }, { "bpm", "128.5" }, { "hostSync", 0 },
        { "chordsChannel", 2 }, { "bassChannel", 3 }, { "toplineChannel", 4 },
    };
    for (const auto& [name, value] : attributes)
        old.setAttribute (name, value.toString());
    // addChildElement takes ownership of the raw pointer, hence the release.
    old.addChildElement (ProgressionState::toTree (phrase, 4242u).createXml().release());

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (old, block);
    KorvuAudioProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());

    // The phrase must come back whole from the stored tree, not merely similar.
    EXPECT_EQ (restored.getDocument().getEventsSnapshot(), phrase);
    EXPECT_EQ (restored.getDocument().settings().getSpread(), 0.63f);
    EXPECT_EQ (restored.getDocument().settings().getMotion(), 0.81f);
    EXPECT_EQ (restored.getDocument().settings().getFeel(), 0.2f);
    EXPECT_EQ (restored.getDocument().settings().getSpace(), 0.33f);
    EXPECT_EQ (restored.getDocument().settings().getOctaveShift(), -1);
    // The stored index 7 must still mean this preset; reordering the presets would change the
    // sound of old projects.
    EXPECT_EQ (restored.getDocument().settings().getInstrumentPreset(), InstrumentPreset::NylonHarp);
    EXPECT_EQ (restored.getDocument().settings().getBpm(), 128.5);
    EXPECT_FALSE (restored.getDocument().settings().isHostSyncEnabled());
    EXPECT_EQ (restored.getDocument().settings().getStemChannel (StemType::Topline), 4);

    // Saved again, every attribute is written as it was.
    juce::MemoryBlock again;
    restored.getStateInformation (again);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (again.getData(), (int) again.getSize());
    ASSERT_NE (xml, nullptr);
    // Compares the written text and not the parsed numbers, so a change of number format fails
    // too. A missing attribute reads as empty text and fails as well.
    for (const auto& [name, value] : attributes)
        EXPECT_EQ (xml->getStringAttribute (name), old.getStringAttribute (name)) << name;
}
} // namespace
