#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "tests/app/shell/ProgramRun.h"
#include "tests/spaces/CurrentClosureScenario.h"

namespace vantoro::testing {
namespace {

constexpr const char* kCurrentClosureWord = "relinquish-closed-current-authority-retain-confirmed-history";
constexpr const char* kCurrentClosureHeld = "Current closure review held; preserve all history. ";
constexpr const char* kConfirmedHeld = "Confirmed-current frame review/restoration held; preserve every receipt. ";

// The current-closure modes, and the confirmed-current modes' own checks, run
// as the real program against the test's simulated Mac, the window's process ended.
class CurrentClosureReviewModeTest : public CurrentClosureScenario {
protected:
    void SetUp() override {
        CurrentClosureScenario::SetUp();
        endOwner();
        manifest_ = root().parent_path() / "release-source.json";
        writeFile(manifest_, kSourceManifest);
    }

    QString runName() const { return QString::fromStdString(run_.filename().string()); }
    ProgramRun review(const nlohmann::json& pins, const std::string& word) const {
        return runProgram({"--review-current-closure", runName(), kFrame,
                           QString::fromStdString(pins.at("ledgerSHA256").get<std::string>()),
                           QString::fromStdString(pins.at("observationSHA256").get<std::string>()),
                           QString::fromStdString(NativeQualifiedStickyProvider::currentHost().nativeSourceSHA256),
                           QString::fromStdString(ReceiptFiles::hash(kSourceManifest)),
                           QString::fromStdString(manifest_.string()), QString::fromStdString(word)});
    }

    std::filesystem::path manifest_;
};

TEST_F(CurrentClosureReviewModeTest, TheInspectionsPinsFeedTheReviewOnce) {
    const ProgramRun inspection = runProgram({"--inspect-current-closure", runName(), kFrame});
    ASSERT_EQ(inspection.exitCode, 0) << inspection.err;
    const auto pins = nlohmann::json::parse(inspection.out);
    EXPECT_EQ(pins.at("closureKind"), "process-lifetime-ended");

    const ProgramRun wrongWord = review(pins, "relinquish-closed-current-authority");
    EXPECT_EQ(wrongWord.exitCode, 1);
    EXPECT_EQ(wrongWord.err,
              std::string(kCurrentClosureHeld) + "The operation could not be completed. (JournalError error 6.)\n");
    EXPECT_FALSE(receiptExists());

    const ProgramRun reviewed = review(pins, kCurrentClosureWord);
    EXPECT_EQ(reviewed.exitCode, 0) << reviewed.err;
    EXPECT_EQ(reviewed.out, "Closed current authority relinquished. Confirmed history is unchanged; no OS effect was issued.\n");
    EXPECT_TRUE(receiptExists());

    const ProgramRun again = review(pins, kCurrentClosureWord);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err, std::string(kCurrentClosureHeld) + "The operation could not be completed. (JournalError error 6.)\n")
        << "the window already has its receipt";
}

TEST_F(CurrentClosureReviewModeTest, TheConfirmedCurrentModesCheckTheirOwnOperands) {
    std::string lower = kFrame;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const ProgramRun inspection = runProgram({"--inspect-confirmed-current-frame", runName(), QString::fromStdString(lower)});
    EXPECT_EQ(inspection.exitCode, 1);
    EXPECT_EQ(inspection.err, std::string(kConfirmedHeld) + "The operation could not be completed. (JournalError error 6.)\n")
        << "a frame id in lower case";

    const ProgramRun restore = runProgram({"--restore-reviewed-current-state", runName(), QString(64, 'a'), QString(64, 'b'),
                                           QString(64, 'c'), "restore-still-owned-retain-divergent-geometry"});
    EXPECT_EQ(restore.exitCode, 1);
    EXPECT_EQ(restore.err, std::string(kConfirmedHeld) + "The operation could not be completed. (JournalError error 6.)\n")
        << "the other restoration's word";
}

}  // namespace
}  // namespace vantoro::testing
