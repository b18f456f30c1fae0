#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "native/App/repair/InstallIdentity.h"
#include "platform/files/UserDefaults.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {
namespace {

namespace fs = std::filesystem;

class InstallIdentityTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        defaults_ = platform::UserDefaults::standard();
    }

    // A bundle directory of its own for each copy, as an installer makes it.
    fs::path bundleCopy(const std::string& name) {
        const auto bundle = home() / "Applications" / name / "Vantoro.app";
        fs::create_directories(bundle / "Contents");
        return bundle;
    }
    void handOver(double at, bool resume) {
        defaults_->setDouble(InstallIdentity::handoverKey, at);
        defaults_->setBool(InstallIdentity::resumeAccessKey, resume);
    }
    bool handoverKeysGone() const {
        return !defaults_->doubleForKey(InstallIdentity::handoverKey) && !defaults_->boolForKey(InstallIdentity::resumeAccessKey);
    }

    // Made once the case's home is in place, so that it is that home's settings file.
    std::optional<platform::UserDefaults> defaults_;
    const double now_ = 1'800'000'000;
};

TEST_F(InstallIdentityTest, TheMarkerIsTheBundleDirectorysInodeAndBirth) {
    const auto bundle = bundleCopy("first");
    const auto marker = InstallIdentity::marker(bundle);
    ASSERT_TRUE(marker);
    struct stat status {};
    ASSERT_EQ(::stat(bundle.c_str(), &status), 0);
    EXPECT_EQ(marker->substr(0, marker->find(':')), std::to_string(status.st_ino));
    EXPECT_EQ(InstallIdentity::marker(bundle), marker) << "the same bundle keeps its marker";
    // The replacement is made beside the old bundle before the old one goes, so its inode is new.
    const auto replacement = bundleCopy("second");
    fs::remove_all(bundle.parent_path());
    EXPECT_NE(InstallIdentity::marker(replacement), marker);
    EXPECT_FALSE(InstallIdentity::marker(bundle));
}

TEST_F(InstallIdentityTest, OnlyAReplacedBundleWithinTheHourAfterAResumingHandoverResumes) {
    const auto first = InstallIdentity::marker(bundleCopy("first"));
    const auto second = InstallIdentity::marker(bundleCopy("second"));

    EXPECT_FALSE(InstallIdentity::check(first, *defaults_, now_)) << "first launch";
    EXPECT_EQ(defaults_->stringForKey(InstallIdentity::markerKey), first);

    handOver(now_ - 5, true);
    EXPECT_FALSE(InstallIdentity::check(first, *defaults_, now_)) << "the same bundle after a fresh handover";
    EXPECT_TRUE(handoverKeysGone());

    struct Case {
        double handoverAgo;
        bool resume;
        bool resumes;
    };
    for (const Case c :
         {Case{90, true, true}, Case{3600, true, false}, Case{-60, true, false}, Case{90, false, false}, Case{0, true, true}}) {
        defaults_->setString(InstallIdentity::markerKey, *first);
        handOver(now_ - c.handoverAgo, c.resume);
        EXPECT_EQ(InstallIdentity::check(second, *defaults_, now_), c.resumes) << c.handoverAgo << " " << c.resume;
        EXPECT_TRUE(handoverKeysGone());
        EXPECT_EQ(defaults_->stringForKey(InstallIdentity::markerKey), second);
    }
    // No handover at all: a replaced bundle alone resumes nothing.
    defaults_->setString(InstallIdentity::markerKey, *first);
    EXPECT_FALSE(InstallIdentity::check(second, *defaults_, now_));

    // An unreadable bundle only consumes the handover.
    handOver(now_ - 90, true);
    EXPECT_FALSE(InstallIdentity::check(std::nullopt, *defaults_, now_));
    EXPECT_TRUE(handoverKeysGone());
    EXPECT_EQ(defaults_->stringForKey(InstallIdentity::markerKey), second);
}

}  // namespace
}  // namespace vantoro::testing
