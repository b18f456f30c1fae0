#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/App/repair/UpdateHelper.h"
#include "native/App/repair/UpdateInstallPlan.h"
#include "native/App/repair/UpdateStaging.h"
#include "native/App/transport/Transport.h"
#include "platform/encoding/Sha256.h"
#include "tests/app/transport/HelperDouble.h"
#include "tests/support/FileBytes.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {
namespace {

namespace fs = std::filesystem;

// The bundle's helper (the helper double) staged into a work directory beside an archive and its plan.
class UpdateHelperTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        bundle_ = std::make_unique<HelperDouble>(home() / "Applications" / "Vantoro.app", "0.1.119");
        attempt_ = UpdateStaging::createAttempt();
        writeFileBytes(attempt_ / "update.zip", archive_);
        plan_ = UpdateInstallPlan{1, "0.1.119", "0.1.120", platform::Sha256::hex(archive_), static_cast<int64_t>(archive_.size())}
                    .write(attempt_);
    }
    nlohmann::json lastStart() const {
        std::ifstream in(home() / "update-helper.log");
        nlohmann::json last;
        for (std::string line; std::getline(in, line);) last = nlohmann::json::parse(line);
        return last;
    }

    std::unique_ptr<HelperDouble> bundle_;
    std::string archive_ = std::string(777, 'h');
    fs::path attempt_;
    fs::path plan_;
};

TEST_F(UpdateHelperTest, TheVerifyStepSeesOnlyThreeVariablesAndItsStatusDecides) {
    const fs::path helper = UpdateHelper::stage(bundle_->bundle() / Transport::helperPath, attempt_);
    EXPECT_EQ(fs::status(helper).permissions(), fs::perms::owner_all);
    EXPECT_FALSE(fs::is_symlink(helper)) << "a byte copy, not a link into the bundle";
    EXPECT_TRUE(UpdateHelper::verify(helper, plan_));
    const auto start = lastStart();
    EXPECT_EQ(start.at("arguments"), nlohmann::json::array({"--verify-update", plan_.string()}));
    EXPECT_EQ(start.at("environment"), nlohmann::json::array({"PATH=/usr/bin:/bin", "HOME=" + home().string(),
                                                              "TMPDIR=" + fs::temp_directory_path().string()}));
    EXPECT_EQ(start.at("stdout"), "/dev/null");
    EXPECT_EQ(start.at("plan"), "ok");

    writeFileBytes(home() / "update-helper.verify-status", "1");
    EXPECT_FALSE(UpdateHelper::verify(helper, plan_));
}

TEST_F(UpdateHelperTest, AMissingHelperFailsTheCopyAndAnUnstartableOneTheStep) {
    EXPECT_THROW(UpdateHelper::stage(bundle_->bundle() / "Contents/Helpers/missing", attempt_), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(attempt_ / UpdateHelper::fileName));
    EXPECT_THROW(UpdateHelper::verify(attempt_ / UpdateHelper::fileName, plan_), std::system_error);
    EXPECT_THROW(UpdateHelper::startInstaller(attempt_ / UpdateHelper::fileName, plan_), std::runtime_error);
}

}  // namespace
}  // namespace vantoro::testing
