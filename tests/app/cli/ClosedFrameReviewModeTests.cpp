#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "tests/app/shell/ProgramRun.h"
#include "tests/spaces/ClosedFrameScenario.h"

namespace vantoro::testing {
namespace {

constexpr const char* kClosedFrameWord = "relinquish-closed-frame-retain-unknown-history";
constexpr const char* kClosedFrameHeld = "Closed-frame review held; preserve every receipt. ";

// The closed-frame review's two modes run as the real program against the
// test's simulated Mac, the Finder window of the scenario closed.
class ClosedFrameReviewModeTest : public ClosedFrameScenario {
protected:
    void SetUp() override {
        ClosedFrameScenario::SetUp();
        closeFinderWindow();
    }

    ProgramRun review(const nlohmann::json& pins, const std::string& word) const {
        return runProgram({"--review-closed-frame", QString::fromStdString(run_.filename().string()), kClosedFrame,
                           QString::fromStdString(pins.at("ledgerSHA256").get<std::string>()),
                           QString::fromStdString(pins.at("observationSHA256").get<std::string>()),
                           QString::fromStdString(NativeQualifiedStickyProvider::currentHost().nativeSourceSHA256),
                           QString::fromStdString(word)});
    }
    bool receiptExists() const { return std::filesystem::exists(run_ / NativeClosedFrameReview::kReceiptName); }
};

TEST_F(ClosedFrameReviewModeTest, TheInspectionsPinsFeedTheReviewOnce) {
    const ProgramRun inspection =
        runProgram({"--inspect-closed-frame-review", QString::fromStdString(run_.filename().string()), kClosedFrame});
    ASSERT_EQ(inspection.exitCode, 0) << inspection.err;
    ASSERT_EQ(inspection.out.back(), '\n');
    const auto pins = nlohmann::json::parse(inspection.out);
    EXPECT_EQ(pins.at("frameID"), kClosedFrame);

    const ProgramRun wrongWord = review(pins, "Relinquish-closed-frame-retain-unknown-history");
    EXPECT_EQ(wrongWord.exitCode, 1);
    EXPECT_EQ(wrongWord.err, std::string(kClosedFrameHeld) + "The operation could not be completed. (JournalError error 6.)\n");
    EXPECT_FALSE(receiptExists());

    const ProgramRun reviewed = review(pins, kClosedFrameWord);
    EXPECT_EQ(reviewed.exitCode, 0) << reviewed.err;
    EXPECT_EQ(reviewed.out,
              "Closed frame authority relinquished. Historical reverse remains unknown; no OS action was issued.\n");
    EXPECT_TRUE(receiptExists());

    const ProgramRun again = review(pins, kClosedFrameWord);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err, std::string(kClosedFrameHeld) + "The operation could not be completed. (JournalError error 4.)\n");
}

}  // namespace
}  // namespace vantoro::testing
