#include <cstdio>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/App/cli/PinnedReviewMode.h"
#include "native/SpacesRuntime/NativeFullscreenNormalizationReview.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "tests/app/cli/ModeRun.h"
#include "tests/app/shell/ProgramRun.h"
#include "tests/spaces/PinnedRunFixture.h"
#include "tests/support/RunTask.h"

namespace vantoro::testing {
namespace {

using PinnedReview = cli::PinnedReviewMode::Review;

constexpr const char* kNormalizationHeld =
    "Normalization review held; preserve original history. No display or window effect was issued.\n";
constexpr const char* kObservedRestoredWord = "observed-physical-restored-source-present";
constexpr const char* kRetain = "retain-normalize-unknown-end-authority-reader106";

// The pinned review modes over a generated held run: as the real program,
// which carries no incident and so admits none, and as the runner itself
// under the test's records.
class PinnedReviewModeTest : public PinnedRunTest {
protected:
    void SetUp() override {
        PinnedRunTest::SetUp();
        if (IsSkipped()) return;
        run_ = generate(Held::normalizeUnknown, true);
        runID_ = run_.filename().string();
    }

    ModeRun runMode(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "VantoroMac");
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        ModeRun result;
        result.status =
            runTask(cli::PinnedReviewMode::run(PinnedReview::normalization, cli::ArgumentVector(std::move(arguments))));
        std::fflush(stdout);
        std::fflush(stderr);
        result.out = ::testing::internal::GetCapturedStdout();
        result.err = ::testing::internal::GetCapturedStderr();
        return result;
    }
    ModeRun review(const nlohmann::json& pins, const std::filesystem::path& manifest, const std::string& observed,
                   const std::string& retain) {
        return runMode({"--review-normalize-restoration", runID_, physicalUUID(), pins.at("pinsSHA256"), pins.at("observationSHA256"),
                        ReceiptFiles::hash(readAll(manifest)), manifest.string(), observed, retain});
    }
    bool receiptExists() const { return std::filesystem::exists(run_ / NativeFullscreenNormalizationReview::kReceiptName); }

    std::filesystem::path run_;
    std::string runID_;
};

TEST_F(PinnedReviewModeTest, TheProgramAdmitsNoRunOfItsOwn) {
    for (const QStringList& arguments :
         {QStringList{"--inspect-normalize-restoration-review", QString::fromStdString(runID_), QString::fromStdString(physicalUUID())},
          QStringList{"--inspect-split-retirement-review", QString::fromStdString(runID_), QString::fromStdString(physicalUUID())}}) {
        const ProgramRun refused = runProgram(arguments);
        EXPECT_EQ(refused.exitCode, 2) << arguments.first().toStdString();
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err, "");
    }
}

TEST_F(PinnedReviewModeTest, TheRunnerPrintsThePinsAndHoldsEveryFailureWithOneText) {
    admit(run_, PinnedIncidents::Review::normalization);
    const ModeRun inspection = runMode({"--inspect-normalize-restoration-review", runID_, physicalUUID()});
    ASSERT_EQ(inspection.status, 0) << inspection.err;
    const auto pins = nlohmann::json::parse(inspection.out);
    EXPECT_EQ(pins.at("minimumReader"), 106);

    const auto manifest = home() / "release-source.json";
    writeFile(manifest, useReaderBundle("<integer>107</integer>"));
    const ModeRun otherReader = review(pins, manifest, kObservedRestoredWord, kRetain);
    EXPECT_EQ(otherReader.status, 1);
    EXPECT_EQ(otherReader.err, kNormalizationHeld) << "the reader version is the runner's first check";

    useReaderBundle("<integer>106</integer>");
    for (const auto& [observed, retain] : {std::pair{kRetain, kObservedRestoredWord},
                                           std::pair{kObservedRestoredWord, "retain-normalize-unknown-end-authority"}}) {
        const ModeRun wrongWord = review(pins, manifest, observed, retain);
        EXPECT_EQ(wrongWord.status, 1);
        EXPECT_EQ(wrongWord.err, kNormalizationHeld);
    }
    ::chmod(manifest.c_str(), 0644);
    EXPECT_EQ(review(pins, manifest, kObservedRestoredWord, kRetain).err, kNormalizationHeld) << "a manifest others may write";
    ::chmod(manifest.c_str(), 0600);
    EXPECT_FALSE(receiptExists());

    const ModeRun reviewed = review(pins, manifest, kObservedRestoredWord, kRetain);
    EXPECT_EQ(reviewed.status, 0) << reviewed.err;
    EXPECT_EQ(reviewed.out,
              "Observed local restoration retained. Original normalize remains unknown, held and unverified; no physical effect was "
              "issued.\n");
    EXPECT_TRUE(receiptExists());
    const ModeRun again = review(pins, manifest, kObservedRestoredWord, kRetain);
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, kNormalizationHeld);
}

}  // namespace
}  // namespace vantoro::testing
