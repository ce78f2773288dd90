/*
 * Checks that a processor's settings and progression survive being written to a state block and
 * read back, and that damaged or incomplete blocks leave a processor that still works. Blocks come
 * from a processor, from well-formed XML text, or from arbitrary text framed by hand, and are
 * handed to a processor as a host would do it. The settings are then compared as one list of
 * numbers, and the slots and rendered notes as snapshots. A block that cannot be read changes
 * nothing, while one that can be read but holds no valid progression brings in its settings and a
 * new phrase. The later tests cover length changes, saving and restoring alongside edits and
 * playback, and starting a new progression.
 */
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

using namespace Korvu;

namespace
{
juce::MemoryBlock stateOf (KorvuAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// For well-formed XML only, since the parsed result is used straight away. The content may still
// be wrong for a state, which is what most callers want to test; text that may not parse goes
// through wrapAsState.
juce::MemoryBlock blockFromXml (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    const auto xml = juce::parseXML (xmlText);
    EXPECT_NE (xml, nullptr);
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

/** The host's state wrapping around any text, parseable or not: magic number, length, UTF-8, zero.
    (The framework's own writer cannot be used on mutated XML: it crashes on elements that
    follow text in single-line form.) */
juce::MemoryBlock wrapAsState (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    // The same number the framework's writer puts first. With another one the block would be
    // refused before its text is looked at.
    out.writeInt (0x21324356);
    const auto utf8 = text.toRawUTF8();
    // The length counts UTF-8 bytes, not characters, and leaves out the zero that follows the
    // text.
    const auto length = (int) std::strlen (utf8);
    out.writeInt (length);
    out.write (utf8, (size_t) length);
    out.writeByte (0);
    return block;
}

void restore (KorvuAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

/** Every setting the state carries, for comparing two processors. */
std::vector<double> settingsOf (const KorvuAudioProcessor& p)
{
    // The order is fixed: the clamping test writes its expected values as a plain list in this
    // order, which is also the order of the attribute names checked below. A setting added in the
    // middle has to be added in the same place there.
    return { (double) p.getDocument().settings().getKeyRoot(), (double) p.getDocument().settings().getScaleType(), (double) p.getDocument().settings().getMoodType(), (double) p.getDocument().settings().getPhrasingMode(),
             (double) p.getDocument().settings().getLengthBars(), p.getDocument().settings().getSpice(), p.getDocument().settings().getSpread(), p.getDocument().settings().getSpace(), (double) p.getDocument().settings().getPlayStyle(),
             (double) p.getDocument().settings().getArpPattern(), (double) p.getDocument().settings().getBassStyle(), (double) p.getDocument().settings().getToplineMode(), (double) p.getDocument().settings().getEnergyArc(),
             p.getDocument().settings().getMotion(), p.getDocument().settings().getFeel(), (double) p.getDocument().settings().getOctaveShift(), (double) p.getDocument().settings().getInstrumentPreset(), p.getDocument().settings().getBpm(),
             p.getDocument().settings().isHostSyncEnabled() ? 1.0 : 0.0, (double) p.getDocument().settings().getStemChannel (StemType::Chords),
             (double) p.getDocument().settings().getStemChannel (StemType::Bass), (double) p.getDocument().settings().getStemChannel (StemType::Topline) };
}

// Moves a processor away from its initial state in its settings, its phrase and its single slots,
// so that anything a restore loses or fails to reset shows up in a comparison.
void changeEverything (KorvuAudioProcessor& p)
{
    p.getDocument().setSetting (SettingId::key, KeyRoot::FSharp);
    p.getDocument().setSetting (SettingId::scale, ScaleType::Dorian);
    p.getDocument().setSetting (SettingId::mood, MoodType::DeepHouseClub);
    p.getDocument().setSetting (SettingId::phrasing, PhrasingMode::Groove);
    p.getDocument().setSetting (SettingId::lengthBars, 6);
    p.getDocument().setSetting (SettingId::spice, 0.81f);
    p.getDocument().setSetting (SettingId::spread, 0.17f);
    p.getDocument().setSetting (SettingId::space, 0.9f);
    p.getDocument().setSetting (SettingId::playStyle, PlayStyle::RhythmicStabs);
    p.getDocument().setSetting (SettingId::arpPattern, ArpPattern::Poly34);
    p.getDocument().setSetting (SettingId::bassStyle, BassStyle::Walking);
    p.getDocument().setSetting (SettingId::toplineMode, ToplineMode::Spark);
    p.getDocument().setSetting (SettingId::energyArc, EnergyArc::Crescendo);
    p.getDocument().setSetting (SettingId::motion, 0.33f);
    p.getDocument().setSetting (SettingId::feel, 0.66f);
    p.getDocument().setSetting (SettingId::octaveShift, -1);
    p.getDocument().setSetting (SettingId::preset, InstrumentPreset::GlassCeleste);
    p.getDocument().setSetting (SettingId::bpm, 133.5);
    p.getDocument().setSetting (SettingId::hostSync, false);
    p.getDocument().setStemChannel (StemType::Chords, 3);
    p.getDocument().setStemChannel (StemType::Bass, 2);
    p.getDocument().setStemChannel (StemType::Topline, 16);
    // The phrase comes after the settings so that it is made under them, and the slot edits come
    // last. The seed alone could not bring those edits back, so an equal progression after a
    // restore shows that the slots themselves are stored.
    p.getDocument().generateNewPhrase (777u);
    p.getDocument().toggleSlotLock (1);
    p.getDocument().splitChordSlot (0);
    p.getDocument().replaceChordSlot (2, { 4, 11, ChordQuality::Minor11, -1, false }, true);
}

//==============================================================================
TEST (SavedState, RoundTripRestoresTheSettingsAndTheProgression)
{
    KorvuAudioProcessor original;
    changeEverything (original);
    const auto block = stateOf (original);

    KorvuAudioProcessor restored;
    // Gives the target a phrase of its own first, so that the restore has something to replace.
    restored.getDocument().generateNewPhrase (99u);
    restore (restored, block);

    EXPECT_EQ (settingsOf (restored), settingsOf (original));
    EXPECT_EQ (restored.getDocument().getEventsSnapshot(), original.getDocument().getEventsSnapshot());
    EXPECT_EQ (restored.getDocument().getCurrentSeed(), original.getDocument().getCurrentSeed());
    // Equal slots are not enough: the notes rendered from them under the restored settings have to
    // agree as well.
    EXPECT_EQ (restored.getDocument().getPerformedNotesSnapshot(), original.getDocument().getPerformedNotesSnapshot());
    // A restored project starts a history of its own.
    EXPECT_EQ (restored.getDocument().getHistoryPosition().count, 1);
    EXPECT_FALSE (restored.getDocument().getHistoryPosition().canStepBack);
}

TEST (SavedState, WritesEverySettingAsAnAttributeOfKorvuState)
{
    KorvuAudioProcessor processor;
    const auto block = stateOf (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "KorvuState");

    const char* names[] { "key", "scale", "mood", "phrasing", "lengthBars", "spice", "spread", "space", "playStyle",
                          "arpPattern", "bassStyle", "toplineMode", "energyArc", "motion", "feel", "octaveShift",
                          "preset", "bpm", "hostSync", "chordsChannel", "bassChannel", "toplineChannel" };
    // Further attributes may follow, but the first 22 have to be these, in this order.
    ASSERT_GE (xml->getNumAttributes(), 22);
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ (xml->getAttributeName (i), names[i]) << "attributes keep their order";
    // Written as plain numbers on purpose: saved sessions hold the index, so reordering the moods
    // or presets would change what they mean. These are the values of a new instance.
    EXPECT_EQ (xml->getIntAttribute ("mood"), 5);
    EXPECT_EQ (xml->getIntAttribute ("preset"), 6);
    EXPECT_NE (xml->getChildByName ("Progression"), nullptr);
}

TEST (SavedState, MissingAttributesTakeTheDefaultsAndAStateWithoutAProgressionRegenerates)
{
    KorvuAudioProcessor processor;
    changeEverything (processor);
    const auto before = processor.getDocument().getEventsSnapshot();
    // The root's name does not matter here: the element is read as a state in which each setting
    // and the progression are missing.
    restore (processor, blockFromXml ("<OtherRoot/>"));

    KorvuAudioProcessor fresh;
    EXPECT_EQ (settingsOf (processor), settingsOf (fresh));
    EXPECT_NE (processor.getDocument().getEventsSnapshot(), before);
    // The default length is 8 bars of 4 beats, so the new phrase ends at beat 32 and not at the 24
    // beats of the 6 bars set before.
    EXPECT_NEAR (processor.getDocument().getEventsSnapshot().back().getEndBeat(), 32.0, 0.01);
}

TEST (SavedState, ValuesOutsideTheirRangesAreClamped)
{
    KorvuAudioProcessor processor;
    // Values too high come back as the top of their range and values too low as the bottom: key 40
    // gives 11, octaveShift -7 gives -2, bpm 5000 gives 999, and the channels 0, 17 and -4 give 1,
    // 16 and 1.
    restore (processor, blockFromXml ("<KorvuState key=\"40\" scale=\"-3\" mood=\"99\" phrasing=\"7\" lengthBars=\"40\""
                                      " spice=\"3.5\" spread=\"-1\" space=\"1.5\" playStyle=\"12\" arpPattern=\"-9\""
                                      " bassStyle=\"8\" toplineMode=\"5\" energyArc=\"77\" motion=\"nan\" feel=\"2\""
                                      " octaveShift=\"-7\" preset=\"31\" bpm=\"5000\" hostSync=\"0\""
                                      " chordsChannel=\"0\" bassChannel=\"17\" toplineChannel=\"-4\"/>"));
    // "nan" is no number at all: motion takes the value a missing attribute gives (0.5).
    const std::vector<double> expected { 11, 0, 11, 3, 16, 1, 0, 1, 5, 0, 3, 3, 4, 0.5, 1, -2, 7, 999, 0, 1, 16, 1 };
    EXPECT_EQ (settingsOf (processor), expected);

    // The engines stay inside their tables: the restored phrase renders and plays.
    KorvuTest::ProcessorHarness harness;
    // Saves the clamped settings and loads them into a second processor, so the values also have
    // to survive a round trip before they are played.
    restore (harness.processor, stateOf (processor));
    harness.processor.getPlayer().setPlaying (true);
    EXPECT_FALSE (harness.runSeconds (1.0).empty());
}

TEST (SavedState, GarbageLeavesTheProcessorUnchanged)
{
    KorvuAudioProcessor processor;
    // Starts from changed settings, because a processor that fell back to its defaults could not
    // be told from an untouched one otherwise.
    changeEverything (processor);
    const auto settings = settingsOf (processor);
    const auto events = processor.getDocument().getEventsSnapshot();
    const int history = processor.getDocument().getHistoryPosition().count;

    const auto valid = stateOf (processor);
    std::vector<juce::MemoryBlock> bad;
    bad.emplace_back ("definitely not a state", 22);
    // The header still declares the full length, which no longer fits the bytes that are left.
    bad.emplace_back (valid.getData(), valid.getSize() / 2);  // truncated
    // One byte short of the header, which is two 4-byte integers.
    bad.emplace_back (valid.getData(), 7);
    bad.emplace_back();
    juce::MemoryBlock wrongMagic (valid);
    // Damages only the first byte of the magic number, turning 0x56 into 0x03. The rest of the
    // block stays valid, so the refusal can only come from that number.
    static_cast<char*> (wrongMagic.getData())[0] ^= 0x55;
    bad.push_back (wrongMagic);

    // The blocks go to the same processor one after another, so a change made by an early one
    // would still be seen at the end.
    for (const auto& block : bad)
        restore (processor, block);
    // A null pointer with no bytes, then good data with a negative size: both have to be turned
    // away on their arguments alone.
    processor.setStateInformation (nullptr, 0);
    processor.setStateInformation (valid.getData(), -5);

    EXPECT_EQ (settingsOf (processor), settings);
    EXPECT_EQ (processor.getDocument().getEventsSnapshot(), events);
    // A refused block must not add an undo step either.
    EXPECT_EQ (processor.getDocument().getHistoryPosition().count, history);
}

TEST (SavedState, AProgressionThatDoesNotCheckOutIsReplacedByANewPhrase)
{
    // One slot that fills the 4 bars exactly, 4 * 4 = 16 beats. Its lock is the marker: the tests
    // below tell the stored slot from a newly made phrase by it.
    const juce::String slot = "<Slot startBeat=\"0\" lengthBeats=\"16\" root=\"2\" bass=\"2\" quality=\"8\" degree=\"1\""
                              " borrowed=\"0\" anticipated=\"0\" passing=\"0\" locked=\"1\">"
                              "<Note pitch=\"38\" velocity=\"92\" offsetBeats=\"0\" isBass=\"1\"/>"
                              "<Note pitch=\"65\" velocity=\"80\" offsetBeats=\"0.01\" isBass=\"0\"/></Slot>";
    // The state gives only the length and the progression; the other settings are missing and take
    // their defaults.
    const auto stateWith = [] (const juce::String& progression)
    { return blockFromXml ("<KorvuState lengthBars=\"4\"><Progression seed=\"55\">" + progression + "</Progression></KorvuState>"); };

    // The valid one comes back exactly.
    KorvuAudioProcessor processor;
    restore (processor, stateWith (slot));
    auto events = processor.getDocument().getEventsSnapshot();
    ASSERT_EQ (events.size(), 1u);
    EXPECT_TRUE (events[0].locked);
    EXPECT_EQ (events[0].notes.size(), 2u);
    EXPECT_EQ (processor.getDocument().getCurrentSeed(), 55u);

    // Each entry spoils one thing in the valid progression, and the XML stays well-formed. A
    // refusal therefore comes from the check of the values, not from the parser. The last entry is
    // a progression without slots.
    const juce::String broken[] {
        slot.replace ("pitch=\"65\"", "pitch=\"128\""),
        slot.replace ("velocity=\"92\"", "velocity=\"0\""),
        slot.replace ("quality=\"8\"", "quality=\"20\""),
        slot.replace ("root=\"2\"", "root=\"-1\""),
        slot.replace ("degree=\"1\"", "degree=\"7\""),
        slot.replace ("lengthBeats=\"16\"", "lengthBeats=\"0\""),
        slot.replace ("lengthBeats=\"16\"", "lengthBeats=\"17\""),   // past the phrase
        slot.replace ("startBeat=\"0\"", "startBeat=\"inf\""),
        slot.replace ("locked=\"1\"", ""),
        slot + slot,                                                  // overlapping slots
        slot.replace ("<Note ", "<Chord "),
        juce::String(),
    };
    for (const auto& progression : broken)
    {
        // A fresh processor for each entry, so that no result carries over from the one before.
        KorvuAudioProcessor p;
        restore (p, stateWith (progression));
        const auto restored = p.getDocument().getEventsSnapshot();
        // A single locked slot is what the valid text restores to, so seeing it here would mean
        // the broken one was accepted.
        EXPECT_FALSE (restored.size() == 1 && restored[0].locked) << progression;
        EXPECT_NEAR (restored.back().getEndBeat(), 16.0, 0.01);
        // Only the progression is refused. The length from the same block still applies, and the
        // new phrase fills those 4 bars.
        EXPECT_EQ (p.getDocument().settings().getLengthBars(), 4);
    }

    KorvuAudioProcessor badSeed;
    restore (badSeed, blockFromXml ("<KorvuState lengthBars=\"4\"><Progression seed=\"-4\">" + slot + "</Progression></KorvuState>"));
    // Cast to an unsigned 32-bit number, -4 would wrap round to 2^32 - 4 = 4294967292. A negative
    // seed has to be refused and not wrapped.
    EXPECT_NE (badSeed.getDocument().getCurrentSeed(), 4294967292u);
}

//==============================================================================
// Random and mutated blocks: the processor stays consistent and still plays.
TEST (SavedState, FuzzedBlocksNeverBreakTheProcessor)
{
    KorvuAudioProcessor source;
    changeEverything (source);
    const auto valid = stateOf (source);
    const auto xmlText = juce::AudioProcessor::getXmlFromBinary (valid.getData(), (int) valid.getSize())->toString();

    // A fixed seed gives the same sequence of blocks on each run, so the round number in a failure
    // message is enough to find the block again.
    RandomGenerator rng (2026u);
    // Gives a number from 0 to n - 1, so n has to be above zero.
    const auto pick = [&rng] (int n) { return (int) (rng() % (std::uint32_t) n); };
    // One processor takes all 300 rounds, so a restore also has to cope with whatever the earlier
    // blocks left behind.
    KorvuTest::ProcessorHarness harness;
    auto& processor = harness.processor;

    for (int round = 0; round < 300; ++round)
    {
        juce::MemoryBlock block;
        switch (pick (3))
        {
            case 0:
            {
                // Flip random bytes of a valid block.
                block = valid;
                // Changes one to eight bytes anywhere in the block, the header included, so some
                // of these fail on the framing and others reach the text.
                for (int flips = 1 + pick (8); flips > 0; --flips)
                    static_cast<char*> (block.getData())[pick ((int) block.getSize())] = (char) pick (256);
                break;
            }
            case 1:
            {
                // Change random characters of the XML, then wrap it properly.
                auto text = xmlText;
                for (int edits = 1 + pick (6); edits > 0; --edits)
                {
                    // Each edit swaps one character for another, so the text keeps its length in
                    // characters while numbers, quotes and tags get damaged.
                    const int at = pick (text.length());
                    const char replacements[] = "0123456789-.e\"<>/= xZ";
                    // The characters are those that make up numbers and markup, which hit the
                    // reader harder than random letters. Subtracting 1 leaves out the string's
                    // closing zero, so the index runs from 0 to 20.
                    text = text.replaceSection (at, 1, juce::String::charToString ((juce::juce_wchar) replacements[pick ((int) sizeof (replacements) - 1)]));
                }
                // The length is worked out after the edits, so the framing is right and the damage
                // gets as far as the XML reader.
                block = wrapAsState (text);
                break;
            }
            default:
            {
                // Up to 399 pieces of one or two bytes. When the count comes out as 0 the block
                // stays empty, which is a case worth having too.
                for (int i = pick (400); i > 0; --i)
                    block.append ("\x0b\x0e", (size_t) 1 + (size_t) pick (2));
                break;
            }
        }

        restore (processor, block);

        // The checks from here on hold whether the block was accepted, partly used or refused, so
        // they do not need to know which it was.
        const auto events = processor.getDocument().getEventsSnapshot();
        ASSERT_FALSE (events.empty()) << "round " << round;
        const double phrase = 4.0 * processor.getDocument().settings().getLengthBars();
        ASSERT_GE (processor.getDocument().settings().getLengthBars(), 1);
        ASSERT_LE (processor.getDocument().settings().getLengthBars(), 16);
        for (size_t i = 0; i < events.size(); ++i)
        {
            // A slot's index has to equal its position in the list.
            ASSERT_EQ (events[i].index, (int) i);
            ASSERT_TRUE (std::isfinite (events[i].startBeat) && events[i].lengthBeats > 0.0);
            // Slots may end at most a hundredth of a beat past the phrase, and the check below
            // lets neighbours overlap by no more than a millionth, which allows for rounding in
            // the stored times.
            ASSERT_LE (events[i].getEndBeat(), phrase + 0.01);
            if (i > 0)
            {
                ASSERT_GE (events[i].startBeat, events[i - 1].getEndBeat() - 1e-6);
            }
            for (const auto& note : events[i].notes)
                ASSERT_TRUE (note.pitch >= 0 && note.pitch < 128 && note.velocity >= 1 && note.velocity <= 127);
        }
        // A NaN fails these comparisons too, since any ordering test against it is false.
        ASSERT_GE (processor.getDocument().settings().getSpice(), 0.0f);
        ASSERT_LE (processor.getDocument().settings().getSpice(), 1.0f);
        ASSERT_GE (processor.getDocument().settings().getBpm(), 20.0);
        ASSERT_LE (processor.getDocument().settings().getBpm(), 999.0);

        // Rendering a block after each restore makes the player use what was loaded, so a
        // progression that only looks right in the snapshot is not enough.
        processor.getPlayer().setPlaying (true);
        harness.run (256);
    }
}

//==============================================================================
TEST (SavedState, AFallbackKeepsNothingOfWhatThisInstanceHeld)
{
    KorvuAudioProcessor processor;
    // The replaced chord and the lock belong to this instance and not to the block restored next,
    // which names only a length.
    processor.getDocument().replaceChordSlot (0, { 4, 11, ChordQuality::Minor11, -1, false }, true);
    processor.getDocument().toggleSlotLock (1);
    restore (processor, blockFromXml ("<KorvuState lengthBars=\"8\"/>"));

    for (const auto& slot : processor.getDocument().getEventsSnapshot())
        EXPECT_FALSE (slot.locked) << "slot " << slot.index;
    // The new phrase is the only entry in the history, so undo cannot lead back into the project
    // that was open before.
    EXPECT_EQ (processor.getDocument().getHistoryPosition().count, 1);
}

/** A one-slot-per-bar progression of C major chords, with the slots' times as given. */
juce::String progressionWithSlots (const std::vector<std::pair<double, double>>& slots)
{
    // The seed 5 serves as a marker: a caller finds it again as the current seed only when the
    // progression was accepted.
    juce::String xml = "<Progression seed=\"5\">";
    // Start and length are written as given, without a check, so that callers can describe gaps
    // and late starts. The rest of the slot is valid, which leaves the times as the only reason
    // for a refusal.
    for (const auto& [start, length] : slots)
        xml << "<Slot startBeat=\"" << start << "\" lengthBeats=\"" << length
            << "\" root=\"0\" bass=\"0\" quality=\"0\" degree=\"0\" borrowed=\"0\" anticipated=\"0\" passing=\"0\" locked=\"0\">"
               "<Note pitch=\"60\" velocity=\"90\" offsetBeats=\"0\" isBass=\"0\"/></Slot>";
    return xml + "</Progression>";
}

TEST (SavedState, OnlyGaplessProgressionsFromTheStartToTheEndLoad)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<double, double>> slots;
        bool loads;
    };
    // Two bars make 8 beats. In the second row the first slot ends at beat 3 and the next starts
    // at 4; in the third nothing covers the first beat; in the last the slots end at beat 7.
    const Case cases[] {
        { "whole", { { 0, 4 }, { 4, 4 } }, true },
        { "a gap", { { 0, 3 }, { 4, 4 } }, false },
        { "a late start", { { 1, 3 }, { 4, 4 } }, false },
        { "short of the end", { { 0, 4 }, { 4, 3 } }, false },
    };
    for (const auto& c : cases)
    {
        KorvuAudioProcessor processor;
        restore (processor, blockFromXml ("<KorvuState lengthBars=\"2\">" + progressionWithSlots (c.slots) + "</KorvuState>"));
        const auto events = processor.getDocument().getEventsSnapshot();
        // Compares both ways: the stored seed has to be there for the whole progression and must
        // not be there for the others.
        EXPECT_EQ (processor.getDocument().getCurrentSeed() == 5u, c.loads) << c.what;

        // Whatever came in, what plays has no holes.
        ASSERT_FALSE (events.empty()) << c.what;
        // This also runs for the refused rows, where a new phrase has taken over and has to cover
        // the same 8 beats.
        EXPECT_DOUBLE_EQ (events.front().startBeat, 0.0) << c.what;
        for (size_t i = 1; i < events.size(); ++i)
            EXPECT_NEAR (events[i].startBeat, events[i - 1].getEndBeat(), 1e-9) << c.what;
        EXPECT_NEAR (events.back().getEndBeat(), 8.0, 0.01) << c.what;
    }
}

TEST (SavedState, ALengthChangeAlwaysLeavesAPlayableProgression)
{
    // A state whose only slot starts near the end once left nothing after shortening.
    KorvuAudioProcessor processor;
    // The slot runs from 3.95 to 8. One bar ends at beat 4, so cutting this slot to that length
    // would leave only 0.05 beats of it.
    restore (processor, blockFromXml ("<KorvuState lengthBars=\"2\">" + progressionWithSlots ({ { 3.95, 4.05 } }) + "</KorvuState>"));
    // Goes down, up and down again from 2 bars, because shortening has to cut slots and
    // lengthening has to fill the new bars, each time starting from what the last change left.
    for (int bars : { 1, 3, 1, 16, 2 })
    {
        processor.getDocument().setSetting (SettingId::lengthBars, bars);
        const auto events = processor.getDocument().getEventsSnapshot();
        ASSERT_FALSE (events.empty()) << bars << " bars";
        EXPECT_DOUBLE_EQ (events.front().startBeat, 0.0);
        EXPECT_NEAR (events.back().getEndBeat(), 4.0 * bars, 0.01);
    }
}

/** A fresh instance restored from this one's state: what a reopened project plays. */
std::vector<PerformedNote> performanceAfterReopening (KorvuAudioProcessor& processor)
{
    KorvuAudioProcessor reopened;
    restore (reopened, stateOf (processor));
    return reopened.getDocument().getPerformedNotesSnapshot();
}

TEST (SavedState, WhatPlaysIsWhatTheSavedStateRenders)
{
    {
        // A host tempo that is not a short decimal.
        KorvuTest::ProcessorHarness harness;
        KorvuTest::FakePlayHead host;
        harness.processor.setPlayHead (&host);
        // This is the next double above 128, so a tempo written with too few digits would come
        // back as plain 128 and the exact comparison below would fail.
        host.setStopped (128.00000000000003);
        // The processor sees the host's tempo while it processes a block. Only after that can
        // followHostChanges take it over into the settings, so the order of these two calls
        // matters.
        harness.run (256);
        harness.processor.followHostChanges();
        EXPECT_EQ (harness.processor.getDocument().settings().getBpm(), 128.00000000000003);
        EXPECT_EQ (performanceAfterReopening (harness.processor), harness.processor.getDocument().getPerformedNotesSnapshot());
    }
    {
        // Changes too small to render are not kept either.
        KorvuAudioProcessor processor;
        processor.getDocument().setSetting (SettingId::playStyle, PlayStyle::MorphingArp);
        // Three changes follow, each tiny: 0.004 in motion, 0.003 in feel and 0.005 in tempo.
        processor.getDocument().setSetting (SettingId::motion, processor.getDocument().settings().getMotion() + 0.004f);
        processor.getDocument().setSetting (SettingId::feel, processor.getDocument().settings().getFeel() - 0.003f);
        processor.getDocument().setSetting (SettingId::bpm, processor.getDocument().settings().getBpm() + 0.005);
        // If a setting moved without the notes being rendered again, the saved state would hold
        // the new value while the old notes kept playing. The reopened instance renders from the
        // saved value, so its notes would then differ.
        EXPECT_EQ (performanceAfterReopening (processor), processor.getDocument().getPerformedNotesSnapshot());
    }
}

// Hosts may save and restore the state from threads of their own while the
// user edits and the audio plays. Run under ThreadSanitizer as well.
TEST (SavedState, SavesAndRestoresFromAnotherThreadWhileEditingAndPlaying)
{
    KorvuAudioProcessor source;
    source.getDocument().generateNewPhrase (4242u);
    source.getDocument().setSetting (SettingId::lengthBars, 6);
    // Taken before the threads start, so the host thread only reads this block.
    const auto saved = stateOf (source);

    KorvuTest::ProcessorHarness harness;
    auto& processor = harness.processor;
    processor.getPlayer().setPlaying (true);

    std::atomic<bool> stop { false };
    // Keeps rendering until told to stop, so that edits and restores meet a running audio thread.
    std::thread audio ([&] { while (! stop.load()) harness.run (256); });
    std::thread host ([&]
    {
        for (int i = 0; i < 150; ++i)
        {
            restore (processor, saved);
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            // Whatever edit is under way, a block saved at that moment has to be a complete
            // document that can be read.
            EXPECT_NE (juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()), nullptr);
        }
    });

    // The edits stay on the test's own thread and go round six kinds, so each kind comes up 25
    // times in the 150 steps.
    for (int i = 0; i < 150; ++i)
    {
        switch (i % 6)
        {
            case 0: processor.getDocument().generateNewPhrase ((std::uint32_t) i + 1); break;
            case 1: processor.getDocument().toggleSlotLock (1); break;
            case 2: processor.getDocument().splitChordSlot (0); break;
            case 3: processor.getDocument().stepHistoryBack(); break;
            // Case 4 is reached at i = 4, 10, 16 and so on, and the condition makes it alternate
            // between 0.2 and 0.8. Without that, the same value would be set again and again.
            case 4: processor.getDocument().setSetting (SettingId::spread, i % 12 == 4 ? 0.2f : 0.8f); break;
            // Gives lengths from 2 to 8 bars. The remainder is by 7 while the cases go by 6, so
            // the length varies: 7 bars at i = 5, 6 at i = 11.
            default: processor.getDocument().setSetting (SettingId::lengthBars, 2 + i % 7); break;
        }
    }
    // The host thread is joined first so that audio runs through all its restores. The flag has to
    // be set before the audio thread is joined, since its loop has no other way to end.
    host.join();
    stop.store (true);
    audio.join();

    // Whatever interleaving happened, the progression is whole.
    const auto events = processor.getDocument().getEventsSnapshot();
    // The outcome depends on how the threads interleaved, so no particular phrase is expected,
    // only that the slots run without gaps from beat 0 to the end of the current length.
    ASSERT_FALSE (events.empty());
    EXPECT_DOUBLE_EQ (events.front().startBeat, 0.0);
    for (size_t i = 1; i < events.size(); ++i)
        EXPECT_NEAR (events[i].startBeat, events[i - 1].getEndBeat(), 1e-9);
    EXPECT_NEAR (events.back().getEndBeat(), 4.0 * processor.getDocument().settings().getLengthBars(), 0.01);
}
} // namespace

