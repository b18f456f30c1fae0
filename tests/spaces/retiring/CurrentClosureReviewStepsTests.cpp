#include <gtest/gtest.h>

#include <optional>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/retiring/NativeCurrentClosureReviewSteps.h"
#include "native/SpacesRuntime/reviews/NativeCurrentClosureReview.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/tasks/CancellationToken.h"
#include "tests/spaces/CurrentClosureScenario.h"
#include "tests/support/CancelledAtNextTurn.h"
#include "tests/support/RunTask.h"
#include "tests/support/SimScenario.h"

using namespace vantoro;
using namespace vantoro::testing;
namespace Closure = NativeCurrentClosureReview;
using Case = JournalError::Case;

namespace {

class CurrentClosureReviewStepsTest : public CurrentClosureScenario {
protected:
    nlohmann::json inspection(const char* anchor = kFrame) const {
        return nlohmann::json::parse(Closure::inspect(run_, uuid(anchor)));
    }
    Closure::ReviewPins pins(const char* anchor = kFrame) const {
        const auto printed = inspection(anchor);
        Closure::ReviewPins pins;
        pins.ledgerSHA = printed.at("ledgerSHA256");
        pins.observationSHA = printed.at("observationSHA256");
        pins.reviewerSHA = NativeQualifiedStickyProvider::currentHost().nativeSourceSHA256;
        pins.original = kSourceManifest;
        pins.originalSHA = ReceiptFiles::hash(kSourceManifest);
        return pins;
    }
    void review(const Closure::ReviewPins& pins, const char* anchor = kFrame) const {
        runTask(Closure::review(run_, uuid(anchor), pins));
    }
    // A click of the local user delivered when the `wait`-th pause of the review ends (0 is the first).
    void clickAtTheEndOfWait(uint32_t wait) {
        simulatedMac().transact([&](sim::SimState& state) {
            SimScenario::addFault(state, "inputEventDelivery", sim::FaultEffect::mutate,
                                  nlohmann::json::array({{{"command", "postInputEvent"}, {"type", 1}}}), wait);
        });
    }
    std::vector<FrameIntent> activeFrames() const {
        const DurableJournal journal(run_, JournalOpening::existingOnly, RunRetirementReceipts::check());
        return RunHolds::activeFrameIntents(journal);
    }
};

TEST_F(CurrentClosureReviewStepsTest, AnEndedProcessIsReviewedOnceAndSettlesEveryFrameOfItsWindow) {
    EXPECT_EQ(journalErrorOf([&] { inspection(); }), Case::invalidProof) << "the window is still open";
    endOwner();
    const auto printed = inspection();
    EXPECT_EQ(printed.size(), 4u);
    EXPECT_EQ(printed.at("anchorID"), kFrame);
    EXPECT_EQ(printed.at("closureKind"), "process-lifetime-ended");
    EXPECT_EQ(printed.at("ledgerSHA256"), ReceiptFiles::hash(ledgerBytes_));
    ASSERT_EQ(activeFrames().size(), 2u);

    review(pins());
    ASSERT_TRUE(receiptExists());
    const auto receipt = Closure::Receipt::fromJson(nlohmann::json::parse(readAll(Closure::receiptPath(run_, uuid(kFrame)))));
    EXPECT_EQ(receipt.sourceLedger, ledgerBytes_);
    EXPECT_EQ(receipt.observation.kind, Closure::Kind::processLifetimeEnded);
    EXPECT_NE(receipt.local.generation, 0u);
    EXPECT_TRUE(activeFrames().empty()) << "both frames of the closed window";

    // The other anchor of the same window now meets the receipt.
    EXPECT_EQ(journalErrorOf([&] { review(pins(kSecondFrame), kSecondFrame); }), Case::invalidProof);
    EXPECT_FALSE(receiptExists(kSecondFrame));
}

TEST_F(CurrentClosureReviewStepsTest, TheClosureKindFollowsTheProcess) {
    simulatedMac().transact([&](sim::SimState& state) { state.closeWindow(closing_); });
    EXPECT_EQ(inspection().at("closureKind"), "window-closed") << "the same process lives on with its other window";
    simulatedMac().transact([&](sim::SimState& state) { state.rebirthProcess(owner_); });
    EXPECT_EQ(inspection().at("closureKind"), "process-lifetime-ended") << "the pid now names another process";
    simulatedMac().transact([&](sim::SimState& state) {
        SimScenario::addFrontApp(state, platform::FrontmostApplication::kLoginWindow, "loginwindow",
                                 "/System/Library/CoreServices/loginwindow.app/Contents/MacOS/loginwindow");
    });
    EXPECT_EQ(journalErrorOf([&] { inspection(); }), Case::invalidProof) << "the screen is locked";
}

TEST_F(CurrentClosureReviewStepsTest, LocalInputDuringTheReviewWritesNothing) {
    endOwner();
    const Closure::ReviewPins pinned = pins();
    for (const uint32_t wait : {0u, 2u}) {
        clickAtTheEndOfWait(wait);
        EXPECT_EQ(journalErrorOf([&] { review(pinned); }), Case::invalidProof) << "a click during the 100 ms wait " << wait;
        EXPECT_FALSE(receiptExists());
    }
    clickAtTheEndOfWait(3);
    std::optional<NativeSpaceFailure> failure;
    try {
        review(pinned);
    } catch (const NativeSpaceFailure& caught) {
        failure = caught;
    }
    ASSERT_TRUE(failure.has_value()) << "a click during the 1 ms wait";
    EXPECT_EQ(failure->value(), NativeSpaceFailure::Case::cancelled);
    EXPECT_FALSE(receiptExists());

    Closure::ReviewPins wrong = pinned;
    wrong.observationSHA[5] = wrong.observationSHA[5] == 'a' ? 'b' : 'a';
    EXPECT_EQ(journalErrorOf([&] { review(wrong); }), Case::invalidProof);
    review(pinned);
    EXPECT_TRUE(receiptExists()) << "the lock and the guard were released each time";
}

TEST_F(CurrentClosureReviewStepsTest, ACancelledFirstWaitWritesNothingAndReleasesTheLock) {
    endOwner();
    const Closure::ReviewPins pinned = pins();
    EXPECT_THROW(runTask(Closure::review(run_, uuid(kFrame), pinned, cancelledAtNextTurn())), platform::CancellationError);
    EXPECT_FALSE(receiptExists());
    review(pinned);
    EXPECT_TRUE(receiptExists()) << "the lock and the guard were released";
}

TEST_F(CurrentClosureReviewStepsTest, AnUnsettledVisitJournalBlocksBothSteps) {
    endOwner();
    const Closure::ReviewPins pinned = pins();
    writeJson(run_ / DesktopVisitJournal::kVisits, visitLedger({visit(DesktopVisitRecord::Phase::unknown)}).toJson());
    EXPECT_EQ(journalErrorOf([&] { inspection(); }), Case::unresolved);
    EXPECT_EQ(journalErrorOf([&] { review(pinned); }), Case::unresolved);
    EXPECT_FALSE(receiptExists());
}

TEST_F(CurrentClosureReviewStepsTest, TheProcessSampleAcceptsOnlyConsistentAnswers) {
    const auto live = Closure::process(owner_);
    EXPECT_EQ(live.result, 0);
    EXPECT_EQ(live.epoch, VTNativeSpaceBridge::processEpoch(owner_));
    simulatedMac().transact([&](sim::SimState& state) { SimScenario::addFault(state, "signalZero", sim::FaultEffect::fail, 1); });
    EXPECT_EQ(journalErrorOf([&] { Closure::process(owner_); }), Case::invalidProof) << "EPERM for a live process";
    endOwner();
    EXPECT_EQ(Closure::process(owner_), (Closure::ProcessSample{-1, 3, 0}));
}

}  // namespace
