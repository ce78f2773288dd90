// Hostile and damaged state blocks. A host hands setStateInformation whatever a
// project file holds, and JUCE 7.0.5's XML parser and its number conversions
// have faults that such blocks reach: an over-read on bytes that are not UTF-8
// (only an ASan build sees it), an endless loop, recursion without a bound and
// signed overflows. Every block here must leave the processor working.

#include "ProcessorHarness.h"

#include "document/ProgressionState.h"
#include "document/StateDecoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

using namespace Korvu;

namespace
{
/** Text framed as copyXmlToBinary frames it: magic, little-endian length, the bytes, a zero. */
juce::MemoryBlock framed (const std::string& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return block;
}

/** Any header and bytes, without the zero copyXmlToBinary adds: a host may hand over exactly these. */
juce::MemoryBlock withHeader (std::uint32_t magic, std::uint32_t declaredLength, const std::string& bytes)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt ((int) magic);
    out.writeInt ((int) declaredLength);
    out.write (bytes.data(), bytes.size());
    return block;
}

std::string repeated (const std::string& text, int times)
{
    std::string result;
    result.reserve (text.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

juce::MemoryBlock stateOf (KorvuAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** Ends the test run when a restore does not return: a parser stuck in a loop would
    otherwise hold CI until its global timeout, and a stuck thread cannot be stopped. */
class Watchdog
{
public:
    Watchdog (std::string whatIn, std::chrono::seconds limit)
        : what (std::move (whatIn)),
          thread ([this, limit]
                  {
                      std::unique_lock<std::mutex> lock (mutex);
                      if (! finished.wait_for (lock, limit, [this] { return done; }))
                      {
                          std::fprintf (stderr, "HANG: restoring \"%s\" did not return within %d s\n", what.c_str(), (int) limit.count());
                          std::fflush (stderr);
                          std::_Exit (3);
                      }
                  })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        finished.notify_all();
        thread.join();
    }

private:
    std::string what;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread thread;
};

constexpr std::chrono::seconds kRestoreLimit { 20 };

void restoreWithin (KorvuAudioProcessor& processor, const juce::MemoryBlock& block, const std::string& what)
{
    const Watchdog watchdog (what, kRestoreLimit);
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

void expectStillPlays (KorvuTest::ProcessorHarness& harness, const std::string& what)
{
    harness.processor.getPlayer().setPlaying (true);
    const auto notes = harness.runSeconds (1.0);
    EXPECT_FALSE (notes.empty()) << what << ": the processor no longer plays";
}

std::string attributesOf (const std::string& attributes) { return "<KorvuState " + attributes + "/>"; }

const std::string kSlot = "<Slot startBeat=\"0\" lengthBeats=\"16\" root=\"2\" bass=\"2\" quality=\"8\" degree=\"1\""
                          " borrowed=\"0\" anticipated=\"0\" passing=\"0\" locked=\"1\">"
                          "<Note pitch=\"38\" velocity=\"92\" offsetBeats=\"0\" isBass=\"1\"/></Slot>";

std::string withProgression (const std::string& seed, const std::string& slot)
{
    return "<KorvuState lengthBars=\"4\"><Progression seed=\"" + seed + "\">" + slot + "</Progression></KorvuState>";
}

std::string replaced (std::string text, const std::string& from, const std::string& to)
{
    text.replace (text.find (from), from.size(), to);
    return text;
}
} // namespace

//==============================================================================
// Blocks the parser must never see: the processor keeps what it had and still plays.
TEST (HostileStateBlocks, AreRefusedAndLeaveTheProcessorAsItWas)
{
    const struct
    {
        const char* what;
        juce::MemoryBlock block;
    } cases[] {
        // The block ends in a lead byte; the parser steps over it and past the text's end.
        { "bytes that are not UTF-8 (12 bytes)", withHeader (0x21324356, 4, "<a>\xff") },
        { "a processing instruction followed by text inside an element", framed ("<K><?" "?>*") },
        // The parser reads on past the terminator of its copy of the text, into bytes
        // no one wrote (inside the copy's allocation, so ASan does not see it).
        { "a character reference cut off by the end of the text", framed ("<KorvuState spread=\"&#x") },
        { "elements nested 250000 deep", framed (repeated ("<a>", 250000)) },
        { "an entity that expands into itself",
          framed ("<!DOCTYPE KorvuState [<!ELEMENT a ANY> <!ENTITY x \"&abcdx;\">]><KorvuState spread=\"&x;\"/>") },
        { "a base64 attribute that asks for a buffer of (size_t) -1 bytes", framed (attributesOf ("base64:spread=\"-1.A\"")) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KorvuTest::ProcessorHarness harness;
        auto& processor = harness.processor;
        processor.getDocument().setSetting (SettingId::spread, 0.17f);
        processor.getDocument().generateNewPhrase (4242u);
        const auto before = stateOf (processor);
        const int history = processor.getDocument().getHistoryPosition().count;

        restoreWithin (processor, c.block, c.what);

        EXPECT_TRUE (stateOf (processor) == before) << "settings or progression changed";
        EXPECT_EQ (processor.getDocument().getHistoryPosition().count, history);
        expectStillPlays (harness, c.what);
    }
}

// Blocks that parse but carry numbers JUCE's conversions overflow on: a number that is
// not finite takes the value a missing attribute gives, a finite one is clamped as usual.
TEST (HostileStateBlocks, NumbersThatOverflowTakeTheirFallbackOrAreClamped)
{
    using Getter = std::function<double (const KorvuAudioProcessor&)>;

    // A progression that does not check out gives way to a new phrase of the state's
    // length (4 bars), not the single locked slot the block holds.
    const Getter refusedProgression = [] (const KorvuAudioProcessor& p)
    {
        const auto events = p.getDocument().getEventsSnapshot();
        return ! events.empty() && ! (events.size() == 1 && events[0].locked)
                   && std::abs (events.back().getEndBeat() - 16.0) < 0.01 ? 1.0 : 0.0;
    };
    const struct
    {
        const char* what;
        std::string xml;
        Getter read;
        double expected;
    } cases[] {
        { "a huge exponent", attributesOf ("spread=\"1e9999999999\""), [] (auto& p) { return p.getDocument().settings().getSpread(); }, 0.4f },
        { "a huge negative exponent", attributesOf ("bpm=\"1e-9999999999\""), [] (auto& p) { return p.getDocument().settings().getBpm(); }, 92.0 },
        { "a number past double's range", attributesOf ("feel=\"1e400\""), [] (auto& p) { return p.getDocument().settings().getFeel(); }, 0.45f },
        { "NaN", attributesOf ("motion=\"nan\""), [] (auto& p) { return p.getDocument().settings().getMotion(); }, 0.5f },
        { "the lowest int", attributesOf ("octaveShift=\"-2147483648\""), [] (auto& p) { return p.getDocument().settings().getOctaveShift(); }, -2 },
        { "twenty digits", attributesOf ("key=\"99999999999999999999\""), [] (auto& p) { return (double) p.getDocument().settings().getKeyRoot(); }, 11 },
        { "a fraction where a whole number belongs", attributesOf ("playStyle=\"2.5\""), [] (auto& p) { return (double) p.getDocument().settings().getPlayStyle(); }, 1 },
        { "a pitch with a huge exponent", withProgression ("55", replaced (kSlot, "pitch=\"38\"", "pitch=\"1e9999999999\"")),
          refusedProgression, 1 },
        { "a seed with a huge exponent", withProgression ("1e9999999999", kSlot), refusedProgression, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.what) + ": " + c.xml);
        KorvuTest::ProcessorHarness harness;
        auto& processor = harness.processor;
        restoreWithin (processor, framed (c.xml), c.what);

        EXPECT_EQ (c.read (processor), c.expected);
        expectStillPlays (harness, c.what);
    }
}

//==============================================================================
// The check itself: each fault is refused by the rule meant for it, and nothing
// Korvu writes, or a person might plainly edit, is refused.
namespace
{
std::string nested (int levels)
{
    return repeated ("<a>", levels) + repeated ("</a>", levels);
}

std::string withAttributes (int count)
{
    std::string text = "<K";
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
    return text + "/>";
}

const char* faultOf (const juce::MemoryBlock& block)
{
    return StateDecoder::findFault (block.getData(), (int) block.getSize());
}
} // namespace

TEST (StateDecoder, RefusesEachFaultForItsReason)
{
    const std::string largeText = "<K>" + std::string (StateDecoder::kMaxTextBytes, ' ') + "</K>";
    const struct
    {
        juce::MemoryBlock block;
        const char* fault;
    } cases[] {
        // The framing copyXmlToBinary writes.
        { withHeader (0x21324356, 1, ""), "too short" },
        { withHeader (0x21324357, 4, std::string ("<K/>", 5)), "not an XML state block" },
        { withHeader (0x21324356, 6, std::string ("<K/>", 5)), "declared length does not fit the block" },
        { withHeader (0x21324356, 0xffffffffu, "<K/>"), "declared length does not fit the block" },
        { withHeader (0x21324356, 0, "<K/>"), "declared length does not fit the block" },
        { framed (largeText), "too large" },
        // Bytes the parser would step past the end on, or take for the end.
        { framed ("\xff\xff> <a>\xff"), "not UTF-8" },
        { withHeader (0x21324356, 4, "<a>\xff"), "not UTF-8" },
        { framed ("<K a=\"\xe2\x82\"/>"), "not UTF-8" },
        { framed ("<K a=\"\xc0\xaf\"/>"), "not UTF-8" },
        { framed ("<K a=\"\xed\xa0\x80\"/>"), "not UTF-8" },
        { framed ("<K a=\"\xf4\x90\x80\x80\"/>"), "not UTF-8" },
        { framed (std::string ("<K a=\"\0\"/>", 10)), "not UTF-8" },
        // Processing instructions, declarations and character data.
        { framed ("<K><?" "?>*"), "processing instruction after the declaration" },
        { framed ("<?xml version=\"1.0\"?><?x?><K/>"), "processing instruction after the declaration" },
        { framed ("<?xml version=\"1.0\""), "unterminated XML declaration" },
        { framed ("<!DOCTYPE K [<!ENTITY x \"&x;\">]><K a=\"&x;\"/>"), "DTD, CDATA or other declaration" },
        { framed ("<K><![CDATA[x]]></K>"), "DTD, CDATA or other declaration" },
        { framed ("<K>text</K>"), "text outside the tags" },
        { framed ("<K/><!-- open"), "unterminated comment" },
        // References.
        { framed ("<KorvuState spread=\"&#x"), "unterminated character reference" },
        { framed ("<K a=\"&#;\"/>"), "character reference to an invalid character" },
        { framed ("<K a=\"&#0;\"/>"), "character reference to an invalid character" },
        { framed ("<K a=\"&#xd800;\"/>"), "character reference to an invalid character" },
        { framed ("<K a=\"&#x110000;\"/>"), "character reference to an invalid character" },
        { framed ("<K a=\"&#x123456789;\"/>"), "malformed character reference" },
        { framed ("<K a=\"&#12a;\"/>"), "malformed character reference" },
        { framed ("<K a=\"&nbsp;\"/>"), "unknown entity" },
        // Structure.
        { framed (nested (StateDecoder::kMaxDepth + 1)), "elements nested too deep" },
        { framed (withAttributes (StateDecoder::kMaxAttributesPerElement + 1)), "too many attributes" },
        { framed ("<K base64:spread=\"-1.A\"/>"), "name with a prefix" },
        { framed ("<x:K/>"), "name with a prefix" },
        { framed ("<K a=\"1\" b=\"2\" a=\"3\"/>"), "duplicate attribute" },
        { framed ("<K a=1/>"), "attribute value without quotes" },
        { framed ("<K a/>"), "attribute without '='" },
        { framed ("<K a=\"1\"b=\"2\"/>"), "attribute not separated by whitespace" },
        { framed ("<K a=\"<\"/>"), "'<' inside an attribute value" },
        { framed ("<K a=\"1/>"), "unterminated attribute value" },
        { framed ("<K"), "unterminated tag" },
        { framed ("< K/>"), "element without a name" },
        { framed ("<K></L>"), "closing tag does not match" },
        { framed ("<K>"), "unclosed element" },
        { framed ("<K/><L/>"), "more than one root element" },
        { framed ("  "), "no element" },
    };

    for (const auto& c : cases)
    {
        const auto* fault = faultOf (c.block);
        EXPECT_STREQ (fault, c.fault) << juce::String::fromUTF8 ((const char*) c.block.getData(),
                                                                 (int) std::min<size_t> (c.block.getSize(), 80));
        EXPECT_FALSE (StateDecoder::decode (c.block.getData(), (int) c.block.getSize()).isValid());
    }
}

TEST (StateDecoder, AcceptsWhatKorvuWritesAndPlainHandEditedXml)
{
    KorvuAudioProcessor processor;
    processor.getDocument().setSetting (SettingId::spread, 0.123456789f);
    processor.getDocument().setSetting (SettingId::bpm, 128.00000000000003);
    processor.getDocument().generateNewPhrase (99u);
    const auto own = stateOf (processor);

    // Korvu's own state decodes to exactly what the framework's reader gives.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_STREQ (faultOf (own), nullptr);
    EXPECT_TRUE (StateDecoder::decode (own.getData(), (int) own.getSize()).isEquivalentTo (juce::ValueTree::fromXml (*xml)));

    const std::string accepted[] {
        "\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- edited by hand -->\n<KorvuState\tkey = '3' mood=\"2\" >\n"
        "  <!-- the progression follows -->\n  <Progression seed=\"5\"></Progression >\n</KorvuState>\n<!-- end -->\n",
        "<K a=\"&amp;&lt;&gt;&quot;&apos;&#233;&#x1F600; caf\xc3\xa9 \xf0\x9f\x8e\xb9 > ?> -->\" b='\"'/>",
        nested (StateDecoder::kMaxDepth),
        withAttributes (StateDecoder::kMaxAttributesPerElement),
    };
    for (const auto& text : accepted)
    {
        const auto block = framed (text);
        EXPECT_STREQ (faultOf (block), nullptr) << text.substr (0, 80);
        EXPECT_TRUE (StateDecoder::decode (block.getData(), (int) block.getSize()).isValid()) << text.substr (0, 80);
    }

    // The references come through as the characters they name.
    const auto tree = StateDecoder::decode (framed (accepted[1]).getData(), (int) framed (accepted[1]).getSize());
    EXPECT_EQ (tree["a"].toString(), juce::String::fromUTF8 ("&<>\"'\xc3\xa9\xf0\x9f\x98\x80 caf\xc3\xa9 \xf0\x9f\x8e\xb9 > ?> -->"));
}

TEST (StateDecoder, AcceptsTheLargestStateKorvuCanWrite)
{
    // Every slot and note the progression reader allows, every number at full precision.
    Timeline events;
    for (int i = 0; i < ProgressionState::kMaxSlots; ++i)
    {
        ChordEvent slot;
        slot.index = i;
        slot.spec = { 11, 11, static_cast<ChordQuality> (kNumChordQualities - 1), -1, true };
        slot.startBeat = i * (64.0 / ProgressionState::kMaxSlots) + 1.0e-13;
        slot.lengthBeats = 64.0 / ProgressionState::kMaxSlots - 2.0e-13;
        slot.anticipated = slot.passing = slot.locked = true;
        for (int n = 0; n < ProgressionState::kMaxNotesPerSlot; ++n)
            slot.notes.push_back ({ 127, 127, 0.12345678901234567 + n, n == 0 });
        events.push_back (slot);
    }

    KorvuAudioProcessor processor;
    processor.getDocument().setSetting (SettingId::lengthBars, 16);
    juce::MemoryBlock settings;
    processor.getStateInformation (settings);
    auto state = StateDecoder::decode (settings.getData(), (int) settings.getSize());
    ASSERT_TRUE (state.isValid());
    state.removeChild (state.getChildWithName (ProgressionState::kProgressionType), nullptr);
    state.appendChild (ProgressionState::toTree (events, 4294967295u), nullptr);

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), block);
    EXPECT_STREQ (faultOf (block), nullptr);
    EXPECT_LT (block.getSize(), StateDecoder::kMaxTextBytes) << "the limit leaves no room to grow";

    // And it restores: every slot comes back.
    KorvuAudioProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (restored.getDocument().getEventsSnapshot().size(), (size_t) ProgressionState::kMaxSlots);
}
