#include <cstdio>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/App/cli/PartialFrameCorrectionMode.h"
#include "tests/app/cli/ModeRun.h"
#include "tests/app/shell/ProgramRun.h"
#include "tests/spaces/PartialFrameScenario.h"

namespace vantoro::testing {
namespace {

namespace Partial = NativePartialFrameRestoreReview;

constexpr const char* kPartialFrameHeld = "Partial frame review/correction held; preserve all receipts and never retry. ";
constexpr const char* kReviewWord = "retain-historical-unknown-authorize-one-position-correction";
constexpr const char* kCorrectWord = "correct-position-once-no-replay";

// The partial-frame correction's modes over the generated incident: as the
// real program, which serves no incident of its own, and as the runner
// itself under the test's incident.
class PartialFrameCorrectionModeTest : public PartialFrameScenario {
protected:
    std::string runID() const { return run_.filename().string(); }
    ModeRun runMode(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), "VantoroMac");
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        ModeRun result;
        result.status = runTask(cli::PartialFrameCorrectionMode::run(cli::ArgumentVector(std::move(arguments))));
        std::fflush(stdout);
        std::fflush(stderr);
        result.out = ::testing::internal::GetCapturedStdout();
        result.err = ::testing::internal::GetCapturedStderr();
        return result;
    }
    ModeRun reviewMode(const nlohmann::json& pins, const std::string& word) const {
        return runMode({"--review-partial-frame-correction", runID(), pins.at("observationSHA256"), pins.at("frameSHA256"),
                        pins.at("evidenceSHA256"), reviewer(), word});
    }
    ModeRun correctMode(const std::string& word) const {
        return runMode({"--correct-reviewed-partial-frame", runID(), receiptSHA(), reviewer(), word});
    }
};

TEST_F(PartialFrameCorrectionModeTest, TheProgramServesNoIncidentAndTouchesNothing) {
    const auto pins = inspection();
    const QString run = QString::fromStdString(runID());
    const QString pin = QString::fromStdString(std::string(64, 'a'));
    for (const QStringList& arguments :
         {QStringList{"--inspect-partial-frame-correction", run},
          QStringList{"--review-partial-frame-correction", run, QString::fromStdString(pins.at("observationSHA256")),
                      QString::fromStdString(pins.at("frameSHA256")), QString::fromStdString(pins.at("evidenceSHA256")),
                      QString::fromStdString(reviewer()), kReviewWord},
          QStringList{"--correct-reviewed-partial-frame", run, pin, QString::fromStdString(reviewer()), kCorrectWord}}) {
        const ProgramRun refused = runProgram(arguments);
        EXPECT_EQ(refused.exitCode, 1) << arguments.first().toStdString();
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err,
                  std::string(kPartialFrameHeld) + "The operation could not be completed. (JournalError error 6.)\n");
    }
    EXPECT_FALSE(receiptExists());
    EXPECT_EQ(frameOf(20), kPartial20);
}

TEST_F(PartialFrameCorrectionModeTest, TheRunnerReviewsAndCorrectsTheIncidentOnce) {
    const ModeRun inspected = runMode({"--inspect-partial-frame-correction", runID()});
    ASSERT_EQ(inspected.status, 0) << inspected.err;
    const auto pins = nlohmann::json::parse(inspected.out);
    EXPECT_EQ(pins.size(), 10u);
    EXPECT_EQ(inspected.out, Partial::inspect(run_, incident()) + "\n");

    const ModeRun wrongWord = reviewMode(pins, kCorrectWord);
    EXPECT_EQ(wrongWord.status, 1);
    EXPECT_EQ(wrongWord.err, std::string(kPartialFrameHeld) + "The operation could not be completed. (JournalError error 6.)\n");
    EXPECT_FALSE(receiptExists());
    const ModeRun reviewed = reviewMode(pins, kReviewWord);
    ASSERT_EQ(reviewed.status, 0) << reviewed.err;
    EXPECT_EQ(reviewed.out,
              "Exact partial frame reviewed. Historical duviri69 reverse outcome remains unknown; no OS action was issued.\n");
    EXPECT_EQ(reviewMode(pins, kReviewWord).err,
              std::string(kPartialFrameHeld) + "The operation could not be completed. (JournalError error 4.)\n");

    EXPECT_EQ(correctMode(kReviewWord).err,
              std::string(kPartialFrameHeld) + "The operation could not be completed. (JournalError error 6.)\n");
    EXPECT_FALSE(correctionBegun());
    const ModeRun corrected = correctMode(kCorrectWord);
    ASSERT_EQ(corrected.status, 0) << corrected.err;
    EXPECT_EQ(corrected.out,
              "Fresh Finder position correction verified. Historical duviri69 outcome remains unknown; no MOVE or resize was "
              "issued.\n");
    EXPECT_EQ(frameOf(20), toPlatform(kTarget20));
    const ModeRun again = correctMode(kCorrectWord);
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, std::string(kPartialFrameHeld) + "The operation could not be completed. (JournalError error 6.)\n");
}

}  // namespace
}  // namespace vantoro::testing
