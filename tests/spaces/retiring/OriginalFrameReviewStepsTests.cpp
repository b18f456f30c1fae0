#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "native/SpacesRuntime/model/BaselinePin.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/tasks/CancellationToken.h"
#include "tests/spaces/OriginalFrameScenario.h"
#include "tests/support/CancelledAtNextTurn.h"

using namespace vantoro;
using namespace vantoro::testing;
namespace Review = NativeOriginalFrameReview;
using Case = JournalError::Case;
using Kind = Review::ReviewKind;

namespace {

class OriginalFrameReviewStepsTest : public OriginalFrameScenario {
protected:
    void SetUp() override {
        OriginalFrameScenario::SetUp();
        journalRun();
    }

    nlohmann::json inspection(Kind kind) const { return nlohmann::json::parse(Review::inspect(run_, frameID_, kind)); }
    Case refusalOf(const Review::ReviewPins& pins) const {
        const Case refusal = journalErrorOf([&] { review(pins); });
        EXPECT_FALSE(receiptExists());
        return refusal;
    }
    std::optional<NativeSpaceFailure> failureOf(const Review::ReviewPins& pins) const {
        try {
            review(pins);
        } catch (const NativeSpaceFailure& failure) {
            return failure;
        }
        return std::nullopt;
    }
    // A key press of the local user delivered when the `wait`-th pause of the review ends (0 is the first).
    void keyAtTheEndOfWait(uint32_t wait) const {
        change([&](sim::SimState& state) {
            SimScenario::addFault(state, "inputEventDelivery", sim::FaultEffect::mutate,
                                  nlohmann::json::array({{{"command", "postInputEvent"}, {"type", 10}, {"pid", app_.editor}}}),
                                  wait);
        });
    }
    Case observationRefusal(Kind kind = Kind::currentOwnerFrame) const {
        return journalErrorOf([&] { Review::observation(run_, frameID_, kind); });
    }
};

TEST_F(OriginalFrameReviewStepsTest, TheInspectionPrintsTheTenPinsOfTheWindowAsItIs) {
    const auto printed = inspection(Kind::currentOwnerFrame);
    const nlohmann::json frame = {{"height", 480.0}, {"width", 640.0}, {"x", 150.0}, {"y", 90.0}};
    EXPECT_EQ(printed.size(), 10u);
    EXPECT_EQ(printed.at("current"), app_.desktop);
    EXPECT_EQ(printed.at("frameID"), frameID_.string());
    EXPECT_EQ(printed.at("frameSHA256"), ReceiptFiles::hash(ReceiptFiles::encode(FrameBox{150, 90, 640, 480}.toJson())));
    EXPECT_EQ(printed.at("historicalOutcome"), "unknown");
    EXPECT_EQ(printed.at("ledgerSHA256"), ReceiptFiles::hash(readAll(run_ / DurableJournal::kFileName)));
    const auto observed = Review::observation(run_, frameID_, Kind::currentOwnerFrame);
    EXPECT_EQ(printed.at("observationSHA256"), BaselinePin::hash(observed.snapshot));
    EXPECT_EQ(observed.snapshot.membership.at(app_.window(20)), std::set<uint64_t>{away_}) << "every window on a Space";
    EXPECT_EQ(printed.at("observedFrame"), frame);
    EXPECT_EQ(printed.at("observedOriginal"), false);
    EXPECT_EQ(printed.at("remainingFrameAuthority"), "review-required");
    EXPECT_EQ(printed.at("reviewKind"), "current-owner-frame");

    EXPECT_EQ(journalErrorOf([&] { inspection(Kind::currentOriginal); }), Case::invalidProof) << "not at its original frame";
    change([](sim::SimState& state) { windowIn(state, 10).frame = {110, 80, 700, 500}; });
    EXPECT_EQ(inspection(Kind::currentOriginal).at("observedOriginal"), true);
    EXPECT_EQ(inspection(Kind::currentOwnerFrame).at("observedOriginal"), true);
    change([](sim::SimState& state) { windowIn(state, 10).frame = {111, 80, 700, 500}; });
    EXPECT_EQ(observationRefusal(Kind::currentOriginal), Case::invalidProof) << "one point off its original";
}

TEST_F(OriginalFrameReviewStepsTest, AnOwnerFrameReviewWritesAFormatTwoReceiptThatSettlesTheFrame) {
    const auto pins = pinsOf(Kind::currentOwnerFrame);
    review(pins);
    ASSERT_TRUE(receiptExists());
    const std::string bytes = readAll(run_ / Review::kReceiptName);
    const auto receipt = Review::Receipt::fromJson(nlohmann::json::parse(bytes));
    EXPECT_EQ(bytes, ReceiptFiles::encode(receipt.toJson())) << "canonical";
    EXPECT_EQ(receipt.format, 2);
    EXPECT_EQ(receipt.reviewKind, Kind::currentOwnerFrame);
    EXPECT_EQ(receipt.remainingFrameAuthority, "relinquished-current-owner-frame");
    EXPECT_EQ(receipt.sourceLedger, readAll(run_ / DurableJournal::kFileName));
    EXPECT_EQ(receipt.observedFrame, (FrameBox{150, 90, 640, 480}));
    EXPECT_EQ(receipt.current, app_.desktop);
    EXPECT_NE(receipt.local.generation, 0u);
    EXPECT_EQ(receipt.local.inputEpoch, 0u);
    EXPECT_TRUE(RunHolds::activeFrameIntents(run_, receipt.sourceLedger).empty()) << "the settled frame is no longer owed";

    EXPECT_EQ(journalErrorOf([&] { review(pins); }), Case::recoveryOnly) << "write-once";
    EXPECT_EQ(readAll(run_ / Review::kReceiptName), bytes);
    EXPECT_EQ(observationRefusal(), Case::recoveryOnly) << "no longer active";
}

TEST_F(OriginalFrameReviewStepsTest, AnOriginalFrameReviewWritesAFormatOneReceipt) {
    change([](sim::SimState& state) { windowIn(state, 10).frame = {110, 80, 700, 500}; });
    review(pinsOf(Kind::currentOriginal));
    const auto receipt = Review::Receipt::fromJson(nlohmann::json::parse(readAll(run_ / Review::kReceiptName)));
    EXPECT_EQ(receipt.format, 1);
    EXPECT_FALSE(receipt.reviewKind.has_value());
    EXPECT_EQ(receipt.remainingFrameAuthority, "relinquished-current-original");
}

TEST_F(OriginalFrameReviewStepsTest, AWindowThatIsNotAnOrdinaryStandardWindowOnItsDesktopIsRefused) {
    const std::vector<std::pair<const char*, std::function<void(sim::Window&)>>> cases{
        {"in full screen", [](sim::Window& window) { window.fullscreen = true; }},
        {"a dialog", [](sim::Window& window) { window.subrole = "AXDialog"; }},
        {"on another layer", [](sim::Window& window) { window.layer = 3; }},
        {"also on a second desktop", [this](sim::Window& window) { window.spaces.insert(away_); }},
    };
    for (const auto& [name, alter] : cases) {
        const sim::Window saved = *simulatedMac().read().window(10);
        change([&, &alter = alter](sim::SimState& state) { alter(windowIn(state, 10)); });
        EXPECT_EQ(observationRefusal(), Case::invalidProof) << name;
        change([&](sim::SimState& state) { windowIn(state, 10) = saved; });
    }
    change([](sim::SimState& state) { state.setMinimized(10, true); });
    EXPECT_EQ(observationRefusal(), Case::invalidProof) << "minimised";
    change([](sim::SimState& state) { state.setMinimized(10, false); });
    change([&](sim::SimState& state) { state.setCurrentSpace(1, away_); });
    EXPECT_EQ(observationRefusal(), Case::invalidProof) << "the display shows another desktop";
    change([&](sim::SimState& state) { state.setCurrentSpace(1, app_.desktop); });
    EXPECT_NO_THROW(Review::observation(run_, frameID_, Kind::currentOwnerFrame));
}

TEST_F(OriginalFrameReviewStepsTest, AFramePinOfTheWrongShapeIsRefusedBeforeTheRunIsRead) {
    auto pins = pinsOf(Kind::currentOwnerFrame);
    pins.kind = Review::KindPin::currentOwnerFrame(std::string(63, 'a'));
    std::filesystem::remove(run_ / DurableJournal::kFileName);
    EXPECT_EQ(refusalOf(pins), Case::invalidProof);
}

TEST_F(OriginalFrameReviewStepsTest, PinsThatNoLongerHoldWriteNothing) {
    const auto pins = pinsOf(Kind::currentOwnerFrame);
    const std::vector<std::pair<const char*, std::function<void(Review::ReviewPins&)>>> cases{
        {"ledger", [](Review::ReviewPins& p) { p.ledgerSHA = std::string(64, '0'); }},
        {"observation", [](Review::ReviewPins& p) { p.observationSHA = std::string(64, '0'); }},
        {"current", [](Review::ReviewPins& p) { ++p.current; }},
        {"frame", [](Review::ReviewPins& p) { p.kind = Review::KindPin::currentOwnerFrame(std::string(64, '0')); }},
        {"reviewer", [](Review::ReviewPins& p) { p.reviewerSHA = std::string(64, '0'); }},
        {"earlier manifest", [](Review::ReviewPins& p) { p.original += " "; }},
    };
    for (const auto& [name, alter] : cases) {
        auto changed = pins;
        alter(changed);
        EXPECT_EQ(refusalOf(changed), Case::invalidProof) << name;
    }
    change([](sim::SimState& state) { windowIn(state, 10).frame = {151, 90, 640, 480}; });
    EXPECT_EQ(refusalOf(pins), Case::invalidProof) << "the owner moved the window after the inspection";
}

TEST_F(OriginalFrameReviewStepsTest, LocalInputDuringTheReviewCancelsItAndReleasesTheLock) {
    const auto pins = pinsOf(Kind::currentOwnerFrame);
    for (const uint32_t wait : {0u, 2u}) {
        keyAtTheEndOfWait(wait);
        const auto failure = failureOf(pins);
        ASSERT_TRUE(failure.has_value()) << "a key during wait " << wait;
        EXPECT_EQ(failure->value(), NativeSpaceFailure::Case::cancelled);
        EXPECT_STREQ(failure->what(), "Desktop arrangement yielded to input or a changed operation.");
        EXPECT_FALSE(receiptExists());
    }
    review(pins);
    EXPECT_TRUE(receiptExists());
}

TEST_F(OriginalFrameReviewStepsTest, ACancelledFirstWaitWritesNothingAndReleasesTheLock) {
    const auto pins = pinsOf(Kind::currentOwnerFrame);
    EXPECT_THROW(runTask(NativeOriginalFrameReview::review(run_, frameID_, pins, cancelledAtNextTurn())),
                 platform::CancellationError);
    EXPECT_FALSE(receiptExists());
    review(pins);
    EXPECT_TRUE(receiptExists()) << "the lock and the guard were released";
}

// A ledger whose receipt, with the ledger embedded in base64, passes the
// receipt limit: the review observes and validates, then refuses to write.
// Its confirmed moves (of windows long gone) each record a desktop of many
// windows, so the journal alone is near the limit.
class OversizedOriginalFrameReviewTest : public OriginalFrameReviewStepsTest {
protected:
    void SetUp() override {
        OriginalFrameScenario::SetUp();  // a run of its own, not the one journalRun makes
        Snapshot crowded{{Space{app_.desktop, 1, true}, Space{away_, 1, true}}, {}};
        for (uint32_t n = 0; n < 300; ++n) crowded.membership[window(1000 + n)] = {away_};
        Ledger ledger = ledgerOf({});
        for (uint32_t n = 0; ledger.encode().size() < 380'000; ++n) {
            Intent move = confirmedMove("9B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10", window(900 + n), app_.desktop, away_, crowded);
            move.id = platform::Uuid::random();
            ledger.intents.push_back(std::move(move));
        }
        FrameIntent frame;
        frame.id = platform::Uuid::random();
        frame.window = app_.window(10);
        frame.space = app_.desktop;
        frame.original = FrameBox::from(kOriginal10);
        frame.requested = FrameBox::from(kRequested10);
        frame.phase = IntentPhase::effectUnknown;
        ledger.frames = std::vector<FrameIntent>{frame};
        frameID_ = frame.id;
        writeFile(run_ / DurableJournal::kFileName, ledger.encode());
    }
};

TEST_F(OversizedOriginalFrameReviewTest, TheWriteIsRefusedWithBoundAndTheRunStaysHeld) {
    const auto pins = pinsOf(Kind::currentOriginal);
    EXPECT_EQ(refusalOf(pins), Case::bound);
    EXPECT_EQ(RunHolds::activeFrameIntents(run_, readAll(run_ / DurableJournal::kFileName)).size(), 1u);
}

}  // namespace

