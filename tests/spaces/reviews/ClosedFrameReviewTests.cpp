#include <gtest/gtest.h>

#include <functional>

#include "native/SpacesRuntime/model/BaselinePin.h"
#include "platform/encoding/DecodingError.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "native/SpacesRuntime/reviews/NativeClosedFrameReview.h"
#include "tests/spaces/FrameReceiptFixtures.h"
#include "tests/spaces/reviews/ReviewFixtures.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"

using namespace vantoro;
using namespace vantoro::testing;
namespace Closed = NativeClosedFrameReview;
namespace Original = NativeOriginalFrameReview;

namespace {

constexpr const char* kClosedFrame = "6B2E9D41-7C3A-4F58-8E16-2A4C6E8B0D93";
constexpr const char* kFinderBundle = "com.apple.finder";
constexpr int32_t kFinder = 900;

Window closedWindow() { return window(71, kFinder); }
Window openFinderWindow() { return window(72, kFinder); }

Closed::AXRow windowRow(uint32_t id) { return Closed::AXRow{id, 0, "AXWindow", 0, "AXStandardWindow", 0, "", 0, "AXApplication", 0}; }
Closed::AXRow desktopRow() { return Closed::AXRow{0, -25201, "AXScrollArea", 0, "", -25212, "desktop", 0, "AXApplication", 0}; }

// Desktop 10 shows one other Finder window; window 71 is gone from both passes.
Closed::Observation closedObservation() {
    Closed::Observation observation;
    observation.window = closedWindow();
    observation.bundle = kFinderBundle;
    observation.raw = rawObservation({Space{10, kPhysical, true}, Space{11, kPhysical, true}}, {{openFinderWindow(), {10}}, {window(42), {11}}});
    observation.ax = {windowRow(72), desktopRow()};
    observation.current = 10;
    observation.frontPID = kFinder;
    return observation;
}

// A run whose unproven frame write of window 61 was settled by an
// original-frame review, and whose confirmed frame intent of the Finder's
// window 71 is relinquished by the closed-frame receipt.
class ClosedFrameReviewTest : public SpacesRootTest {
protected:
    void SetUp() override {
        SpacesRootTest::SetUp();
        ledger_ = ledgerOf({});
        ledger_.frames = std::vector<FrameIntent>{frameIntent(kOwnerFrame, window(61, 800), IntentPhase::effectUnknown),
                                                  frameIntent(kClosedFrame, closedWindow(), IntentPhase::confirmed)};
        ledgerBytes_ = ledger_.encode();
        run_ = runWith(ledger_);
        ownerBytes_ = writeReceipt(run_ / Original::kReceiptName, originalFrameReceipt(run_, ledgerBytes_, ledger_.frames->front()).toJson());
    }

    Closed::Receipt validReceipt() const {
        Closed::Receipt receipt;
        receipt.parentRun = *platform::Uuid::parse(run_.filename().string());
        receipt.journalRun = ledger_.run;
        receipt.frameID = uuid(kClosedFrame);
        receipt.sourceLedger = ledgerBytes_;
        receipt.sourceLedgerSHA256 = ReceiptFiles::hash(ledgerBytes_);
        receipt.ownerReceipt = ownerBytes_;
        receipt.ownerReceiptSHA256 = ReceiptFiles::hash(ownerBytes_);
        receipt.reviewerSourceSHA256 = std::string(64, 'c');
        receipt.osBuild = "24F74";
        receipt.disposition = "closed-frame-authority-relinquished";
        receipt.historicalReverseOutcome = "unknown";
        receipt.observation = closedObservation();
        receipt.observationSHA256 = Closed::observationHash(receipt.observation);
        receipt.local = LocalSpaceAuthority{4000, 0};
        return receipt;
    }

    std::string write(const Closed::Receipt& receipt) {
        std::filesystem::remove(run_ / Closed::kReceiptName);
        return writeReceipt(run_ / Closed::kReceiptName, receipt.toJson());
    }
    Ledger current() const { return Original::source(readAll(run_ / DurableJournal::kFileName)); }
    std::vector<FrameIntent> overlay() const { return Closed::overlay(run_, current(), current().frameIntents()); }

