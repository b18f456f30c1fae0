#include <gtest/gtest.h>

#include <functional>

#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/model/BaselinePin.h"
#include "platform/encoding/DecodingError.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReview.h"
#include "tests/spaces/RunFixtures.h"
#include "native/SpacesRuntime/runs/RunHolds.h"

using namespace vantoro;
using namespace vantoro::testing;
namespace Review = NativeDesktopVisitReview;

namespace {

constexpr uint64_t kDesktop = 10;
constexpr uint64_t kFullscreen = 12;
constexpr const char* kManifest = R"({"files":{"native/App/main.cpp":"ab"},"realm":"vantoro-mac-v1"})";

// Desktop 10 with window 41 and the fullscreen source's own Space 12, both on
// the physical display.
Snapshot parentBaseline() {
    return Snapshot{{Space{kDesktop, kPhysical, true}, Space{kFullscreen, kPhysical, false}},
                    {{window(41), {kDesktop}}, {fullscreenSource().window, {kFullscreen}}}};
}

// A held parent run of the singleton allocation: one unknown visit from the
// fullscreen Space to the desktop, an empty journal, the review receipt and a
// child run that made the fresh return; every file as the reviews write it.
class DesktopVisitReviewHoldTest : public SpacesRootTest {
protected:
    void SetUp() override {
        SpacesRootTest::SetUp();
        parent_ = runWith(ledgerOf({}));
        child_ = runWith(ledgerOf({}));
        writeJson(parent_ / DesktopVisitJournal::kSingletonVisits, parentLedger().toJson());
        writeFile(parent_ / census_, "{\"census\":1}");
        review_ = validReview();
        request_ = validRequest();
        completion_ = validCompletion();
        restore_ = validRestore();
    }

    DesktopVisitLedger parentLedger() const {
        DesktopVisitLedger ledger;
        ledger.run = platform::Uuid::random();
        ledger.display = kPhysical;
        ledger.original = kFullscreen;
        ledger.baseline = parentBaseline();
        ledger.visits = {DesktopVisitRecord{platform::Uuid::random(), kFullscreen, kDesktop, DesktopVisitRecord::Phase::unknown, std::nullopt}};
        return ledger;
    }

    Review::Review validReview() const {
        Review::Review review;
        review.format = 3;
        review.parentRun = *platform::Uuid::parse(parent_.filename().string());
        review.filename = DesktopVisitJournal::kSingletonVisits;
        review.visitSHA256 = ReceiptFiles::hash(readAll(parent_ / DesktopVisitJournal::kSingletonVisits));
        review.intentsSHA256 = ReceiptFiles::hash(readAll(parent_ / DurableJournal::kFileName));
        review.baselineSHA256 = BaselinePin::hash(parentBaseline());
        review.parentExtraSHA256 = {{census_, ReceiptFiles::hash(readAll(parent_ / census_))}};
        review.originalSourceManifest = kManifest;
        review.originalSourceSHA256 = ReceiptFiles::hash(kManifest);
        review.reviewerSourceSHA256 = std::string(64, 'c');
        review.osBuild = "24F74";
        review.historicalOutcome = "unknown";
        review.remainingOldAuthority = "relinquished";
        review.source = fullscreenSource();
        review.navigationFrame = FrameBox{0, 0, 1512, 982};
        review.observation = parentBaseline();
        review.current = kDesktop;
        review.childRun = *platform::Uuid::parse(child_.filename().string());
        review.local = LocalSpaceAuthority{4000, 0};
        review.historicalTarget = kDesktop;
        review.observationSHA256 = BaselinePin::hash(parentBaseline());
        return review;
    }

    Review::ReturnRequest validRequest() const {
        return Review::ReturnRequest{1, "", review_.parentRun, kDesktop, kFullscreen, parentBaseline(), LocalSpaceAuthority{5000, 0},
                                     review_.reviewerSourceSHA256};
    }

