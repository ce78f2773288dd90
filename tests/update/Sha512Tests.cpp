/*
 * Checks Sha512 against fixed digests and against Python's hashlib, each time through both the
 * one-shot call and the update and finish calls. The fixed table needs nothing but the class
 * itself. The second test writes random messages to files, has one Python process hash them all,
 * and compares the digests by position, so files, messages and output lines must stay in the same
 * order.
 */
#include "TestFiles.h"
#include "update/Sha512.h"

#include <gtest/gtest.h>

using oskel::Sha512;

namespace
{
struct KnownDigest
{
    const char* name;
    std::string message;
    // Lower-case hex, compared character by character, so the hasher must write lower case too.
    const char* digest;
};

TEST (Sha512, MatchesTheFipsTestVectors)
{
    // The 896-bit row is 112 bytes long: with one padding byte and the 16-byte length field it
    // needs 129 bytes, one more than a block holds.
    const std::vector<KnownDigest> vectors {
        { "abc", "abc",
          "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f" },
        { "empty", "",
          "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e" },
        { "448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
          "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c33596fd15c13b1b07f9aa1d3bea57789ca031ad85c7a71dd70354ec631238ca3445" },
        { "896 bits", "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
          "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909" },
        { "one million 'a'", std::string (1000000, 'a'),
          "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b" },
    };

    // One hasher for every row: finish() must leave it ready for the next message.
    Sha512 reused;

    for (const auto& v : vectors)
    {
        SCOPED_TRACE (v.name);
        EXPECT_EQ (Sha512::hexDigestOf (v.message.data(), v.message.size()), v.digest);

        reused.update (v.message.data(), v.message.size());
        // State left over from the row before would spoil this digest but not the one-shot result
        // above.
        EXPECT_EQ (reused.finishAsHex(), v.digest);
    }
}

/** SHA-512 of each file by Debian's Python (hashlib), one line per file. */
juce::StringArray digestsFromPython (const juce::Array<juce::File>& files)
{
    // With -c, sys.argv[0] is "-c" itself, so the paths start at index 1 and are printed in the
    // order given.
    juce::StringArray command { "/usr/bin/python3", "-c",
                                "import hashlib, sys\n"
                                "for path in sys.argv[1:]:\n"
                                "    print(hashlib.sha512(open(path, 'rb').read()).hexdigest())\n" };
    for (const auto& f : files)
        command.add (f.getFullPathName());

    juce::ChildProcess python;
    // Failures give an empty array, which the caller notices by its size.
    if (! python.start (command, juce::ChildProcess::wantStdOut))
        return {};

    // Read to the end before waiting: a child blocked on a full pipe would never exit.
    const auto output = python.readAllProcessOutput();
    python.waitForProcessToFinish (30000);
    if (python.getExitCode() != 0)
        return {};

    // Without trim(), the newline after the last digest would add an empty string and upset the
    // count.
    return juce::StringArray::fromLines (output.trim());
}

TEST (Sha512, AgreesWithPythonAcrossBlockBoundariesWhetherFedWholeOrInPieces)
{
    // Lengths around the 128-byte block and the 112-byte padding limit, where
    // the length field moves into an extra block.
    const std::vector<size_t> lengths { 0, 1, 111, 112, 113, 127, 128, 129, 239, 240, 255, 256, 257, 1000, 65543 };

    KorvuTest::ScopedTempFolder temp;
    std::vector<std::string> messages;
    juce::Array<juce::File> files;

    for (size_t i = 0; i < lengths.size(); ++i)
    {
        // A seed per index keeps the contents different from file to file but the same on each
        // run.
        messages.push_back (KorvuTest::randomBytes (lengths[i], 9000 + (juce::int64) i));
        files.add (temp.get().getChildFile ("message" + juce::String ((int) i)));
        // create + append: replaceWithData would delete the file for the empty message.
        ASSERT_TRUE (files.getLast().create());
        ASSERT_TRUE (files.getLast().appendData (messages.back().data(), messages.back().size()));
    }

    const auto expected = digestsFromPython (files);
    // Also guards the indexing below, since a failed run gives 0 digests for 15 lengths.
    ASSERT_EQ ((size_t) expected.size(), lengths.size()) << "could not run /usr/bin/python3";

    // The first three pieces leave 71 bytes buffered; the 128-byte piece then completes a block
    // with 57 of them and leaves 71 again.
    const std::vector<size_t> pieceSizes { 1, 7, 63, 128, 200, 5 };

    for (size_t i = 0; i < lengths.size(); ++i)
    {
        SCOPED_TRACE ("length " + std::to_string (lengths[i]));
        const auto& message = messages[i];

        EXPECT_EQ (Sha512::hexDigestOf (message.data(), message.size()), expected[(int) i]);

        Sha512 pieces;
        size_t offset = 0;
        // The empty message skips this loop, so finishing without a single update is covered as
        // well.
        for (size_t p = 0; offset < message.size(); ++p)
        {
            // The last piece is cut to what remains: for length 129 the pieces are 1, 7, 63 and
            // 58.
            const auto size = std::min (pieceSizes[p % pieceSizes.size()], message.size() - offset);
            pieces.update (message.data() + offset, size);
            offset += size;
        }
        EXPECT_EQ (pieces.finishAsHex(), expected[(int) i]);
    }
}
} // namespace
