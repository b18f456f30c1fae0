#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/retiring/NativeClosedFrameReviewSteps.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/PauseEndHooks.h"
#include "tests/spaces/ClosedFrameScenario.h"
#include "tests/support/CancelledAtNextTurn.h"
#include "tests/support/RunTask.h"

using namespace vantoro;
using namespace vantoro::testing;
namespace Closed = NativeClosedFrameReview;
using Case = JournalError::Case;

namespace {

// The Finder window of the scenario closed; the operator inspects and reviews.
class ClosedFrameReviewStepsTest : public ClosedFrameScenario {
protected:
    void SetUp() override {
        ClosedFrameScenario::SetUp();
        closeFinderWindow();
    }

    struct Pins {
        std::string ledgerSHA;
        std::string observationSHA;
        std::string reviewerSHA = NativeQualifiedStickyProvider::currentHost().nativeSourceSHA256;
    };

    nlohmann::json inspection() const { return nlohmann::json::parse(Closed::inspect(run_, uuid(kClosedFrame))); }
    Pins pins() const {
        const auto printed = inspection();
        return Pins{printed.at("ledgerSHA256").get<std::string>(), printed.at("observationSHA256").get<std::string>()};
    }
    void review(const Pins& pins) const {
        runTask(Closed::review(run_, uuid(kClosedFrame), pins.ledgerSHA, pins.observationSHA, pins.reviewerSHA));
    }
    bool receiptExists() const { return std::filesystem::exists(run_ / Closed::kReceiptName); }
    Case refusalOf(const Pins& pins) const {
        const Case refusal = journalErrorOf([&] { review(pins); });
        EXPECT_FALSE(receiptExists());
        return refusal;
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

TEST_F(ClosedFrameReviewStepsTest, TheInspectionPrintsThePinsOfTheRunAndTheDesktop) {
    const auto printed = inspection();
    EXPECT_EQ(printed.size(), 5u);
    EXPECT_EQ(printed.at("disposition"), "review-required-closed-frame");
    EXPECT_EQ(printed.at("frameID"), kClosedFrame);
    EXPECT_EQ(printed.at("historicalReverseOutcome"), "unknown");
    EXPECT_EQ(printed.at("ledgerSHA256"), ReceiptFiles::hash(ledgerBytes_));
    EXPECT_EQ(printed.at("observationSHA256"),
              Closed::observationHash(Closed::observe(closedFrame(), Closed::FrameSpaceRequirement::frameSpaceCurrent)));
    EXPECT_EQ(Closed::inspect(run_, uuid(kClosedFrame)),
              ReceiptFiles::encode(platform::JsonFields::OrderedJson::parse(printed.dump())))
        << "canonical";
    EXPECT_FALSE(receiptExists());
}

TEST_F(ClosedFrameReviewStepsTest, AReviewedClosedFrameNoLongerHoldsItsRunWhileTheWindowStaysClosed) {
    ASSERT_EQ(activeFrames().size(), 1u);
    review(pins());
    ASSERT_TRUE(receiptExists());
    const auto receipt = Closed::Receipt::fromJson(nlohmann::json::parse(readAll(run_ / Closed::kReceiptName)));
    EXPECT_EQ(receipt.sourceLedger, ledgerBytes_);
    EXPECT_NE(receipt.local.generation, 0u);
    EXPECT_TRUE(activeFrames().empty()) << "the closed frame and the original-frame receipt's frame are both settled";
    EXPECT_NO_THROW(Closed::validateIfPresent(run_));
    EXPECT_FALSE(RunHolds::visitJournalsHold(run_));

    EXPECT_NO_THROW(Closed::requireContinuedAbsence(run_));
    simulatedMac().transact(
        [](sim::SimState& state) { state.setCurrentSpace(kPhysical, SimScenario::spacesOf(state, kPhysical).front()); });
    EXPECT_NO_THROW(Closed::requireContinuedAbsence(run_)) << "on another desktop of the display";
    simulatedMac().transact([&](sim::SimState& state) {
        state.nextWindowNumber = closing_;
        SimScenario::addWindow(state, finder_, {kDesktop});
    });
    EXPECT_EQ(journalErrorOf([&] { Closed::requireContinuedAbsence(run_); }), Case::invalidProof) << "reopened under its number";

    // A second review meets the receipt before it observes anything.
    simulatedMac().transact([](sim::SimState& state) { state.permissions.accessibility = false; });
    EXPECT_EQ(journalErrorOf([&] { review(Pins{}); }), Case::recoveryOnly);
}

TEST_F(ClosedFrameReviewStepsTest, AReceiptWhosePinWasChangedHoldsTheRun) {
    review(pins());
    auto json = nlohmann::json::parse(readAll(run_ / Closed::kReceiptName));
    std::string pin = json.at("observationSHA256");
    pin[17] = pin[17] == 'a' ? 'b' : 'a';
    json["observationSHA256"] = pin;
    std::filesystem::remove(run_ / Closed::kReceiptName);
    writeFile(run_ / Closed::kReceiptName, ReceiptFiles::encode(platform::JsonFields::OrderedJson::parse(json.dump())), 0600);
    EXPECT_EQ(journalErrorOf([&] { Closed::validateIfPresent(run_); }), Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { activeFrames(); }), Case::invalidProof);
    EXPECT_THROW(RunHolds::visitJournalsHold(run_), JournalError);
}

TEST_F(ClosedFrameReviewStepsTest, LocalInputDuringTheReviewWritesNothing) {
    const Pins pinned = pins();
    for (const uint32_t wait : {0u, 1u, 3u}) {
        clickAtTheEndOfWait(wait);
        EXPECT_EQ(refusalOf(pinned), Case::invalidProof) << "a click during wait " << wait;
    }
    clickAtTheEndOfWait(2);
    std::optional<NativeSpaceFailure> failure;
    try {
        review(pinned);
    } catch (const NativeSpaceFailure& caught) {
        failure = caught;
    }
    ASSERT_TRUE(failure.has_value()) << "a click during the third wait";
    EXPECT_EQ(failure->value(), NativeSpaceFailure::Case::cancelled);
    EXPECT_STREQ(failure->what(), "Desktop arrangement yielded to input or a changed operation.");
    EXPECT_FALSE(receiptExists());

    review(pinned);
    EXPECT_TRUE(receiptExists()) << "the lock and the guard were released each time";
}

TEST_F(ClosedFrameReviewStepsTest, ACancelledFirstWaitWritesNothingAndReleasesTheLock) {
    const Pins pinned = pins();
    EXPECT_THROW(runTask(Closed::review(run_, uuid(kClosedFrame), pinned.ledgerSHA, pinned.observationSHA, pinned.reviewerSHA,
                                        cancelledAtNextTurn())),
                 platform::CancellationError);
    EXPECT_FALSE(receiptExists());
    review(pinned);
    EXPECT_TRUE(receiptExists()) << "the lock and the guard were released";
}

TEST_F(ClosedFrameReviewStepsTest, AJournalChangedWhileTheReviewWaitsWritesNothing) {
    const Pins pinned = pins();
    uint64_t hook = 0;
    hook = platform::PauseEndHooks::add([&] {
        writeFile(run_ / DurableJournal::kFileName, ledgerBytes_ + " ");
        platform::PauseEndHooks::remove(hook);
    });
    EXPECT_EQ(refusalOf(pinned), Case::invalidProof);
    EXPECT_EQ(readAll(run_ / DurableJournal::kFileName), ledgerBytes_ + " ") << "the change came during the first wait";
}

TEST_F(ClosedFrameReviewStepsTest, PinsThatDoNotMatchAreRefusedAndReleaseTheLock) {
    const Pins pinned = pins();
    const struct {
        const char* what;
        std::function<void(Pins&)> change;
    } cases[] = {
        {"a reviewer of another build", [](Pins& p) { p.reviewerSHA = std::string(64, 'c'); }},
        {"a ledger pin of other bytes", [](Pins& p) { p.ledgerSHA = ReceiptFiles::hash("{}"); }},
        {"another observation", [](Pins& p) { p.observationSHA = std::string(64, '0'); }},
    };
    for (const auto& c : cases) {
        Pins changed = pinned;
        c.change(changed);
        EXPECT_EQ(refusalOf(changed), Case::invalidProof) << c.what;
        SpaceWriterLock lock;
        EXPECT_NO_THROW(lock.acquire(run_, false)) << c.what;
    }
    std::filesystem::remove(run_ / NativeOriginalFrameReview::kReceiptName);
    EXPECT_NO_THROW(inspection()) << "the inspection does not need the original-frame receipt";
    EXPECT_EQ(refusalOf(pinned), Case::unsafeStorage) << "the review does";
}

}  // namespace