    Ledger ledger_;
    std::string ledgerBytes_;
    std::string ownerBytes_;
    std::filesystem::path run_;
};

TEST_F(ClosedFrameReviewTest, WithoutAReceiptNothingIsReadOrRemoved) {
    std::filesystem::remove(run_ / DurableJournal::kFileName);
    EXPECT_NO_THROW(Closed::validateIfPresent(run_)) << "the journal is not read";
    EXPECT_FALSE(Closed::bytesIfPresent(run_));
    EXPECT_TRUE(Closed::unchanged(run_, std::nullopt));
    const auto frames = ledger_.frameIntents();
    EXPECT_EQ(Closed::overlay(run_, ledger_, frames), frames);
}

TEST_F(ClosedFrameReviewTest, AValidReceiptRelinquishesItsFrameIntentAndReleasesTheHoldCheck) {
    const std::string bytes = write(validReceipt());
    EXPECT_NO_THROW(Closed::validateIfPresent(run_));
    EXPECT_FALSE(RunHolds::visitJournalsHold(run_));
    const auto rest = overlay();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest.front().id, uuid(kOwnerFrame));
    EXPECT_EQ(journalErrorOf([&] { Closed::overlay(run_, current(), rest); }), JournalError::Case::invalidProof)
        << "a list without the relinquished frame intent";
    EXPECT_TRUE(Closed::unchanged(run_, bytes));
    EXPECT_FALSE(Closed::unchanged(run_, bytes + " "));
    EXPECT_FALSE(Closed::unchanged(run_, std::nullopt));
}

TEST_F(ClosedFrameReviewTest, TheJournalNoLongerOwesWhatTheTwoFrameReceiptsSettled) {
    const DurableJournal journal(run_, JournalOpening::existingOnly, RunRetirementReceipts::check());
    EXPECT_EQ(Original::baseActive(run_, ledgerBytes_).size(), 1u) << "the original-frame receipt settles its frame intent";
    EXPECT_EQ(RunHolds::activeFrameIntents(journal).size(), 1u);
    write(validReceipt());
    EXPECT_TRUE(Original::baseActive(run_, ledgerBytes_).empty());
    EXPECT_TRUE(RunHolds::activeFrameIntents(journal).empty());
    Closed::Receipt invalid = validReceipt();
    invalid.local.inputEpoch = 1;
    write(invalid);
    EXPECT_EQ(journalErrorOf([&] { RunHolds::activeFrameIntents(journal); }), JournalError::Case::invalidProof);
}

TEST_F(ClosedFrameReviewTest, TheReceiptIsReadWithoutFollowingLinks) {
    writeReceipt(home() / "closed.json", validReceipt().toJson());
    std::filesystem::create_symlink(home() / "closed.json", run_ / Closed::kReceiptName);
    EXPECT_EQ(journalErrorOf([&] { Closed::validateIfPresent(run_); }), JournalError::Case::unsafeStorage);
    EXPECT_FALSE(Closed::unchanged(run_, std::nullopt));
    std::filesystem::remove(run_ / Closed::kReceiptName);
    std::filesystem::create_symlink(home() / "nowhere", run_ / Closed::kReceiptName);
    EXPECT_EQ(journalErrorOf([&] { Closed::validateIfPresent(run_); }), JournalError::Case::unsafeStorage) << "a dangling link exists";
    std::filesystem::remove(run_ / Closed::kReceiptName);
    writeFile(run_ / Closed::kReceiptName, "{}");
    EXPECT_THROW(Closed::validateIfPresent(run_), platform::DecodingError);
    EXPECT_THROW(RunHolds::visitJournalsHold(run_), platform::DecodingError);
}

