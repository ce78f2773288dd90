/*
 * Checks what UpdateService remembers about the latest release and how this survives in its state
 * file. A test writes a state file or applies a manifest, then compares the getters, the saved
 * text and the revision number. Manifests and state files pass similar filters: without a version
 * the release data is ignored, and addresses that are not permitted are dropped. Since a service
 * reads the file when it is constructed, making another one on the same folder plays the part of a
 * restart or of a second running instance.
 */
#include "UpdateTestSupport.h"

#include <gtest/gtest.h>

using oskel::UpdateService;

namespace
{
// Written out instead of taken from Settings::defaults(), so that a changed default makes the
// tests fail.
const juce::String kWebsite = "https://oskel.audio/korvu";
const juce::String kDefaultDiskImage = "https://downloads.oskel.audio/korvu/Korvu-latest-mac.dmg";

/** A 128-digit checksum made of one repeated hexadecimal digit. */
juce::String checksumOf (char digit)
{
    // A SHA-512 digest has 512 bits, which is 128 digits of 4 bits. No file is hashed here, so the
    // content only needs to be recognisable.
    return juce::String::repeatedString (juce::String::charToString (digit), 128);
}

/**
    Services on a temporary data root. These tests never reach the network:
    the construction refresh is off and the API address is a closed loopback
    port, so even a refresh started by a setting fails at once, locally.
*/
class UpdateStateTest : public ::testing::Test
{
protected:
    // Only the API address is replaced. The website and the default downloads keep their
    // production values, which the expectations below compare with.
    UpdateService::Settings settings()
    {
        auto s = UpdateService::Settings::defaults();
        s.apiBaseUrl = "http://127.0.0.1:" + juce::String (closedPort);
        return s;
    }

    // Loads whatever state file lies in the temporary root at this moment, so a test prepares the
    // file first. Several services may exist side by side on the same file.
    std::unique_ptr<UpdateService> makeService()
    {
        return std::make_unique<UpdateService> (settings(), root.get(), UpdateService::StartupRefresh::disabled);
    }

    juce::File dataFolder() const { return KorvuTest::dataFolderUnder (root.get()); }
    juce::File stateFile() const { return dataFolder().getChildFile ("update_state_v1.json"); }

    // The assertion catches a typing error in the test's own JSON, which the service would
    // otherwise ignore without a sign. It leaves only this helper, not the calling test.
    static void apply (UpdateService& service, const char* manifestJson)
    {
        const auto manifest = juce::JSON::parse (manifestJson);
        ASSERT_TRUE (manifest.isObject()) << manifestJson;
        service.updateVersionInfoFromResponse (manifest);
    }