    Review::ReturnComplete validCompletion() const {
        return Review::ReturnComplete{1, "", "", parentBaseline(), kFullscreen, review_.reviewerSourceSHA256, FrameBox{0, 0, 1512, 982}, false};
    }

    DesktopVisitLedger validRestore() const {
        DesktopVisitLedger ledger;
        ledger.run = platform::Uuid::random();
        ledger.display = kPhysical;
        ledger.original = kDesktop;
        ledger.baseline = parentBaseline();
        ledger.visits = {DesktopVisitRecord{platform::Uuid::random(), kDesktop, kFullscreen, DesktopVisitRecord::Phase::confirmed,
                                            parentBaseline().spaces}};
        return ledger;
    }

    // Writes the review receipt; the child's files too when `withReturn`,
    // each pinning the bytes before it as the fresh return does.
    void writeAll(bool withReturn = true) {
        const std::string reviewBytes = ReceiptFiles::encode(review_.toJson());
        writeFile(parent_ / Review::kReviewReceipt, reviewBytes);
        if (!withReturn) return;
        request_.reviewSHA256 = ReceiptFiles::hash(reviewBytes);
        const std::string requestBytes = ReceiptFiles::encode(request_.toJson());
        writeFile(child_ / Review::kReturnRequest, requestBytes);
        completion_.requestSHA256 = ReceiptFiles::hash(requestBytes);
        completion_.reviewSHA256 = ReceiptFiles::hash(reviewBytes);
        writeFile(child_ / Review::kReturnComplete, ReceiptFiles::encode(completion_.toJson()));
        writeJson(child_ / DesktopVisitJournal::kRestoreVisits, restore_.toJson());
    }

    void resetFiles() {
        for (const auto& name : {Review::kReviewReceipt}) std::filesystem::remove(parent_ / name);
        for (const auto& name : {Review::kReturnRequest, Review::kReturnComplete, DesktopVisitJournal::kRestoreVisits, Review::kUnarmedRetirement}) {
            std::filesystem::remove(child_ / name);
        }
    }

    bool completed() const { return Review::completedRetirement(parent_, DesktopVisitJournal::kSingletonVisits); }