TEST_F(ClosedFrameReviewTest, AReceiptThatDoesNotHoldIsRefused) {
    const auto observed = [](std::function<void(Closed::Observation&)> change) {
        return [change](Closed::Receipt& r) {
            change(r.observation);
            r.observationSHA256 = Closed::observationHash(r.observation);
        };
    };
    const struct {
        const char* what;
        std::function<void(Closed::Receipt&)> change;
    } cases[] = {
        {"format 2", [](Closed::Receipt& r) { r.format = 2; }},
        {"another parent run", [](Closed::Receipt& r) { r.parentRun = platform::Uuid::random(); }},
        {"another journal run", [](Closed::Receipt& r) { r.journalRun = platform::Uuid::random(); }},
        {"a ledger pin of other bytes", [](Closed::Receipt& r) { r.sourceLedgerSHA256 = std::string(64, '0'); }},
        {"an owner pin of other bytes", [](Closed::Receipt& r) { r.ownerReceiptSHA256 = std::string(64, '0'); }},
        {"a reviewer pin of 63 characters", [](Closed::Receipt& r) { r.reviewerSourceSHA256.pop_back(); }},
        {"no build", [](Closed::Receipt& r) { r.osBuild.clear(); }},
        {"a disposition one character off", [](Closed::Receipt& r) { r.disposition.back() = 'e'; }},
        {"an outcome one character off", [](Closed::Receipt& r) { r.historicalReverseOutcome = "unknowN"; }},
        {"input epoch 1", [](Closed::Receipt& r) { r.local.inputEpoch = 1; }},
        {"generation 0", [](Closed::Receipt& r) { r.local.generation = 0; }},
        {"an observation pin of another observation", [](Closed::Receipt& r) { r.observation.frontPID = 901; }},
        {"a frame intent that is not confirmed", [](Closed::Receipt& r) { r.frameID = uuid(kOwnerFrame); }},
        {"another window epoch", observed([](Closed::Observation& o) { o.window.processEpoch += 1; })},
        {"another current Space", observed([](Closed::Observation& o) { o.current = 11; })},
        {"another application", observed([](Closed::Observation& o) { o.bundle = "com.apple.TextEdit"; })},
        {"no front application", observed([](Closed::Observation& o) { o.frontPID = 0; })},
        {"the window still listed by the server", observed([](Closed::Observation& o) { o.raw.firstWindowIDs.insert(71); })},
        {"one pass only", observed([](Closed::Observation& o) { o.raw.twoCompletePasses = false; })},
        {"the window still listed by the Finder", observed([](Closed::Observation& o) { o.ax.push_back(windowRow(71)); })},
        {"a Finder window that appeared between the passes", observed([](Closed::Observation& o) { o.raw.firstWindowIDs.erase(72); })},
        {"a Finder window of another process epoch",
         observed([](Closed::Observation& o) { o.raw.windows.back().window.processEpoch += 1; })},
        {"two desktop rows", observed([](Closed::Observation& o) { o.ax.push_back(desktopRow()); })},
        {"a row with a window status but no number", observed([](Closed::Observation& o) { o.ax.push_back(windowRow(0)); })},
        {"a row with another error", observed([](Closed::Observation& o) { o.ax.back().idStatus = -25200; })},
        {"no accessibility rows", observed([](Closed::Observation& o) { o.ax.clear(); })},
        {"65 accessibility rows",
         observed([](Closed::Observation& o) {
             for (int index = 0; index < 64; ++index) o.ax.push_back(desktopRow());
         })},
    };
    for (const auto& c : cases) {
        Closed::Receipt receipt = validReceipt();
        c.change(receipt);
        write(receipt);
        EXPECT_EQ(journalErrorOf([&] { Closed::validateIfPresent(run_); }), JournalError::Case::invalidProof) << c.what;
        EXPECT_EQ(journalErrorOf([&] { overlay(); }), JournalError::Case::invalidProof) << c.what;
    }
    Closed::Receipt desktopOnly = validReceipt();
    observed([](Closed::Observation& o) {
        o.ax = {desktopRow()};
    })(desktopOnly);
    write(desktopOnly);
    EXPECT_NO_THROW(Closed::validateIfPresent(run_)) << "every Finder window closed";
}