    KorvuTest::ScopedTempFolder root;
    // Looked up once for the fixture, so all services of a test share the same address.
    const int closedPort = KorvuTest::LoopbackHttpServer::findClosedPort();
};

//==============================================================================
TEST_F (UpdateStateTest, StartsWithTheInstalledReleaseAndTheWebsite)
{
    const auto service = makeService();

    EXPECT_EQ (service->getLatestVersionString(), "1.0.0");
    EXPECT_EQ (service->getLatestBuildNumber(), 37);
    EXPECT_EQ (service->getLatestVersionDisplayLabel(), "v1.0.0 (Build 37)");
    EXPECT_EQ (service->getLatestReleaseNotes(), "");
    EXPECT_EQ (service->getUpdateDownloadUrl(), kWebsite);
    EXPECT_EQ (service->getDirectInstallerUrl(), kWebsite); // no installer known yet: the page
    EXPECT_EQ (service->getDirectInstallerChecksum(), "");
    EXPECT_FALSE (service->isUpdateAvailable());
    EXPECT_TRUE (service->getAutoCheckUpdates());
    EXPECT_FALSE (service->isCheckInProgress());
    EXPECT_FALSE (service->isDownloadInProgress());
    EXPECT_EQ (service->getDownloadProgress(), 0.0f);
    EXPECT_EQ (service->getDownloadedBytes(), 0);
    EXPECT_EQ (service->getTotalBytes(), 0);
    // Later tests count from this value: 1 after construction, then one more for a visible change.
    EXPECT_EQ (service->getStateRevision(), 1);

    // Loading at construction creates the data folder but writes no state file.
    EXPECT_TRUE (dataFolder().isDirectory());
    EXPECT_FALSE (stateFile().exists());
    EXPECT_EQ (service->getUpdateStateFile(), stateFile());

    // The download folder appears only when asked for.
    EXPECT_FALSE (dataFolder().getChildFile ("Updates").exists());
    // The getter itself creates the folder, which is why its absence is checked in the line
    // before.
    EXPECT_EQ (service->getUpdatesDownloadDir(), dataFolder().getChildFile ("Updates"));
    EXPECT_TRUE (dataFolder().getChildFile ("Updates").isDirectory());

    // Asking again recreates a folder that was removed meanwhile.
    dataFolder().getParentDirectory().deleteRecursively();
    // The parent was deleted too, so the getter has to create the whole path and not just the last
    // folder.
    EXPECT_TRUE (service->getDataFolder().isDirectory());
}

TEST_F (UpdateStateTest, SavedFileIsOneLineOfJsonWithItsKeysInOrder)
{
    const auto service = makeService();
    // Needed because construction alone writes nothing.
    service->saveUpdateStateToDisk();

    // The installer address is stored empty although getDirectInstallerUrl() answers with the
    // website. That fallback is applied on reading and must not be saved, or it would later look
    // like a real installer address.
    EXPECT_EQ (stateFile().loadFileAsString(),
               "{\"auto_check_updates\": true, \"latest_version\": \"1.0.0\", \"latest_build\": 37, \"release_notes\": \"\", "
               "\"download_url\": \"https://oskel.audio/korvu\", \"direct_installer_url\": \"\", \"direct_installer_sha512\": \"\"}");

    // Notes with line breaks, quotes and non-ASCII text (escaped the way
    // Python's json module sends it) still make one line of 8-bit text.
    apply (*service, R"({"latest_version": "1.1.0", "latest_build": 40, "release_notes": "Line one\nLine \"two\"\n\u00fcber \ud83c\udfb9"})");
    // The two escapes at the end are a surrogate pair and must become one character of four UTF-8
    // bytes. The literal is split before "ber" because b and e are hexadecimal digits and would be
    // taken into the escape.
    EXPECT_EQ (service->getLatestReleaseNotes(), juce::String::fromUTF8 ("Line one\nLine \"two\"\n\xc3\xbc" "ber \xf0\x9f\x8e\xb9"));

    juce::MemoryBlock bytes;
    // Read as raw bytes because loading as text would hide a byte-order mark.
    ASSERT_TRUE (stateFile().loadFileAsData (bytes));
    const std::string text (static_cast<const char*> (bytes.getData()), bytes.getSize());
    EXPECT_EQ (text.front(), '{'); // no byte-order mark
    EXPECT_EQ (text.back(), '}');
    EXPECT_EQ (text.find ('\n'), std::string::npos);