    std::filesystem::path parent_;
    std::filesystem::path child_;
    std::string census_ = "census-baseline-0B7E5D0C-3A4B-4C2D-8E1F-9A0B1C2D3E4F.json";
    Review::Review review_;
    Review::ReturnRequest request_;
    Review::ReturnComplete completion_;
    DesktopVisitLedger restore_;
};

TEST_F(DesktopVisitReviewHoldTest, AReviewWhoseChildRunReturnedEndsTheVisitJournalsHold) {
    EXPECT_FALSE(completed());
    EXPECT_TRUE(RunHolds::visitJournalsHold(parent_));

    writeAll(false);
    EXPECT_FALSE(completed()) << "a review without a return does not end the hold";
    EXPECT_TRUE(RunHolds::visitJournalsHold(parent_));

    resetFiles();
    writeAll();
    EXPECT_TRUE(completed());
    EXPECT_FALSE(RunHolds::visitJournalsHold(parent_));
}

TEST_F(DesktopVisitReviewHoldTest, ReviewReceiptPresenceFollowsLinksAndReadsGuarded) {
    std::filesystem::create_symlink(home() / "nowhere", parent_ / Review::kReviewReceipt);
    EXPECT_FALSE(completed()) << "a dangling link counts as absent";
    std::filesystem::remove(parent_ / Review::kReviewReceipt);

    writeFile(home() / "review.json", ReceiptFiles::encode(review_.toJson()));
    std::filesystem::create_symlink(home() / "review.json", parent_ / Review::kReviewReceipt);
    EXPECT_EQ(journalErrorOf([&] { completed(); }), JournalError::Case::unsafeStorage);
    std::filesystem::remove(parent_ / Review::kReviewReceipt);

    writeFile(parent_ / Review::kReviewReceipt, ReceiptFiles::encode(review_.toJson()), 0644);
    EXPECT_EQ(journalErrorOf([&] { completed(); }), JournalError::Case::unsafeStorage);
    std::filesystem::remove(parent_ / Review::kReviewReceipt);

    writeFile(parent_ / Review::kReviewReceipt, "{}");
    EXPECT_THROW(completed(), platform::DecodingError);
}

TEST_F(DesktopVisitReviewHoldTest, AnUnarmedRetirementIsJudgedBeforeTheCompletion) {
    writeAll();
    ASSERT_TRUE(completed());
    writeFile(child_ / Review::kUnarmedRetirement, "{\"format\":1}");
    EXPECT_THROW(completed(), platform::DecodingError) << "a valid completion does not excuse the retirement";
    EXPECT_THROW(RunHolds::visitJournalsHold(parent_), platform::DecodingError);
}

TEST_F(DesktopVisitReviewHoldTest, AChildRunThatDoesNotExistYetDoesNotEndTheHold) {
    std::filesystem::remove_all(child_);
    writeAll(false);
    EXPECT_FALSE(completed());
}

// Each stored review that no longer describes the run is refused, so the run stays held.
TEST_F(DesktopVisitReviewHoldTest, AReviewThatDoesNotMatchTheRunIsRefused) {
    const struct {
        const char* what;
        std::function<void(Review::Review&)> change;
    } cases[] = {
        {"format 4", [](Review::Review& r) { r.format = 4; }},
        {"format 1 with a historical target", [](Review::Review& r) { r.format = 1; }},
        {"format 3 without an observation hash", [](Review::Review& r) { r.observationSHA256.reset(); }},
        {"another target", [](Review::Review& r) { r.historicalTarget = 11; }},
        {"current is the source Space", [](Review::Review& r) { r.current = kFullscreen; }},
        {"another parent run", [](Review::Review& r) { r.parentRun = platform::Uuid::random(); }},
        {"another file name", [](Review::Review& r) { r.filename = DesktopVisitJournal::kVisits; }},
        {"extras without the census baseline", [](Review::Review& r) { r.parentExtraSHA256.clear(); }},
        {"another outcome", [](Review::Review& r) { r.historicalOutcome = "unknowns"; }},
        {"authority kept", [](Review::Review& r) { r.remainingOldAuthority = "retained"; }},
        {"another visit pin", [](Review::Review& r) { r.visitSHA256 = std::string(64, '0'); }},
        {"another journal pin", [](Review::Review& r) { r.intentsSHA256 = std::string(64, '0'); }},
        {"another baseline pin", [](Review::Review& r) { r.baselineSHA256 = std::string(64, '0'); }},
        {"a manifest that does not hash to its pin", [](Review::Review& r) { r.originalSourceManifest += " "; }},
        {"a short reviewer pin", [](Review::Review& r) { r.reviewerSourceSHA256.pop_back(); }},
        {"another source Space", [](Review::Review& r) { r.source.space = kDesktop; }},
        {"a source without epoch", [](Review::Review& r) { r.source.window.processEpoch = 0; }},
        {"an empty navigation frame", [](Review::Review& r) { r.navigationFrame.width = 0; }},
        {"no build", [](Review::Review& r) { r.osBuild.clear(); }},
        {"a second window on the source Space", [](Review::Review& r) { r.observation.membership[window(43)] = {kFullscreen}; }},
        {"the realm of another application",
         [](Review::Review& r) {
             r.originalSourceManifest = R"({"files":{},"realm":"other"})";
             r.originalSourceSHA256 = ReceiptFiles::hash(r.originalSourceManifest);
         }},
        {"a manifest file that is not a string",
         [](Review::Review& r) {
             r.originalSourceManifest = R"({"files":{"a.cpp":1},"realm":"vantoro-mac-v1"})";
             r.originalSourceSHA256 = ReceiptFiles::hash(r.originalSourceManifest);
         }},
    };
    for (const auto& c : cases) {
        review_ = validReview();
        c.change(review_);
        resetFiles();
        writeAll();
        EXPECT_EQ(journalErrorOf([&] { completed(); }), JournalError::Case::invalidProof) << c.what;
    }
}

TEST_F(DesktopVisitReviewHoldTest, EarlierReviewFormatsAreJudgedByTheirOwnConditions) {
    review_.format = 2;
    review_.observationSHA256.reset();
    writeAll();
    EXPECT_TRUE(completed()) << "format 2";

    resetFiles();
    review_.format = 1;
    review_.historicalTarget.reset();
    writeAll();
    EXPECT_TRUE(completed()) << "format 1";

    resetFiles();
    review_.observation = movedTo(parentBaseline(), window(41), kFullscreen);
    writeAll();
    EXPECT_EQ(journalErrorOf([&] { completed(); }), JournalError::Case::invalidProof) << "format 1 with changed contents";
}

TEST_F(DesktopVisitReviewHoldTest, AParentRunThatIsNotTheReviewedShapeIsRefused) {
    writeAll();
    writeFile(parent_ / "census-baseline-1B7E5D0C-3A4B-4C2D-8E1F-9A0B1C2D3E4F.json", "{}");
    EXPECT_EQ(journalErrorOf([&] { completed(); }), JournalError::Case::invalidProof) << "a second census baseline";
    std::filesystem::remove(parent_ / "census-baseline-1B7E5D0C-3A4B-4C2D-8E1F-9A0B1C2D3E4F.json");
    EXPECT_TRUE(completed());

    auto confirmed = parentLedger();
    confirmed.visits.front().phase = DesktopVisitRecord::Phase::confirmed;
    writeJson(parent_ / DesktopVisitJournal::kSingletonVisits, confirmed.toJson());
    EXPECT_EQ(journalErrorOf([&] { completed(); }), JournalError::Case::invalidProof) << "a confirmed visit";

    auto nowhere = parentLedger();
    nowhere.visits.front().to = kFullscreen;
    writeJson(parent_ / DesktopVisitJournal::kSingletonVisits, nowhere.toJson());
    EXPECT_EQ(journalErrorOf([&] { completed(); }), JournalError::Case::invalidProof) << "a visit to the original";

    writeJson(parent_ / DesktopVisitJournal::kSingletonVisits, parentLedger().toJson());
    writeFile(parent_ / DurableJournal::kFileName, ledgerOf({confirmedMove("7C1A3F52-0D4E-4B8A-9F61-2E5D8C7B4A30", window(41), 10, 11)}).encode());
    EXPECT_EQ(journalErrorOf([&] { completed(); }), JournalError::Case::invalidProof) << "a journal with an intent";
}

TEST_F(DesktopVisitReviewHoldTest, AFreshReturnThatIsNotExactlyTheRequestedOneIsRefused) {
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"a stray file in the child run", [this] { writeFile(child_ / "notes.txt", "x"); }},
        {"a request of the review's own generation", [this] { request_.local.generation = review_.local.generation; }},
        {"a request without generation", [this] { request_.local.generation = 0; }},
        {"a request with input", [this] { request_.local.inputEpoch = 1; }},
        {"a request for another parent", [this] { request_.parentRun = platform::Uuid::random(); }},
        {"a request from another Space", [this] { request_.from = 11; }},
        {"a request by another reviewer", [this] { request_.reviewerSourceSHA256 = std::string(64, 'd'); }},
        {"a completion elsewhere", [this] { completion_.observedCurrent = kDesktop; }},
        {"a completion with other contents", [this] { completion_.after = movedTo(parentBaseline(), window(41), kFullscreen); }},
        {"a completion with an empty frame", [this] { completion_.navigationFrame.height = 0; }},
        {"a restore visit still unknown", [this] { restore_.visits.front().phase = DesktopVisitRecord::Phase::unknown; }},
        {"a restore visit without observed Spaces", [this] { restore_.visits.front().observedSpaces.reset(); }},
        {"a restore journal of another display", [this] { restore_.display = kVirtual; }},
        {"a restore journal with a frame restore", [this] { restore_.frameRestores[platform::Uuid::random()] = true; }},
        {"a restore journal with a continuation", [this] { restore_.continuations = std::vector<Snapshot>{parentBaseline()}; }},
        {"a child journal with an intent",
         [this] { writeFile(child_ / DurableJournal::kFileName, ledgerOf({confirmedMove("7C1A3F52-0D4E-4B8A-9F61-2E5D8C7B4A30", window(41), 10, 11)}).encode()); }},
    };
    for (const auto& c : cases) {
        request_ = validRequest();
        completion_ = validCompletion();
        restore_ = validRestore();
        resetFiles();
        c.change();
        writeAll();
        EXPECT_EQ(journalErrorOf([&] { completed(); }), JournalError::Case::invalidProof) << c.what;
        std::filesystem::remove(child_ / "notes.txt");
        writeFile(child_ / DurableJournal::kFileName, ledgerOf({}).encode());
    }
    resetFiles();
    request_ = validRequest();
    completion_ = validCompletion();
    restore_ = validRestore();
    writeAll();
    EXPECT_TRUE(completed());
    writeFile(child_ / Review::kReturnComplete, ReceiptFiles::encode(completion_.toJson()) + " ");
    EXPECT_TRUE(completed()) << "the completion is not pinned by bytes";
    writeFile(child_ / Review::kReturnRequest, ReceiptFiles::encode(request_.toJson()) + " ");
    EXPECT_EQ(journalErrorOf([&] { completed(); }), JournalError::Case::invalidProof) << "a request other than the one completed";

    resetFiles();
    writeAll();
    writeFile(parent_ / Review::kReviewReceipt, ReceiptFiles::encode(review_.toJson()) + " ");
    EXPECT_EQ(journalErrorOf([&] { completed(); }), JournalError::Case::invalidProof) << "a review other than the one returned from";
}