TEST_F(ClosedFrameReviewTest, TheRunMustStillBeWhatTheReceiptJudged) {
    write(validReceipt());
    const struct {
        const char* what;
        std::function<void(Ledger&)> change;
    } cases[] = {
        {"the frame intent's phase changed", [](Ledger& l) { (*l.frames)[1].phase = IntentPhase::reviewedRelinquished; }},
        {"the frame intent restored", [](Ledger& l) { (*l.frames)[1].restored = true; }},
        {"the frame intent's id twice", [](Ledger& l) { l.frames->push_back((*l.frames)[1]); }},
        {"the frame intent with another request", [](Ledger& l) { (*l.frames)[1].dispatchFrame = FrameBox{1, 2, 3, 4}; }},
        {"the settled frame intent restored", [](Ledger& l) { (*l.frames)[0].restored = true; }},
    };
    for (const auto& c : cases) {
        Ledger changed = ledger_;
        c.change(changed);
        writeFile(run_ / DurableJournal::kFileName, changed.encode());
        EXPECT_EQ(journalErrorOf([&] { Closed::validateIfPresent(run_); }), JournalError::Case::invalidProof) << c.what;
    }
    writeFile(run_ / DurableJournal::kFileName, ledgerBytes_);
    EXPECT_NO_THROW(Closed::validateIfPresent(run_));

    // Another original-frame receipt, valid in itself, is not the one embedded.
    auto other = originalFrameReceipt(run_, ledgerBytes_, ledger_.frames->front());
    other.local.generation = 4001;
    std::filesystem::remove(run_ / Original::kReceiptName);
    writeReceipt(run_ / Original::kReceiptName, other.toJson());
    EXPECT_EQ(journalErrorOf([&] { Closed::validateIfPresent(run_); }), JournalError::Case::invalidProof);
    std::filesystem::remove(run_ / Original::kReceiptName);
    EXPECT_EQ(journalErrorOf([&] { Closed::validateIfPresent(run_); }), JournalError::Case::unsafeStorage);
}

TEST_F(ClosedFrameReviewTest, TheEmbeddedOriginalFrameReceiptMustValidate) {
    const struct {
        const char* what;
        std::function<void(Original::Receipt&)> change;
    } cases[] = {
        {"format 1 naming the owner-frame kind", [](Original::Receipt& r) { r.reviewKind = Original::ReviewKind::currentOwnerFrame; }},
        {"format 2 without a kind", [](Original::Receipt& r) { r.format = 2; }},
        {"format 3", [](Original::Receipt& r) { r.format = 3; }},
        {"the other kind's authority word", [](Original::Receipt& r) { r.remainingFrameAuthority = "relinquished-current-owner-frame"; }},
        {"a frame other than the original", [](Original::Receipt& r) { r.observedFrame.x += 0.5; }},
        {"the window on a second Space",
         [](Original::Receipt& r) {
             r.observation.membership[window(61, 800)] = {10, 11};
             r.observationSHA256 = BaselinePin::hash(r.observation);
         }},
        {"a manifest of another realm",
         [](Original::Receipt& r) {
             r.originalSourceManifest = R"({"files":{},"realm":"elsewhere"})";
             r.originalSourceSHA256 = ReceiptFiles::hash(r.originalSourceManifest);
         }},
    };
    for (const auto& c : cases) {
        auto owner = originalFrameReceipt(run_, ledgerBytes_, ledger_.frames->front());
        c.change(owner);
        std::filesystem::remove(run_ / Original::kReceiptName);
        ownerBytes_ = writeReceipt(run_ / Original::kReceiptName, owner.toJson());
        write(validReceipt());
        EXPECT_EQ(journalErrorOf([&] { Closed::validateIfPresent(run_); }), JournalError::Case::invalidProof) << c.what;
    }
    auto ownerFrame = originalFrameReceipt(run_, ledgerBytes_, ledger_.frames->front());
    ownerFrame.format = 2;
    ownerFrame.reviewKind = Original::ReviewKind::currentOwnerFrame;
    ownerFrame.remainingFrameAuthority = "relinquished-current-owner-frame";
    ownerFrame.observedFrame = FrameBox{0, 0, 1000, 700};
    std::filesystem::remove(run_ / Original::kReceiptName);
    ownerBytes_ = writeReceipt(run_ / Original::kReceiptName, ownerFrame.toJson());
    write(validReceipt());
    EXPECT_NO_THROW(Closed::validateIfPresent(run_)) << "an owner-frame review";
}

TEST(ClosedFrameObservationHash, IgnoresListingOrderButNotTheSpaceOrder) {
    const Closed::Observation base = closedObservation();
    Closed::Observation reordered = base;
    std::reverse(reordered.raw.windows.begin(), reordered.raw.windows.end());
    reordered.ax = {desktopRow(), windowRow(72)};
    EXPECT_EQ(Closed::observationHash(base), Closed::observationHash(reordered));
    Closed::Observation spaces = base;
    std::reverse(spaces.raw.spaces.begin(), spaces.raw.spaces.end());
    EXPECT_NE(Closed::observationHash(base), Closed::observationHash(spaces));
}

}  // namespace