    const auto parsed = juce::JSON::parse (juce::String (text));
    // Points into the parsed value, which therefore has to stay alive until the loop has finished.
    auto* object = parsed.getDynamicObject();
    ASSERT_NE (object, nullptr);
    const auto& properties = object->getProperties();
    const char* keys[] { "auto_check_updates", "latest_version", "latest_build", "release_notes",
                         "download_url", "direct_installer_url", "direct_installer_sha512" };
    // Checked before the loop so that it neither reads past the end nor overlooks an extra key.
    // The set keeps its insertion order, so the index reflects the order in the file.
    ASSERT_EQ (properties.size(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (properties.getName (i).toString(), keys[i]);
}

TEST_F (UpdateStateTest, SavingAndLoadingGivesTheSameValues)
{
    const auto notes = juce::String::fromUTF8 ("Faster voicing.\n\"Quoted\" \xc3\xbc\xf0\x9f\x8e\xb9 notes");
    juce::String savedText;

    {
        // Lives only in this block. The service made afterwards can know the values from the file
        // alone.
        const auto service = makeService();
        auto manifest = juce::JSON::parse (R"({
            "latest_version": "1.3.0", "latest_build": 52,
            "download_url_mac": "https://downloads.oskel.audio/korvu/Korvu-1.3.0.dmg",
            "installer_pkg_url_mac": "https://downloads.oskel.audio/korvu/Korvu-1.3.0.pkg",
            "sha512_pkg_mac": "ABCDEF" })");
        // Set as a property instead of being written into the JSON above, which spares escaping
        // the quotes and the line break.
        manifest.getDynamicObject()->setProperty ("release_notes", notes);
        service->updateVersionInfoFromResponse (manifest);
        service->setAutoCheckUpdates (false);
        // Taken after both changes, so it holds the new release and the switched-off setting
        // together.
        savedText = stateFile().loadFileAsString();
    }

    const auto reloaded = makeService();
    EXPECT_FALSE (reloaded->getAutoCheckUpdates());
    EXPECT_EQ (reloaded->getLatestVersionString(), "1.3.0");
    EXPECT_EQ (reloaded->getLatestBuildNumber(), 52);
    EXPECT_EQ (reloaded->getLatestReleaseNotes(), notes);
    EXPECT_EQ (reloaded->getUpdateDownloadUrl(), "https://downloads.oskel.audio/korvu/Korvu-1.3.0.dmg");
    EXPECT_EQ (reloaded->getDirectInstallerUrl(), "https://downloads.oskel.audio/korvu/Korvu-1.3.0.pkg");
    // The checksum is kept as it came: neither its case is changed nor its length of 6 digits
    // rejected.
    EXPECT_EQ (reloaded->getDirectInstallerChecksum(), "ABCDEF");
    EXPECT_TRUE (reloaded->isUpdateAvailable());

    reloaded->saveUpdateStateToDisk();
    // Loading and saving again must reproduce the text exactly, so repeated runs can't alter the
    // file bit by bit.
    EXPECT_EQ (stateFile().loadFileAsString(), savedText);
}

TEST_F (UpdateStateTest, ReloadPicksUpWhatAnotherInstanceWrote)
{
    const auto first = makeService();
    const auto second = makeService();

    apply (*first, R"({"latest_version": "1.0.0", "latest_build": 38})");
    // The other service has already written the file, but a running instance keeps its own values
    // until it is told to reload.
    EXPECT_FALSE (second->isUpdateAvailable());

    const auto revision = second->getStateRevision();
    second->reloadFromDisk();
    EXPECT_TRUE (second->isUpdateAvailable());
    EXPECT_EQ (second->getLatestBuildNumber(), 38);
    // The revision has to move as well, since the values shown to the user have changed.
    EXPECT_GT (second->getStateRevision(), revision);
}

TEST_F (UpdateStateTest, StateFilesThatAreNotAnObjectLeaveTheDefaults)
{
    // Covers an empty file, text that is no JSON, valid JSON of the wrong kind and an object that
    // breaks off in the middle.
    const char* contents[] { "", "not json", "[1, 2, 3]", "\"text\"", "42", "{\"latest_version\": " };

    for (const auto* content : contents)
    {
        SCOPED_TRACE (content);
        // No service exists yet to create the folder, and the file must be there before the
        // constructor reads it.
        ASSERT_TRUE (dataFolder().createDirectory());
        ASSERT_TRUE (stateFile().replaceWithText (content));

        const auto service = makeService();
        EXPECT_TRUE (service->getAutoCheckUpdates());
        EXPECT_EQ (service->getLatestVersionString(), "1.0.0");
        EXPECT_EQ (service->getLatestBuildNumber(), 37);
        EXPECT_EQ (service->getUpdateDownloadUrl(), kWebsite);
        EXPECT_FALSE (service->isUpdateAvailable());
    }
}

TEST_F (UpdateStateTest, StateFileWithoutAVersionKeepsTheReleaseButReadsTheSetting)
{
    // The version is a single space and counts as missing after trimming. The build and the
    // address beside it are then ignored too, although the address alone would be acceptable. The
    // setting does not depend on the release and is still read.
    ASSERT_TRUE (dataFolder().createDirectory());
    ASSERT_TRUE (stateFile().replaceWithText (R"({"auto_check_updates": false, "latest_version": " ", "latest_build": 99,)"
                                              R"( "download_url": "https://oskel.audio/elsewhere"})"));

    const auto service = makeService();
    EXPECT_FALSE (service->getAutoCheckUpdates());
    EXPECT_EQ (service->getLatestVersionString(), "1.0.0");
    EXPECT_EQ (service->getLatestBuildNumber(), 37);
    EXPECT_EQ (service->getUpdateDownloadUrl(), kWebsite);
    EXPECT_FALSE (service->isUpdateAvailable());
}

TEST_F (UpdateStateTest, StateFileAddressesThatMayNotBeContactedAreIgnored)
{
    ASSERT_TRUE (dataFolder().createDirectory());
    // Plain http to a public host and a local file are both refused. Each address is dropped by
    // itself, so the version still makes an update available and both getters fall back to the
    // website.
    ASSERT_TRUE (stateFile().replaceWithText (R"({"latest_version": "2.0.0", "latest_build": 3,)"
                                              R"( "download_url": "http://downloads.oskel.audio/page",)"
                                              R"( "direct_installer_url": "file:///tmp/Korvu.pkg"})"));

    const auto service = makeService();
    EXPECT_EQ (service->getLatestVersionString(), "2.0.0");
    EXPECT_TRUE (service->isUpdateAvailable());
    EXPECT_EQ (service->getUpdateDownloadUrl(), kWebsite);
    EXPECT_EQ (service->getDirectInstallerUrl(), kWebsite);
}

TEST_F (UpdateStateTest, AutoCheckSettingIsSavedAndCountsAsAVisibleChange)
{
    const auto service = makeService();
    const auto revision = service->getStateRevision();

    service->setAutoCheckUpdates (false);
    EXPECT_FALSE (service->getAutoCheckUpdates());
    // Exactly one step, so a single change isn't announced twice.
    EXPECT_EQ (service->getStateRevision(), revision + 1);
    // The file is written within the call, without a separate save.
    EXPECT_TRUE (stateFile().loadFileAsString().startsWith ("{\"auto_check_updates\": false,"));
    // A second service on the same folder confirms that the saved value is read back.
    EXPECT_FALSE (makeService()->getAutoCheckUpdates());
}

//==============================================================================
TEST_F (UpdateStateTest, ManifestMakesAnUpdateAvailableByVersionThenBuild)
{
    struct Case
    {
        const char* manifest;
        bool available;
    };

    // Compared with the installed 1.0.0 build 37. Build 38 is newer, a missing build counts as 0
    // and decides nothing, and 0.9.9 loses in spite of its build 99.
    const Case cases[] {
        { R"({"latest_version": "1.0.0", "latest_build": 38})", true },
        { R"({"latest_version": "1.0.0", "latest_build": 37})", false },
        { R"({"latest_version": "1.0.0"})", false }, // build 0
        { R"({"latest_version": "1.0.1", "latest_build": 1})", true },
        { R"({"latest_version": "0.9.9", "latest_build": 99})", false },
        { R"({"latest_version": "1.1", "latest_build": "2"})", true },
    };

    // Shared by all rows, so an offered update must also disappear again when a later manifest
    // names an older or equal release. The comparison is with the installed version, not with the
    // last one announced.
    const auto service = makeService();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.manifest);
        const auto revision = service->getStateRevision();
        apply (*service, c.manifest);

        EXPECT_EQ (service->isUpdateAvailable(), c.available);
        // Counts even when the manifest offers nothing newer, because the stored release has been
        // replaced.
        EXPECT_EQ (service->getStateRevision(), revision + 1);
        EXPECT_EQ (juce::JSON::parse (stateFile()).getProperty ("latest_version", {}).toString(),
                   juce::JSON::parse (c.manifest).getProperty ("latest_version", {}).toString());
    }
}

TEST_F (UpdateStateTest, ManifestFieldsAreTrimmedAndShownWithTheirBuild)
{
    const auto service = makeService();

    apply (*service, R"({"latest_version": "  1.4.0 \n", "latest_build": 12, "release_notes": "\n  New arps.  "})");
    EXPECT_EQ (service->getLatestVersionString(), "1.4.0");
    EXPECT_EQ (service->getLatestReleaseNotes(), "New arps.");
    EXPECT_EQ (service->getLatestVersionDisplayLabel(), "v1.4.0 (Build 12)");

    // Fields that are absent here do not keep the values of the previous manifest: the build
    // returns to 0 and the notes become empty. A label without a known build leaves out the
    // brackets.
    apply (*service, R"({"latest_version": "1.5.0"})");
    EXPECT_EQ (service->getLatestBuildNumber(), 0);
    EXPECT_EQ (service->getLatestReleaseNotes(), "");
    EXPECT_EQ (service->getLatestVersionDisplayLabel(), "v1.5.0");
}

TEST_F (UpdateStateTest, ManifestWithoutALatestVersionChangesNothing)
{
    const auto service = makeService();

    // The first manifest is complete except for its version, so it shows that none of the other
    // fields is taken over alone.
    const char* manifests[] {
        R"({"latest_build": 99, "release_notes": "x", "download_url_mac": "https://downloads.oskel.audio/new.dmg",)"
        R"( "installer_pkg_url_mac": "https://downloads.oskel.audio/new.pkg", "sha512_pkg_mac": "ff"})",
        R"({"latest_version": "   ", "latest_build": 99, "download_url_mac": "https://downloads.oskel.audio/new.dmg"})",
        R"({"ok": true})",
    };

    for (const auto* manifest : manifests)
    {
        SCOPED_TRACE (manifest);
        apply (*service, manifest);
    }

    // Values that are not objects at all.
    for (const auto& notAnObject : { juce::var(), juce::JSON::parse ("[{\"latest_version\": \"9.0.0\"}]"), juce::var ("9.0.0"), juce::var (9) })
        service->updateVersionInfoFromResponse (notAnObject);

    // All rejected values went to the same service, so one look at the end covers them together.
    EXPECT_EQ (service->getLatestVersionString(), "1.0.0");
    EXPECT_EQ (service->getLatestBuildNumber(), 37);
    EXPECT_EQ (service->getLatestReleaseNotes(), "");
    EXPECT_EQ (service->getUpdateDownloadUrl(), kWebsite);
    EXPECT_EQ (service->getDirectInstallerUrl(), kWebsite);
    EXPECT_EQ (service->getDirectInstallerChecksum(), "");
    EXPECT_FALSE (service->isUpdateAvailable());
    // Still the value from construction: a rejected manifest neither announces a change nor, as
    // the next line shows, writes a file.
    EXPECT_EQ (service->getStateRevision(), 1);
    EXPECT_FALSE (stateFile().exists());
}

TEST_F (UpdateStateTest, ManifestChoosesThePackageUnlessOnlyTheDiskImageCanBeVerified)
{
    // Different digits for the two files, so a checksum paired with the wrong address is noticed.
    const auto pkgSha = checksumOf ('a');
    const auto dmgSha = checksumOf ('b');

    struct Case
    {
        const char* name;
        juce::String fields;
        juce::String installer, checksum, page;
    };

    const juce::String pkg = "https://downloads.oskel.audio/korvu/Korvu-2.0.0.pkg";
    const juce::String dmg = "https://downloads.oskel.audio/korvu/Korvu-2.0.0.dmg";
    const auto quoted = [] (const juce::String& s) { return s.quoted(); };

    // The package wins unless it has no checksum while the disk image has one. With only the
    // checksum of the disk image, both addresses are known but the image is chosen. A missing
    // image field means the default image, whereas an empty or refused one leaves the page as it
    // was, here the website. The last two rows differ from "nothing but a checksum" for that
    // reason.
    const Case cases[] {
        { "both checksums", "\"installer_pkg_url_mac\": " + quoted (pkg) + ", \"download_url_mac\": " + quoted (dmg) + ", \"sha512_pkg_mac\": " + quoted (pkgSha) + ", \"sha512_dmg_mac\": " + quoted (dmgSha),
          pkg, pkgSha, dmg },
        { "only the disk image checksum", "\"installer_pkg_url_mac\": " + quoted (pkg) + ", \"download_url_mac\": " + quoted (dmg) + ", \"sha512_dmg_mac\": " + quoted (dmgSha),
          dmg, dmgSha, dmg },
        { "no checksums", "\"installer_pkg_url_mac\": " + quoted (pkg) + ", \"download_url_mac\": " + quoted (dmg),
          pkg, "", dmg },
        { "only the package checksum", "\"installer_pkg_url_mac\": " + quoted (pkg) + ", \"sha512_pkg_mac\": " + quoted (pkgSha),
          pkg, pkgSha, kDefaultDiskImage },
        { "no package", "\"download_url_mac\": " + quoted (dmg) + ", \"sha512_dmg_mac\": " + quoted (dmgSha),
          dmg, dmgSha, dmg },
        { "nothing but a checksum: the default disk image", "\"sha512_dmg_mac\": " + quoted (dmgSha),
          kDefaultDiskImage, dmgSha, kDefaultDiskImage },
        { "surrounding spaces are trimmed", "\"installer_pkg_url_mac\": " + quoted (" " + pkg + "\t") + ", \"sha512_pkg_mac\": " + quoted ("  " + pkgSha + " "),
          pkg, pkgSha, kDefaultDiskImage },
        { "a plain-http package is treated as empty", "\"installer_pkg_url_mac\": \"http://downloads.oskel.audio/a.pkg\", \"download_url_mac\": " + quoted (dmg) + ", \"sha512_pkg_mac\": " + quoted (pkgSha) + ", \"sha512_dmg_mac\": " + quoted (dmgSha),
          dmg, dmgSha, dmg },
        { "a refused disk image keeps the page and installer, but takes its checksum", "\"download_url_mac\": \"ftp://downloads.oskel.audio/a.dmg\", \"sha512_dmg_mac\": " + quoted (dmgSha),
          kWebsite, dmgSha, kWebsite },
        { "an empty disk image address", "\"download_url_mac\": \"\"",
          kWebsite, "", kWebsite },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Has to come before the constructor, which would otherwise load the release saved by the
        // previous row.
        stateFile().deleteFile(); // each case starts from the defaults
        const auto service = makeService();
        const auto manifest = "{\"latest_version\": \"2.0.0\", \"latest_build\": 50, " + c.fields + "}";
        // The pointer belongs to the manifest string, which outlives the call.
        apply (*service, manifest.toRawUTF8());

        // The three values are compared separately because they can part: the installer may be the
        // package while the page is the disk image.
        EXPECT_EQ (service->getDirectInstallerUrl(), c.installer);
        EXPECT_EQ (service->getDirectInstallerChecksum(), c.checksum);
        EXPECT_EQ (service->getUpdateDownloadUrl(), c.page);
    }
}
} // namespace
