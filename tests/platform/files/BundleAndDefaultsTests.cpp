#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/files/BundleInfo.h"
#include "platform/files/Directories.h"
#include "platform/files/UserDefaults.h"
#include "tests/support/VantoroTest.h"

using vantoro::platform::BundleInfo;
using vantoro::platform::Directories::applicationSupport;
using vantoro::platform::UserDefaults;

namespace {

class PlatformTest : public vantoro::testing::VantoroTest {};

TEST_F(PlatformTest, MainBundleCarriesIdentityAndVersions) {
    auto bundle = BundleInfo::main();
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->identifier, "com.vantoro.mac");
    EXPECT_EQ(bundle->shortVersion, "0.1.119");
    EXPECT_EQ(bundle->journalReaderVersion, 108);
    EXPECT_TRUE(std::filesystem::is_regular_file(bundle->executable()));
    EXPECT_TRUE(std::filesystem::is_directory(bundle->helpers()));
}

TEST_F(PlatformTest, SourceManifestListsSourcesWithTheirDigests) {
    auto bundle = BundleInfo::main();
    ASSERT_TRUE(bundle);
    std::ifstream in(bundle->resource("release-source.json"));
    const auto manifest = nlohmann::json::parse(in);
    EXPECT_EQ(manifest.at("realm"), "vantoro-mac-v1");
    EXPECT_EQ(manifest.at("version"), "0.1.119");
    const auto& files = manifest.at("files");
    ASSERT_TRUE(files.is_object());
    EXPECT_GE(files.size(), 1u);
    EXPECT_LE(files.size(), 512u);
    ASSERT_TRUE(files.contains("native/App/main.cpp"));
    for (const auto& [path, digest] : files.items()) {
        EXPECT_EQ(path.rfind("native/", 0), 0u) << path;
        const std::string hex = digest.get<std::string>();
        EXPECT_EQ(hex.size(), 64u);
        EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos) << path;
    }
}

TEST_F(PlatformTest, BundleWithoutPropertyListIsRejected) {
    std::filesystem::create_directories(home() / "Broken.app/Contents");
    std::ofstream(home() / "Broken.app/Contents/Info.plist") << "not a property list";
    EXPECT_FALSE(BundleInfo::load(home() / "Broken.app"));
    EXPECT_FALSE(BundleInfo::load(home() / "Missing.app"));
}

TEST_F(PlatformTest, DirectoriesFollowTheXdgEnvironment) {
    EXPECT_EQ(applicationSupport(), home() / ".local/share");
    setEnvironment("XDG_DATA_HOME", "relative/ignored");
    EXPECT_EQ(applicationSupport(), home() / ".local/share");
}

TEST_F(PlatformTest, UserDefaultsKeepEachValueKind) {
    auto defaults = UserDefaults::standard();
    EXPECT_FALSE(defaults.boolForKey("vantoro.videoStats.v1"));
    defaults.setBool("vantoro.videoStats.v1", false);
    defaults.setString("vantoro.connectionRoute.v1", "relay");
    defaults.setInteger("counter", -9'000'000'000LL);
    defaults.setDouble("vantoro.update-install.v1", 1780000000.125);
    defaults.setData("blob", {0, 1, 255});
    ASSERT_TRUE(defaults.synchronize());

    auto reread = UserDefaults::standard();
    EXPECT_EQ(reread.boolForKey("vantoro.videoStats.v1"), false);
    EXPECT_EQ(reread.stringForKey("vantoro.connectionRoute.v1"), "relay");
    EXPECT_EQ(reread.integerForKey("counter"), -9'000'000'000LL);
    EXPECT_EQ(reread.doubleForKey("vantoro.update-install.v1"), 1780000000.125);
    EXPECT_EQ(reread.dataForKey("blob"), (std::vector<uint8_t>{0, 1, 255}));
    // A value of another kind is not silently converted.
    EXPECT_FALSE(reread.boolForKey("vantoro.connectionRoute.v1"));
    EXPECT_FALSE(reread.integerForKey("vantoro.update-install.v1"));
    reread.remove("counter");
    EXPECT_FALSE(UserDefaults::standard().integerForKey("counter"));
}

}  // namespace