TEST_F(DesktopVisitReviewHoldTest, TheChildRunMustBeAPrivateDirectory) {
    writeAll();
    ::chmod(child_.c_str(), 0755);
    EXPECT_EQ(journalErrorOf([&] { completed(); }), JournalError::Case::unsafeStorage);
}

TEST(DesktopVisitObservationRules, ObservedCurrentAndOwnerObservation) {
    const Snapshot history = parentBaseline();
    EXPECT_FALSE(NativeDesktopVisitReview::admitsObservedCurrent(Snapshot{{Space{0, kPhysical, true}}, {}}, kPhysical, 0));
    EXPECT_TRUE(NativeDesktopVisitReview::admitsObservedCurrent(history, kPhysical, kDesktop));
    EXPECT_FALSE(NativeDesktopVisitReview::admitsObservedCurrent(history, kPhysical, kFullscreen));

    const auto source = fullscreenSource();
    EXPECT_TRUE(NativeDesktopVisitReview::admitsOwnerObservation(history, history, source, kPhysical, kDesktop));
    EXPECT_FALSE(NativeDesktopVisitReview::admitsOwnerObservation(history, history, source, kPhysical, kFullscreen));
    Snapshot otherDisplay = history;
    otherDisplay.spaces.push_back(Space{20, 2, true});
    EXPECT_FALSE(NativeDesktopVisitReview::admitsOwnerObservation(history, otherDisplay, source, kPhysical, kDesktop));
    Snapshot shared = history;
    shared.membership[window(43)] = {kFullscreen};
    EXPECT_FALSE(NativeDesktopVisitReview::admitsOwnerObservation(history, shared, source, kPhysical, kDesktop));
    Snapshot renumbered = history;
    renumbered.membership[window(41, 701)] = {kDesktop};
    EXPECT_FALSE(NativeDesktopVisitReview::admitsOwnerObservation(history, renumbered, source, kPhysical, kDesktop))
        << "one window number twice";
}

}  // namespace