namespace
{
//==============================================================================
TEST (NewProgression, StartsOverAsANewInstanceButKeepsTheWiring)
{
    KorvuAudioProcessor processor;
    changeEverything (processor);  // also locks slots and leaves undo steps
    processor.getPlayer().setPlaying (true);
    // Makes sure there is history to lose, or the count of 1 checked further down would prove
    // nothing.
    ASSERT_GT (processor.getDocument().getHistoryPosition().count, 1);

    processor.getDocument().startNewProgression();

    // The reference is a new instance given the same host sync and stem channels that
    // changeEverything set. These four are what starting over keeps out of the compared settings;
    // the others have to be back at their defaults.
    KorvuAudioProcessor fresh;
    fresh.getDocument().setSetting (SettingId::hostSync, false);
    fresh.getDocument().setStemChannel (StemType::Chords, 3);
    fresh.getDocument().setStemChannel (StemType::Bass, 2);
    fresh.getDocument().setStemChannel (StemType::Topline, 16);
    EXPECT_EQ (settingsOf (processor), settingsOf (fresh));
    EXPECT_EQ (processor.getDocument().getEventsSnapshot(), fresh.getDocument().getEventsSnapshot()) << "the first phrase, without the locks";
    EXPECT_EQ (processor.getDocument().getPerformedNotesSnapshot(), fresh.getDocument().getPerformedNotesSnapshot());
    // Compares the saved blocks byte for byte, which also covers anything stored that the settings
    // list does not hold.
    EXPECT_EQ (stateOf (processor), stateOf (fresh));
    EXPECT_EQ (processor.getDocument().getHistoryPosition().count, 1);
    EXPECT_FALSE (processor.getDocument().getHistoryPosition().canStepBack);
    EXPECT_TRUE (processor.getPlayer().isPlaying()) << "starting over does not stop the music";
}
} // namespace
