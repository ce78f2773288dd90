/*
 * Tests the text code that carries a phrase between instances, first on its own and then through
 * the processor. A contents value, made of seed, settings and optional slots, is encoded into a
 * prefixed string with a checksum; decoding gives back either the contents or an error text. The
 * first half checks exact round trips and the refusal of damaged, foreign or impossible codes. The
 * second half has one processor produce a code and another apply it, and compares the two through
 * PhraseSnapshot.
 */
#include "processor/PluginProcessor.h"
#include "document/ProgressionCode.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Korvu;

namespace
{
// The defaults go through the same clamp that expectSameContents applies, since values are
// compared there without a tolerance. Slots stay unset, which gives the short kind of code that
// relies on seed and settings.
ProgressionCodeContents defaults()
{
    ProgressionCodeContents contents;
    for (const auto& setting : Settings::table())
        contents.settings[(size_t) setting.id] = Settings::clamp (setting, setting.defaultValue);
    return contents;
}

/** Carried settings and seed equal; the others at their defaults. */
void expectSameContents (const ProgressionCodeContents& decoded, const ProgressionCodeContents& original)
{
    EXPECT_EQ (decoded.seed, original.seed);
    for (const auto& setting : Settings::table())
    {
        const auto& carried = ProgressionCode::carriedSettings();
        // A setting outside the carried list must come back at its default even if the original
        // held something else, because the code has no place for it.
        const bool isCarried = std::find (carried.begin(), carried.end(), setting.id) != carried.end();
        EXPECT_EQ (decoded.settings[(size_t) setting.id],
                   isCarried ? original.settings[(size_t) setting.id] : Settings::clamp (setting, setting.defaultValue))
            << setting.stateId;
    }
    EXPECT_EQ (decoded.slots, original.slots);
}

// Builds a timeline that obeys the rules the decoder enforces: 2 bars are 8 beats, the first slot
// covers 0 to 3.5 and the second 3.5 to 8, without a gap. A later test breaks one rule at a time,
// so a change here must keep the timeline valid.
ProgressionCodeContents withSlots()
{
    auto contents = defaults();
    contents.settings[(size_t) SettingId::lengthBars] = 2;
    ChordEvent first, second;
    first.spec = { 9, 4, ChordQuality::Minor7, 5, false };
    first.lengthBeats = 3.5;
    first.locked = true;
    first.notes = { { 40, 92, 0.0, true }, { 57, 73, 0.0123456789, false }, { 64, 88, 0.25, false } };
    second.index = 1;
    second.spec = { 1, 1, ChordQuality::Diminished7, -1, true };
    second.startBeat = 3.5;
    second.lengthBeats = 4.5;
    second.anticipated = true;
    second.passing = true;
    second.notes = { { 37, 118, 0.0, true }, { 127, 1, 63.0, false } };
    contents.slots = Timeline { first, second };
    return contents;
}

TEST (ProgressionCode, CarriesEverySettingThatShapesTheNotesAndNoOther)
{
    const auto& carried = ProgressionCode::carriedSettings();
    for (const auto& setting : Settings::table())
    {
        const bool shapesNotes = setting.effect == SettingEffect::nextGeneration || setting.effect == SettingEffect::timeline
                              || setting.effect == SettingEffect::revoice || setting.effect == SettingEffect::rerender;
        // Comparing the count with 1 or 0, instead of just searching, also catches a setting
        // listed twice.
        EXPECT_EQ (std::count (carried.begin(), carried.end(), setting.id), shapesNotes ? 1 : 0) << setting.stateId;
    }
}

TEST (ProgressionCode, RoundTripsExactly)
{
    struct Case
    {
        const char* what;
        std::function<void (ProgressionCodeContents&)> change;
    };
    const Case cases[] {
        { "defaults", [] (ProgressionCodeContents&) {} },
        { "every range's ends", [] (ProgressionCodeContents& c)
          {
              c.seed = 0xFFFFFFFFu;
              for (const auto id : ProgressionCode::carriedSettings())
                  c.settings[(size_t) id] = Settings::info (id).maximum;
          } },
        { "the low ends", [] (ProgressionCodeContents& c)
          {
              c.seed = 1;
              for (const auto id : ProgressionCode::carriedSettings())
                  c.settings[(size_t) id] = Settings::info (id).minimum;
          } },
        { "values off the grid travel raw", [] (ProgressionCodeContents& c)
          {
              // A float widened to double differs from the double written with the same digits,
              // and the comparison is exact, so the casts matter. Bpm is a plain double and must
              // keep its full precision.
              c.settings[(size_t) SettingId::spice] = (double) 0.45678912f;
              c.settings[(size_t) SettingId::feel] = (double) (float) (1.0 / 3.0);
              c.settings[(size_t) SettingId::bpm] = 97.123456789;
              c.settings[(size_t) SettingId::octaveShift] = -2;
          } },
        { "values on the grid", [] (ProgressionCodeContents& c)
          {
              // Widened, 0.7f is about 0.699999988, so a grid value must decode to the float
              // nearest 0.7 and not to the double 0.7.
              c.settings[(size_t) SettingId::motion] = (double) 0.7f;
              c.settings[(size_t) SettingId::bpm] = 104.5;
              c.settings[(size_t) SettingId::key] = 11;
              c.settings[(size_t) SettingId::mood] = 8;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto original = defaults();
        c.change (original);
        const auto code = ProgressionCode::encode (original);
        EXPECT_TRUE (code.startsWith (ProgressionCode::kPrefix)) << code;
        const auto decoded = ProgressionCode::decode (code);
        ASSERT_TRUE (decoded.contents.has_value()) << decoded.error;
        expectSameContents (*decoded.contents, original);
    }

    // The generated phrase's code is short enough to read out.
    EXPECT_LE (ProgressionCode::encode (defaults()).length(), 48);

    const auto slots = withSlots();
    const auto decoded = ProgressionCode::decode (ProgressionCode::encode (slots));
    ASSERT_TRUE (decoded.contents.has_value()) << decoded.error;
    expectSameContents (*decoded.contents, slots);
}

TEST (ProgressionCode, WhiteSpaceFromWrappedLinesIsIgnored)
{
    const auto code = ProgressionCode::encode (withSlots());
    // The pieces 0 to 20, 20 to 41 and 41 to the end join up without a lost character, so the code
    // is whole again once spaces, tabs and line breaks are dropped.
    const auto wrapped = "  " + code.substring (0, 20) + "\n" + code.substring (20, 41) + " \r\n\t" + code.substring (41) + "\n";
    EXPECT_TRUE (ProgressionCode::decode (wrapped).contents.has_value());
}

// Puts the other 63 characters of the alphabet in turn at every position, prefix included. A
// changed prefix makes the text foreign and a later change makes it damaged; either way there must
// be no contents and a non-empty error.
TEST (ProgressionCode, EverySingleCharacterChangeIsRefused)
{
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    for (const auto& contents : { defaults(), withSlots() })
    {
        const auto code = ProgressionCode::encode (contents);
        int tried = 0;
        for (int i = 0; i < code.length(); ++i)
            for (const char* c = alphabet; *c != 0; ++c)
            {
                if (code[i] == (juce::juce_wchar) *c)
                    continue;
                auto changed = code;
                changed = changed.substring (0, i) + juce::String::charToString ((juce::juce_wchar) *c) + changed.substring (i + 1);
                const auto decoded = ProgressionCode::decode (changed);
                ++tried;
                if (decoded.contents.has_value() || decoded.error.isEmpty())
                    ADD_FAILURE() << "accepted " << changed;
            }
        // Guards against a loop that hardly ran: at 63 tries a position, this needs a code of more
        // than 40 characters.
        EXPECT_GT (tried, 63 * 40);

        // Cut short or lengthened.
        for (const auto& cut : { code.dropLastCharacters (1), code.dropLastCharacters (4), code + "A", code + "AA" })
            EXPECT_FALSE (ProgressionCode::decode (cut).contents.has_value()) << cut;
    }
}

// The prefix decides which error the user sees. It is matched with its case and at the start of
// the text, so lower-case letters, or a code further along in a longer text, count as foreign and
// not as damaged.
TEST (ProgressionCode, ForeignTextIsRefusedAsNotACode)
{
    for (const char* text : { "", "   ", "hello", "KORVU", "korvu-AAAA", "C Am F G", "<KorvuState key=\"0\"/>",
                              "https://example.com/KORVU-AAAAAA" })
    {
        const auto decoded = ProgressionCode::decode (text);
        EXPECT_FALSE (decoded.contents.has_value()) << text;
        EXPECT_TRUE (decoded.error.contains ("not a Korvu progression code")) << text << ": " << decoded.error;
    }

    // The prefix with text that is not the code's alphabet, or whose checksum fails, is damaged.
    for (const char* text : { "KORVU-", "KORVU-AAAAAAAAAAAA", "KORVU-ABC+/=", "KORVU-\xC3\xA9t\xC3\xA9" })
    {
        const auto decoded = ProgressionCode::decode (juce::String::fromUTF8 (text));
        EXPECT_FALSE (decoded.contents.has_value()) << text;
        EXPECT_TRUE (decoded.error.contains ("damaged")) << text << ": " << decoded.error;
    }
}

/** The payload of a valid code, changed and framed again with a checksum that matches. */
juce::String reframed (std::function<void (std::vector<std::uint8_t>&)> change)
{
    // The payload is dereferenced unchecked, which relies on a code just encoded being one that
    // unframes. With the checksum right again, a refusal has to come from the checks on the
    // contents.
    auto payload = *ProgressionCode::unframe (ProgressionCode::encode (defaults())).payload;
    change (payload);
    return ProgressionCode::frame (payload);
}

TEST (ProgressionCode, OtherVersionsAndImpossibleValuesAreRefusedEvenWithAGoodChecksum)
{
    struct Case
    {
        const char* what;
        std::function<void (std::vector<std::uint8_t>&)> change;
        const char* message;
    };
    // The offsets follow the payload of the defaults: byte 0 is the format, byte 1 the flags, byte
    // 2 the seed, which is 1 and fits one byte, and byte 3 the key. Flag 1 announces slots, yet
    // none follow; key 12 is one past the highest, 11. A change to the layout has to be matched
    // here.
    const Case cases[] {
        { "a newer format", [] (auto& p) { p[0] = 2; }, "newer version of Korvu" },
        { "format zero", [] (auto& p) { p[0] = 0; }, "unknown format" },
        { "an unknown flag", [] (auto& p) { p[1] = 4; }, "cannot use" },
        { "seed zero", [] (auto& p) { p[2] = 0; }, "cannot use" },  // version, flags, seed 1, key, ...
        { "a key past B", [] (auto& p) { p[3] = 12; }, "cannot use" },
        { "a byte too many", [] (auto& p) { p.push_back (0); }, "cannot use" },
        { "cut off", [] (auto& p) { p.resize (10); }, "damaged" },
        { "slots announced but missing", [] (auto& p) { p[1] = 1; }, "damaged" },
    };
    for (const auto& c : cases)
    {
        const auto decoded = ProgressionCode::decode (reframed (c.change));
        EXPECT_FALSE (decoded.contents.has_value()) << c.what;
        EXPECT_TRUE (decoded.error.contains (c.message)) << c.what << ": " << decoded.error;
    }

    // Slots that break a saved state's rules: a gap, an unknown quality, a phrase left short, a silent note.
    for (const auto& breakIt : std::vector<std::function<void (Timeline&)>> {
             [] (Timeline& t) { t[1].startBeat = 4.0; },
             [] (Timeline& t) { t[0].spec.quality = static_cast<ChordQuality> (kNumChordQualities); },
             [] (Timeline& t) { t[1].lengthBeats = 2.0; },
             [] (Timeline& t) { t[1].notes[1].velocity = 0; } })
    {
        // Encoding does not reject these slots, so they get a matching checksum and the decoder
        // must refuse them. Starting the second slot at 4.0 leaves a gap from 3.5; shortening it
        // to 2 beats ends the phrase at 5.5 instead of 8.
        auto contents = withSlots();
        breakIt (*contents.slots);
        const auto decoded = ProgressionCode::decode (ProgressionCode::encode (contents));
        EXPECT_FALSE (decoded.contents.has_value());
        EXPECT_TRUE (decoded.error.contains ("cannot use")) << decoded.error;
    }
}

//==============================================================================
struct PhraseSnapshot
{
    Timeline events;
    std::vector<PerformedNote> notes;
    std::uint32_t seed;
    std::array<double, kNumSettings> settings;

    // Copies the state at the moment it is built, so it must be made before the step it is to be
    // compared across. The settings array has no initial value, so the table has to cover the ids
    // read later.
    explicit PhraseSnapshot (const KorvuAudioProcessor& p)
        : events (p.getDocument().getEventsSnapshot()), notes (p.getDocument().getPerformedNotesSnapshot()), seed (p.getDocument().getCurrentSeed())
    {
        for (const auto& setting : Settings::table())
            settings[(size_t) setting.id] = p.getDocument().settings().get (setting.id);
    }
};

// Settings that a code does not carry are left out, since the two processors may differ in them.
void expectSamePhrase (const KorvuAudioProcessor& copy, const PhraseSnapshot& original)
{
    const PhraseSnapshot got (copy);
    EXPECT_EQ (got.events, original.events);
    EXPECT_EQ (got.notes, original.notes);
    EXPECT_EQ (got.seed, original.seed);
    for (const auto id : ProgressionCode::carriedSettings())
        EXPECT_EQ (got.settings[(size_t) id], original.settings[(size_t) id]) << Settings::info (id).stateId;
}

TEST (ProcessorProgressionCode, AFreshInstanceReproducesTheGeneratedPhraseFromAShortCode)
{
    KorvuAudioProcessor original;
    original.getDocument().setSetting (SettingId::key, KeyRoot::EFlat);
    original.getDocument().setSetting (SettingId::mood, MoodType::JazzLateNight);
    original.getDocument().setSetting (SettingId::lengthBars, 6);
    original.getDocument().setSetting (SettingId::spice, 0.83f);
    original.getDocument().setSetting (SettingId::playStyle, PlayStyle::MorphingArp);
    original.getDocument().setSetting (SettingId::toplineMode, ToplineMode::Melodic);
    original.getDocument().setSetting (SettingId::bpm, 101.25);
    original.getDocument().setSetting (SettingId::motion, 0.123f);
    // Generating comes last so that the settings above shape the phrase. With nothing edited
    // afterwards, seed and settings are enough to make it again, and the code stays within 56
    // characters.
    original.getDocument().generateNewPhrase (987654321u);
    const PhraseSnapshot expected (original);

    const auto code = original.getDocument().getProgressionCode();
    EXPECT_LE (code.length(), 56) << code;

    KorvuAudioProcessor copy;
    const int historyBefore = copy.getDocument().getHistoryPosition().count;
    const auto result = copy.getDocument().applyProgressionCode (code);
    ASSERT_TRUE (result.applied) << result.message;
    EXPECT_TRUE (result.message.isEmpty());
    expectSamePhrase (copy, expected);
    // Getting the same code again means the copy treats the phrase as generated; writing out the
    // slots would make the code longer.
    EXPECT_EQ (copy.getDocument().getProgressionCode(), code);
    EXPECT_EQ (copy.getDocument().getHistoryPosition().count, historyBefore + 1) << "one undo step";

    copy.getDocument().stepHistoryBack();
    EXPECT_NE (copy.getDocument().getEventsSnapshot(), expected.events);
}

TEST (ProcessorProgressionCode, EditsLocksAndLaterSettingsTravelWithTheCode)
{
    // After these edits, seed and settings no longer reproduce the timeline, so the slots have to
    // be written into the code. That holds even where the chords look untouched: a reroll keeps
    // them but replaces the seed, a new key would generate others, and a lock does not follow from
    // the seed.
    const std::vector<std::pair<const char*, std::function<void (KorvuAudioProcessor&)>>> edits {
        { "a chord replaced and locked", [] (KorvuAudioProcessor& p) { p.getDocument().replaceChordSlot (1, { 5, 9, ChordQuality::Major7, 3, false }, true); } },
        { "a slot moved", [] (KorvuAudioProcessor& p) { p.getDocument().moveChordSlot (0, 3); } },
        { "a slot split", [] (KorvuAudioProcessor& p) { p.getDocument().splitChordSlot (0); } },
        { "a lock alone", [] (KorvuAudioProcessor& p) { p.getDocument().toggleSlotLock (2); } },
        { "a mutation", [] (KorvuAudioProcessor& p) { p.getDocument().mutateCurrentPhrase(); } },
        { "a new performance pattern", [] (KorvuAudioProcessor& p) { p.getDocument().rerollPerformancePattern(); } },
        { "the key changed after generating", [] (KorvuAudioProcessor& p) { p.getDocument().setSetting (SettingId::key, KeyRoot::B); } },
        { "the spread changed (revoiced)", [] (KorvuAudioProcessor& p) { p.getDocument().setSetting (SettingId::spread, 0.9f); } },
    };

    for (const auto& [what, edit] : edits)
    {
        SCOPED_TRACE (what);
        KorvuAudioProcessor original;
        original.getDocument().setSetting (SettingId::lengthBars, 4);
        original.getDocument().generateNewPhrase (4242u);
        const auto generatedCode = original.getDocument().getProgressionCode();
        edit (original);
        const auto code = original.getDocument().getProgressionCode();
        EXPECT_GT (code.length(), generatedCode.length()) << "the slots travel";

        // A key, scale or mood changed after generating waits for the next
        // phrase, while the performance sounding was rendered before the
        // change; like a saved project reopened, a code renders it for the
        // settings as they stand.
        juce::MemoryBlock state;
        original.getStateInformation (state);
        KorvuAudioProcessor reopened;
        reopened.setStateInformation (state.getData(), (int) state.getSize());
        const PhraseSnapshot expected (reopened);
        // Reopening keeps the slots as they were, so a difference from the original can lie in the
        // performed notes. That is why the copy is compared with the reopened instance.
        EXPECT_EQ (expected.events, original.getDocument().getEventsSnapshot());

        KorvuAudioProcessor copy;
        copy.getDocument().toggleSlotLock (0);  // the copy's own locks do not survive the paste
        ASSERT_TRUE (copy.getDocument().applyProgressionCode (code).applied);
        expectSamePhrase (copy, expected);
    }
}

TEST (ProcessorProgressionCode, ARefusedCodeChangesNothing)
{
    KorvuAudioProcessor processor;
    processor.getDocument().setSetting (SettingId::mood, MoodType::GospelSoulful);
    processor.getDocument().generateNewPhrase (77u);
    const PhraseSnapshot before (processor);
    const int history = processor.getDocument().getHistoryPosition().count;

    auto other = defaults();
    other.seed = 5;
    auto damaged = ProgressionCode::encode (other);
    // Index 10 is past the six-character prefix, so this reads as a damaged code, not a foreign
    // one. Writing A, or B where an A already stands, makes sure the character really changes.
    damaged = damaged.substring (0, 10) + (damaged[10] == 'A' ? "B" : "A") + damaged.substring (11);

    // Three ways to be refused: a broken checksum, text without the prefix, and format number 9
    // under a good checksum.
    for (const auto& text : { damaged, juce::String ("C Am F G"), reframed ([] (auto& p) { p[0] = 9; }) })
    {
        const auto result = processor.getDocument().applyProgressionCode (text);
        EXPECT_FALSE (result.applied) << text;
        EXPECT_TRUE (result.message.isNotEmpty());
        expectSamePhrase (processor, before);
        // The comparison above stops at the carried settings; a refusal must leave the others
        // alone too.
        for (const auto& setting : Settings::table())
            EXPECT_EQ (processor.getDocument().settings().get (setting.id), before.settings[(size_t) setting.id]) << setting.stateId;
        EXPECT_EQ (processor.getDocument().getHistoryPosition().count, history);
    }
}
} // namespace
