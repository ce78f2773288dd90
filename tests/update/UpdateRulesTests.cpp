/*
 * Checks the update rules that need no running service: which release counts as newer, how the
 * installed version is labelled, how an installer file is named and which addresses are the
 * defaults. The tests call static functions with tables of inputs and expected results, so nothing
 * is downloaded or saved. The label test differs in that it compares values compiled into the
 * program with the version files read at run time.
 */
#include "UpdateTestSupport.h"
#include "update/UpdateConnection.h"
#include "update/UpdateService.h"

#include <gtest/gtest.h>

using oskel::UpdateAddressPolicy;
using oskel::UpdateService;

namespace
{
TEST (UpdateVersions, RemoteVersionIsNewerOnlyAtTheFirstDifferingOfThreeComponents)
{
    struct Case
    {
        const char* local;
        const char* remote;
        bool newer;
    };

    // Components are compared from left to right and the first difference decides. For 1.2 against
    // 1.10 the first is equal and 10 is greater than 2, whereas a text comparison would put 1.10
    // first. Text after the digits is dropped, so 1.2.3-rc1 reads as 1.2.3 and is not newer than
    // it.
    const Case cases[] {
        { "1.0.0", "1.0.1", true },
        { "1.2", "1.10", true }, // numbers, not text
        { "2.0.0", "1.9.9", false },
        { "1.9.9", "2.0.0", true },
        { "1.4.2", "1.4.2", false },
        { "1.0", "1.0.0.5", false }, // a fourth component does not count
        { "1.0", "1.0.1", true },    // a missing component is 0
        { " 1.0.0 ", "1.0.1\n", true },
        { "1.2.3", "1.2.3-rc1", false }, // leading digits only
        { "1.0.0", "1.0.1-beta", true },
        { "1.0.0", "v2", false }, // no leading digits reads as 0
        { "", "0.0.1", true },
        { "0.0.1", "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UpdateService::isRemoteVersionNewer (c.local, c.remote), c.newer) << c.local << " -> " << c.remote;
}

TEST (UpdateVersions, BuildsDecideOnlyBetweenEqualVersionsWithKnownBuilds)
{
    struct Case
    {
        const char* localVersion;
        int localBuild;
        const char* remoteVersion;
        int remoteBuild;
        bool newer;
    };

    // Build 0 stands for unknown. If either side has it, equal versions count as the same release,
    // so 0 against 38 offers nothing.
    const Case cases[] {
        { "1.0.0", 37, "1.0.0", 38, true },
        { "1.0.0", 37, "1.0.0", 37, false },
        { "1.0.0", 38, "1.0.0", 37, false },
        { "1.0.0", 0, "1.0.0", 38, false },
        { "1.0.0", 37, "1.0.0", 0, false },
        { "1.0.0", 37, "1.0.1", 1, true },  // a newer version wins with any build
        { "1.0.1", 1, "1.0.0", 99, false }, // an older version loses with any build
    };

    for (const auto& c : cases)
        EXPECT_EQ (UpdateService::isRemoteUpdateNewer (c.localVersion, c.localBuild, c.remoteVersion, c.remoteBuild), c.newer)
            << c.localVersion << " b" << c.localBuild << " -> " << c.remoteVersion << " b" << c.remoteBuild;
}

// The release server compares against these numbers: they must be the ones
// in VERSION and BUILD_NUMBER, not a copy written somewhere else.
TEST (UpdateLabels, InstalledVersionIsTheOneInTheVersionFiles)
{
    const auto project = KorvuTest::readProjectVersion();
    // Stops here if the files could not be read sensibly, since comparing with an empty version
    // would only produce misleading messages.
    ASSERT_TRUE (project.version.matchesWildcard ("*.*.*", false)) << "VERSION reads \"" << project.version << "\"";
    ASSERT_GT (project.build, 0);

    EXPECT_EQ (juce::String (KORVU_VERSION_STRING), project.version) << "the generated header is stale";
    EXPECT_EQ (KORVU_BUILD_NUMBER, project.build) << "the generated header is stale";
    // The service's own constants are checked separately from the generated macros, so a number
    // typed into the service by hand would show up too.
    EXPECT_EQ (juce::String (UpdateService::kInstalledVersion), project.version);
    EXPECT_EQ (UpdateService::kInstalledBuild, project.build);
    EXPECT_EQ (UpdateService::getInstalledVersionLabel(), project.label());
}

TEST (UpdateLabels, InstallerBaseNameKeepsOnlyDigitsAndDotsOfTheVersion)
{
    struct Case
    {
        const char* version;
        int build;
        const char* expected;
    };

    // Everything except digits and dots is removed, and "latest" stands in if nothing remains, as
    // for "preview". The build is appended only when positive, so 0 and -4 leave no suffix. In the
    // last row the slashes and letters vanish, which leaves the four dots followed by 1.0.
    const Case cases[] {
        { "1.2.0-beta", 41, "Oskel-korvu-Update-v1.2.0-b41" },
        { "", 0, "Oskel-korvu-Update-vlatest" },
        { "preview", 3, "Oskel-korvu-Update-vlatest-b3" },
        { "2.0.0", 0, "Oskel-korvu-Update-v2.0.0" },
        { "2.0.0", 1, "Oskel-korvu-Update-v2.0.0-b1" },
        { "../../etc/1.0", -4, "Oskel-korvu-Update-v....1.0" }, // no separators reach the file name
    };

    for (const auto& c : cases)
        EXPECT_EQ (UpdateService::getInstallerBaseName ("korvu", c.version, c.build), c.expected) << c.version;
}

TEST (UpdateSettings, ProductionDefaultsAreHttpsAddressesOfTheRightKind)
{
    const auto s = UpdateService::Settings::defaults();

    EXPECT_EQ (s.apiBaseUrl, "https://updates.oskel.audio");
    EXPECT_EQ (s.productId, "korvu");
    EXPECT_EQ (s.websiteUrl, "https://oskel.audio/korvu");
    // Prefix and suffix are checked, not the whole address. The slash after the product name
    // belongs to the prefix, so a longer folder name would not match.
    EXPECT_TRUE (s.defaultDiskImageUrl.startsWith ("https://downloads.oskel.audio/korvu/"));
    EXPECT_TRUE (s.defaultDiskImageUrl.endsWith (".dmg"));
    EXPECT_TRUE (s.defaultInstallerPackageUrl.startsWith ("https://downloads.oskel.audio/korvu/"));
    EXPECT_TRUE (s.defaultInstallerPackageUrl.endsWith (".pkg"));

    // The defaults have to pass the same policy class that judges other addresses.
    for (const auto& address : { s.apiBaseUrl, s.websiteUrl, s.defaultDiskImageUrl, s.defaultInstallerPackageUrl })
        EXPECT_TRUE (UpdateAddressPolicy::isPermitted (address)) << address;
}
} // namespace