namespace {

// A run whose one frame write of window 10 was confirmed; the owner has
// since given the window another frame.
class ConfirmedFrameObservationTest : public OriginalFrameScenario {
protected:
    void SetUp() override {
        OriginalFrameScenario::SetUp();
        DurableJournal journal(run_, JournalOpening::createIfMissing, RunRetirementReceipts::check());
        frameID_ = journal.prepareFrame(app_.window(10), app_.desktop, kOriginal10, kRequested10);
        journal.markFrameUnknown(frameID_);
        journal.appliedFrame(frameID_, kRequested10);
        change([](sim::SimState& state) { windowIn(state, 10).frame = kOwnerFrame10; });
    }
};

TEST_F(ConfirmedFrameObservationTest, AConfirmedFrameIsObservedWhereverItsOwnerPutIt) {
    const auto observed = Review::observeConfirmedFrame(run_, frameID_);
    EXPECT_EQ(observed.frame, (FrameBox{150, 90, 640, 480}));
    EXPECT_EQ(observed.current, app_.desktop);
    EXPECT_EQ(observed.ledger, readAll(run_ / DurableJournal::kFileName));
    EXPECT_EQ(journalErrorOf([&] { Review::observeConfirmedFrame(run_, platform::Uuid::random()); }), Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { Review::observation(run_, frameID_, Kind::currentOwnerFrame); }), Case::invalidProof)
        << "a confirmed write is not what the original-frame review settles";
}

}  // namespace
