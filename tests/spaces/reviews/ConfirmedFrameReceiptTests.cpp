#include <gtest/gtest.h>

#include <functional>

#include "native/SpacesRuntime/reviews/NativeConfirmedFrameReview.h"
#include "native/SpacesRuntime/reviews/RunReviewReceipts.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "tests/spaces/FrameReceiptFixtures.h"

using namespace vantoro;
using namespace vantoro::testing;
namespace Confirmed = NativeConfirmedFrameReview;
using Case = JournalError::Case;

namespace {

constexpr const char* kReviewed = "5A0C6ED4-7F81-4395-8EB6-D14253E6F708";
constexpr const char* kUnreviewed = "6B1D7FE5-8092-44A6-9FC7-E25364F70819";

// Two confirmed frame writes on desktop 10; the first window's owner then
// resized it to (120, 90, 700, 500).
class ConfirmedFrameReceiptTest : public SpacesRootTest {
protected:
    void SetUp() override {
        SpacesRootTest::SetUp();
        ledger_ = ledgerOf({});
        ledger_.frames = std::vector<FrameIntent>{frameIntent(kReviewed, window(41), IntentPhase::confirmed),
                                                  frameIntent(kUnreviewed, window(42), IntentPhase::confirmed)};
        bytes_ = ledger_.encode();
        run_ = runWith(ledger_);
    }

    Confirmed::Receipt receipt() const {
        Confirmed::Receipt receipt;
        receipt.parentRun = uuid(run_.filename().c_str());
        receipt.journalRun = ledger_.run;
        receipt.frameID = uuid(kReviewed);
        receipt.sourceLedger = bytes_;
        receipt.sourceLedgerSHA256 = ReceiptFiles::hash(bytes_);
        receipt.reviewerSourceSHA256 = std::string(64, 'c');
        receipt.originalSourceManifest = kSourceManifest;
        receipt.originalSourceSHA256 = ReceiptFiles::hash(kSourceManifest);
        receipt.osBuild = "24F74";
        receipt.historicalOutcome = Confirmed::kHistoricalOutcome;
        receipt.disposition = Confirmed::kDisposition;
        receipt.observation = Snapshot{{Space{10, 1, true}, Space{11, 1, true}}, {{window(41), {10}}, {window(42), {10}}}};
        receipt.observationSHA256 = BaselinePin::hash(receipt.observation);
        receipt.current = 10;
        receipt.observedFrame = FrameBox{120, 90, 700, 500};
        receipt.local = LocalSpaceAuthority{4000, 0};
        return receipt;
    }
    void write(const Confirmed::Receipt& receipt) const {
        writeReceipt(Confirmed::receiptPath(run_, receipt.frameID), receipt.toJson());
    }

    Ledger ledger_;
    std::string bytes_;
    std::filesystem::path run_;
};

TEST_F(ConfirmedFrameReceiptTest, OnlyAConfirmedPlainFrameWriteOfASettledLedgerIsReviewable) {
    EXPECT_EQ(Confirmed::selected(ledger_, uuid(kReviewed)).window, window(41));
    const struct {
        const char* what;
        std::function<void(Ledger&)> change;
    } cases[] = {
        {"format 3", [](Ledger& l) { l.format = 3; }},
        {"an unknown move",
         [](Ledger& l) {
             l.intents.push_back(confirmedMove(kUnreviewed, window(43), 10, 11));
             l.intents.back().id = platform::Uuid::random();
             l.intents.back().phase = IntentPhase::effectUnknown;
         }},
        {"another frame write unknown", [](Ledger& l) { (*l.frames)[1].phase = IntentPhase::effectUnknown; }},
        {"restored", [](Ledger& l) { (*l.frames)[0].restored = true; }},
        {"a move restore", [](Ledger& l) { (*l.frames)[0].moveRestoreOf = uuid(kUnreviewed); }},
        {"no applied frame", [](Ledger& l) { (*l.frames)[0].applied.reset(); }},
        {"a window without its epoch", [](Ledger& l) { (*l.frames)[0].window.processEpoch = 0; }},
        {"duplicate ids", [](Ledger& l) { (*l.frames)[1].id = uuid(kReviewed); }},
    };
    for (const auto& c : cases) {
        Ledger ledger = ledger_;
        c.change(ledger);
        EXPECT_EQ(journalErrorOf([&] { Confirmed::selected(ledger, uuid(kReviewed)); }), Case::invalidProof) << c.what;
    }
}

TEST_F(ConfirmedFrameReceiptTest, AValidReceiptTakesItsFrameOutOfTheActiveList) {
    EXPECT_EQ(Confirmed::overlay(run_, bytes_, *ledger_.frames), *ledger_.frames);
    Confirmed::Receipt halfPoint = receipt();
    halfPoint.observedFrame = *ledger_.frames->front().applied;
    halfPoint.observedFrame.x += 0.5;
    write(halfPoint);
    const auto active = RunReviewReceipts::activeFrames(run_, bytes_);
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active.front().id, uuid(kUnreviewed));
    EXPECT_EQ(journalErrorOf([&] { Confirmed::overlay(run_, bytes_, {ledger_.frames->back()}); }), Case::invalidProof)
        << "a receipt for a frame intent outside the list";
}

TEST_F(ConfirmedFrameReceiptTest, AReceiptThatNoLongerHoldsKeepsTheRunHeld) {
    const struct {
        const char* what;
        std::function<void(Confirmed::Receipt&)> change;
    } cases[] = {
        {"the applied frame observed", [&](Confirmed::Receipt& r) { r.observedFrame = *ledger_.frames->front().applied; }},
        {"an input epoch", [](Confirmed::Receipt& r) { r.local.inputEpoch = 1; }},
        {"no generation", [](Confirmed::Receipt& r) { r.local.generation = 0; }},
        {"the window on two Spaces",
         [](Confirmed::Receipt& r) {
             r.observation.membership[window(41)] = {10, 11};
             r.observationSHA256 = BaselinePin::hash(r.observation);
         }},
        {"a current Space that is not ordinary",
         [](Confirmed::Receipt& r) {
             r.observation.spaces[0].ordinary = false;
             r.observationSHA256 = BaselinePin::hash(r.observation);
         }},
        {"a manifest whose files map to a number",
         [](Confirmed::Receipt& r) {
             r.originalSourceManifest = R"({"files":{"a":1},"realm":"vantoro-mac-v1"})";
             r.originalSourceSHA256 = ReceiptFiles::hash(r.originalSourceManifest);
         }},
        {"another run", [](Confirmed::Receipt& r) { r.parentRun = platform::Uuid::random(); }},
    };
    for (const auto& c : cases) {
        Confirmed::Receipt changed = receipt();
        c.change(changed);
        write(changed);
        EXPECT_EQ(journalErrorOf([&] { RunReviewReceipts::activeFrames(run_, bytes_); }), Case::invalidProof) << c.what;
        std::filesystem::remove(Confirmed::receiptPath(run_, changed.frameID));
    }
    std::string lower = Confirmed::receiptPath(run_, uuid(kReviewed)).filename().string();
    std::transform(lower.begin() + std::string(Confirmed::kReceiptPrefix).size(), lower.end(),
                   lower.begin() + std::string(Confirmed::kReceiptPrefix).size(),
                   [](unsigned char c) { return std::tolower(c); });
    writeReceipt(run_ / lower, receipt().toJson());
    EXPECT_EQ(journalErrorOf([&] { Confirmed::receipts(run_, bytes_); }), Case::invalidProof) << "a lower-case name";
}

}  // namespace
