#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/app/shell/ProgramRun.h"
#include "tests/spaces/OriginalFrameScenario.h"

namespace vantoro::testing {
namespace {

constexpr const char* kOwnerWord = "retain-historical-unknown-preserve-owner-frame";
constexpr const char* kOriginalFrameHeld = "Original frame review held; no action was replayed. ";

// The original-frame review's modes run as the real program against the
// test's simulated Mac: the owner-frame inspection and review, then the
// restoration the receipt licenses.
class OriginalFrameReviewModeTest : public OriginalFrameScenario {
protected:
    void SetUp() override {
        OriginalFrameScenario::SetUp();
        journalRun();
        manifest_ = home() / "earlier-release-source.json";
        writeFile(manifest_, kSourceManifest, 0644);
    }

    static QString q(const std::string& text) { return QString::fromStdString(text); }
    QString runName() const { return q(run_.filename().string()); }
    ProgramRun review(const nlohmann::json& pins, const std::string& current, const std::string& word) const {
        return runProgram({"--review-owner-frame", runName(), q(frameID_.string()), q(pins.at("ledgerSHA256")),
                           q(ReceiptFiles::hash(kSourceManifest)), q(manifest_.string()), q(reviewer()),
                           q(pins.at("observationSHA256")), q(current), q(pins.at("frameSHA256")), q(word)});
    }

    std::filesystem::path manifest_;
};

TEST_F(OriginalFrameReviewModeTest, TheOwnerFrameIsReviewedAndTheRestIsRestored) {
    const ProgramRun inspection = runProgram({"--inspect-owner-frame-review", runName(), q(frameID_.string())});
    ASSERT_EQ(inspection.exitCode, 0) << inspection.err;
    const auto pins = nlohmann::json::parse(inspection.out);
    EXPECT_EQ(pins.at("reviewKind"), "current-owner-frame");
    const std::string current = "+" + std::to_string(pins.at("current").get<uint64_t>());

    const ProgramRun zero = review(pins, "0", kOwnerWord);
    EXPECT_EQ(zero.exitCode, 1);
    EXPECT_EQ(zero.err, std::string(kOriginalFrameHeld) + "The operation could not be completed. (JournalError error 6.)\n");
    const ProgramRun wrongWord = review(pins, current, "retain-historical-unknown-relinquish-frame");
    EXPECT_EQ(wrongWord.exitCode, 1);
    EXPECT_EQ(wrongWord.err, std::string(kOriginalFrameHeld) + "The operation could not be completed. (JournalError error 6.)\n");
    EXPECT_FALSE(receiptExists());

    const ProgramRun reviewed = review(pins, current, kOwnerWord);
    ASSERT_EQ(reviewed.exitCode, 0) << reviewed.err;
    EXPECT_EQ(reviewed.out,
              "Current owner frame retained; only this frame authority relinquished. Historical effect remains unknown. No frame "
              "or desktop action was issued.\n");
    const ProgramRun again = review(pins, current, kOwnerWord);
    EXPECT_EQ(again.err, std::string(kOriginalFrameHeld) + "The operation could not be completed. (JournalError error 4.)\n");

    const std::string receiptSHA = ReceiptFiles::hash(readAll(run_ / NativeOriginalFrameReview::kReceiptName));
    const ProgramRun restored = runProgram({"--restore-after-original-frame-review", runName(), q(receiptSHA), q(reviewer())});
    ASSERT_EQ(restored.exitCode, 0) << restored.err;
    EXPECT_EQ(restored.out,
              "Remaining active obligations restored; reviewed/closed frame authority relinquished, not physically restored.\n");
    for (const uint32_t window : {20u, 30u}) EXPECT_EQ(spacesOf(window), std::set<uint64_t>{app_.desktop}) << window;
    EXPECT_EQ(frameOf(10), kOwnerFrame10);
}

}  // namespace
}  // namespace vantoro::testing
