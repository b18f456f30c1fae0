#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/encoding/Sha256.h"
#include "tests/app/desktopfit/DesktopFitScenario.h"
#include "tests/app/shell/ProgramRun.h"

namespace vantoro::testing {
namespace {

namespace Fit = NativeDesktopFitCheckpoint;

constexpr const char* kFit = "--probe-native-desktop-fit";

// The checkpoint's three modes run as the real program against the test's
// simulated Mac with two desktops holding four and three windows. A window
// on the desktop that is not current has no accessibility element there, as
// on a real Mac, so only the census preview, which visits every desktop,
// sees this Mac whole.
class DesktopFitCheckpointModeTest : public DesktopFitScenario {
protected:
    ProgramRun previewOnly(const std::filesystem::path& directory) const {
        return runProgram({kFit, "--desktop-preview-only", QString::fromStdString(directory.string())});
    }
    ProgramRun censusPreview() const {
        return runProgram({kFit, "--desktop-census-preview", QString::fromStdString(evidence.string())});
    }
    ProgramRun qualified(const std::string& sha) const {
        return runProgram(
            {kFit, "--desktop-qualified-checkpoint", QString::fromStdString(evidence.string()), QString::fromStdString(sha)});
    }
    // The digest the preview line names.
    static std::string printedDigest(const std::string& line) {
        const std::string key = "previewSHA256=";
        const auto start = line.find(key);
        if (start == std::string::npos) return "";
        return line.substr(start + key.size(), 64);
    }
};

TEST_F(DesktopFitCheckpointModeTest, ACensusPreviewAuthorizedForTwoDesktopsFitsStopsAndComesBackOnce) {
    const ProgramRun preview = censusPreview();
    ASSERT_EQ(preview.exitCode, 0) << preview.err;
    EXPECT_EQ(preview.err, "");
    const std::string sha = printedDigest(preview.out);
    EXPECT_EQ(sha, platform::Sha256::hex(file(Fit::kPreview)));
    EXPECT_EQ(preview.out, "Complete existing-Desktop census preview saved. previewSHA256=" + sha +
                               " actionable=7. Original Space returned; no window move, resize, unminimize or CREATE was "
                               "issued.\n");
    EXPECT_EQ(placement(), before);

    authorize(sha, 2);
    markStop(sha);
    const ProgramRun run = qualified(sha);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "Native Desktop fit checkpoint ready. Review fitted artifacts; write root-stop.json with the previewSHA256 and "
              "action stop. STOP runs after30seconds even without a marker.\n");
    EXPECT_EQ(run.err, "");
    // While fitted, no desktop held more than two of the windows, on at most
    // two new desktops.
    const auto plan = Fit::Plan::decoded(file(Fit::kPreview));
    const auto fitted = Snapshot::fromJson(nlohmann::json::parse(file(Fit::kFittedSnapshot)));
    EXPECT_NO_THROW(Fit::checkpointValid(fitted, plan.controlled, plan.snapshot, 1, 2));
    EXPECT_EQ(nlohmann::json::parse(file(Fit::kFittedCheckpoint)).at("createdDesktopCount"), 2);
    EXPECT_EQ(nlohmann::json::parse(file(Fit::kIssued)).at("createAuthorizationSHA256"),
              platform::Sha256::hex(file(Fit::kCreateAuthorization)));
    const auto complete = nlohmann::json::parse(file(Fit::kComplete));
    EXPECT_EQ(complete.at("retainedNewDesktopIDs").size(), 2u);
    EXPECT_EQ(placement(), before) << "every window is back on its desktop and at its frame";
    EXPECT_EQ(desktops().size(), 4u);
    EXPECT_FALSE(exists(Fit::kHeld));

    const auto placed = placement();
    const ProgramRun again = qualified(sha);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.out, "");
    // The retained desktops are not in the preview: the Mac no longer matches it.
    EXPECT_EQ(again.err, std::string(Fit::kHeldPrefix) + "The operation could not be completed. (JournalError error 6.)\n");
    EXPECT_EQ(placement(), placed) << "refused before any effect";
    EXPECT_EQ(desktops().size(), 4u);
    EXPECT_FALSE(exists(Fit::kHeld));
}

TEST_F(DesktopFitCheckpointModeTest, TheReadOnlyPreviewSavesOnlyAMacItSeesWhole) {
    const ProgramRun refused = previewOnly(evidence);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(refused.err.starts_with(std::string(Fit::kHeldPrefix) + "Desktop census is incomplete.")) << refused.err;
    EXPECT_TRUE(std::filesystem::is_empty(evidence)) << "nothing but the empty directory";

    closeTheSecondDesktopsWindows();
    const auto whole = home() / "whole";
    const ProgramRun saved = previewOnly(whole);
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(saved.err, "");
    EXPECT_EQ(printedDigest(saved.out), platform::Sha256::hex(fileBytes(whole / Fit::kPreview)));
    EXPECT_EQ(placement(), before);
}

TEST_F(DesktopFitCheckpointModeTest, AFailedPreviewIsHeldWithItsReasonAndABadShapeSaysNothing) {
    std::filesystem::create_directory(evidence);
    const ProgramRun existing = censusPreview();
    EXPECT_EQ(existing.exitCode, 1);
    EXPECT_EQ(existing.out, "");
    EXPECT_EQ(existing.err, std::string(Fit::kHeldPrefix) + "The operation could not be completed. (JournalError error 4.)\n");

    const ProgramRun shortHash = runProgram({kFit, "--desktop-qualified-checkpoint", QString::fromStdString(evidence.string())});
    EXPECT_EQ(shortHash.exitCode, 2);
    EXPECT_EQ(shortHash.out + shortHash.err, "");
}

}  // namespace
}  // namespace vantoro::testing
