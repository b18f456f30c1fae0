#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>

#include "native/SpacesRuntime/ledger/DesktopVisitLedger.h"
#include "native/SpacesRuntime/model/BaselinePin.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/recovery/NativePartialFrameCorrection.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "platform/tasks/CancellationToken.h"
#include "tests/spaces/PartialFrameScenario.h"
#include "tests/support/CancelledAtNextTurn.h"

using namespace vantoro;
using namespace vantoro::testing;
namespace Partial = NativePartialFrameRestoreReview;
using Case = JournalError::Case;

namespace {

// The inspection, review and one-shot correction of the generated incident.
class PartialFrameCorrectionTest : public PartialFrameScenario {
protected:
    // Counts every accessibility write from now on (and lets each through).
    static constexpr uint32_t kUncounted = 1000;
    void countWrites() const {
        change([](sim::SimState& state) {
            SimScenario::addFault(state, "axSetAttribute", sim::FaultEffect::fail, nullptr, kUncounted);
        });
    }
    uint32_t writesCounted() const {
        const auto state = simulatedMac().read();
        const auto rule = std::find_if(state.faults.begin(), state.faults.end(),
                                       [](const sim::FaultRule& r) { return r.operation == "axSetAttribute"; });
        return rule == state.faults.end() ? kUncounted : kUncounted - rule->skip;
    }
    // A key press of the local user delivered when the `wait`-th pause ends (0 is the first).
    void keyAtTheEndOfWait(uint32_t wait) const {
        change([&](sim::SimState& state) {
            SimScenario::addFault(state, "inputEventDelivery", sim::FaultEffect::mutate,
                                  nlohmann::json::array({{{"command", "postInputEvent"}, {"type", 10}, {"pid", app_.editor}}}),
                                  wait);
        });
    }

    void reviewAsInspected() const { review(pinsOf(inspection())); }
    void correct(const std::string& receiptSHA) const { runTask(Partial::correct(run_, receiptSHA, reviewer(), incident())); }
    std::optional<NativeSpaceFailure::Case> failureOf(const std::function<void()>& step) const {
        try {
            step();
        } catch (const NativeSpaceFailure& failure) {
            return failure.value();
        }
        return std::nullopt;
    }
    FrameIntent partialIntent() const {
        Ledger ledger = NativeOriginalFrameReview::source(readAll(run_ / DurableJournal::kFileName));
        return *ledger.findFrameIntent(frameID_);
    }
    DesktopVisitLedger correctionJournal() const {
        return DesktopVisitJournal::decode(readAll(run_ / Partial::kCorrectionJournal));
    }
};

TEST_F(PartialFrameCorrectionTest, TheInspectionPrintsTheTenPinsOfTheIncidentOnlyAsItIs) {
    const auto printed = inspection();
    EXPECT_EQ(printed.size(), 10u);
    EXPECT_EQ(printed.at("current"), kSpace);
    EXPECT_EQ(printed.at("evidenceSHA256"), Partial::evidenceHash(Partial::evidence(incident()), incident()));
    EXPECT_EQ(printed.at("freshAuthority"), "review-required-position-only");
    EXPECT_EQ(printed.at("frameSHA256"), ReceiptFiles::hash(ReceiptFiles::encode(incident().observedPartial.toJson())));
    EXPECT_EQ(printed.at("historicalReverseOutcome"), "unknown");
    EXPECT_EQ(printed.at("ledgerSHA256"), ReceiptFiles::hash(readAll(run_ / DurableJournal::kFileName)));
    EXPECT_EQ(printed.at("observationSHA256"), BaselinePin::hash(Partial::observation(run_, incident()).snapshot));
    EXPECT_EQ(printed.at("observedFrame"), (nlohmann::json{{"height", 400.0}, {"width", 600.0}, {"x", 337.0}, {"y", 221.0}}));
    EXPECT_EQ(printed.at("ownerReceiptSHA256"), incident().ownerReceiptSHA256);
    EXPECT_EQ(printed.at("targetFrame"), (nlohmann::json{{"height", 400.0}, {"width", 600.0}, {"x", 300.0}, {"y", 200.0}}));

    const struct {
        const char* what;
        std::function<void(sim::SimState&)> change;
        std::function<void(sim::SimState&)> undo;
    } cases[] = {
        {"another display mode", [](sim::SimState& s) { mainDisplay(s).mode.modeID = 55; },
         [](sim::SimState& s) { mainDisplay(s).mode.modeID = kMode; }},
        {"the window one point off", [](sim::SimState& s) { windowIn(s, 20).frame.x += 1; },
         [](sim::SimState& s) { windowIn(s, 20).frame.x -= 1; }},
        {"the window already at its target", [](sim::SimState& s) { windowIn(s, 20).frame = toPlatform(kTarget20); },
         [](sim::SimState& s) { windowIn(s, 20).frame = kPartial20; }},
    };
    for (const auto& c : cases) {
        change(c.change);
        EXPECT_EQ(journalErrorOf([&] { inspection(); }), Case::invalidProof) << c.what;
        change(c.undo);
    }
    const auto other = NativeSpaceStorage::newRun();
    std::filesystem::copy_file(run_ / DurableJournal::kFileName, other / DurableJournal::kFileName);
    EXPECT_EQ(journalErrorOf([&] { Partial::inspect(other, incident()); }), Case::invalidProof) << "another run";
    EXPECT_EQ(inspection(), printed);
}

TEST_F(PartialFrameCorrectionTest, EvidenceOthersMayChangeIsRefused) {
    std::filesystem::permissions(evidenceRoot_ / "issued.json", std::filesystem::perms::group_write,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(journalErrorOf([&] { inspection(); }), Case::unsafeStorage);
    std::filesystem::permissions(evidenceRoot_ / "issued.json", std::filesystem::perms::group_write,
                                 std::filesystem::perm_options::remove);
    writeFile(evidenceRoot_ / "native-output.txt", "changed\n", 0644);
    EXPECT_EQ(journalErrorOf([&] { inspection(); }), Case::invalidProof) << "a file that no longer hashes to its pin";
}

TEST_F(PartialFrameCorrectionTest, TheReviewPinsTheIncidentAndHoldsTheRunOnce) {
    const auto printed = inspection();
    auto upper = pinsOf(printed);
    std::transform(upper.reviewerSHA.begin(), upper.reviewerSHA.end(), upper.reviewerSHA.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    EXPECT_EQ(journalErrorOf([&] { review(upper); }), Case::invalidProof) << "hashes are lower-case text";
    auto otherEvidence = pinsOf(printed);
    otherEvidence.evidenceSHA = std::string(64, '0');
    EXPECT_EQ(journalErrorOf([&] { review(otherEvidence); }), Case::invalidProof);
    EXPECT_FALSE(receiptExists());
    EXPECT_FALSE(Partial::requiresHold(run_));

    review(pinsOf(printed));
    const std::string bytes = readAll(run_ / Partial::kReceiptName);
    const auto receipt = Partial::Receipt::fromJson(nlohmann::json::parse(bytes));
    EXPECT_EQ(bytes, ReceiptFiles::encode(receipt.toJson())) << "canonical";
    EXPECT_EQ(receipt.freshAuthority, "one-shot-local-position-only");
    EXPECT_EQ(receipt.failedSourceManifest, kFailedManifest);
    EXPECT_EQ(receipt.evidence.size(), 7u);
    EXPECT_EQ(receipt.observedFrame, incident().observedPartial);
    EXPECT_NE(receipt.local.generation, 0u);
    EXPECT_TRUE(Partial::requiresHold(run_));
    EXPECT_TRUE(RunHolds::visitJournalsHold(run_));
    EXPECT_EQ(journalErrorOf([&] {
                  NativeSpacesSession session(run_, NativeSpacePolicy::ownerQualification);
                  runTask(session.restore(NativeSpacesSession::LocalAction::notAuthorized, [] { return std::nullopt; }));
              }),
              Case::recoveryOnly);
    EXPECT_EQ(frameOf(20), kPartial20);

    // A second review is refused before it looks at the desktop: even with another mode shown.
    change([](sim::SimState& s) { mainDisplay(s).mode.modeID = 55; });
    EXPECT_EQ(journalErrorOf([&] { review(pinsOf(printed)); }), Case::recoveryOnly);
    EXPECT_EQ(readAll(run_ / Partial::kReceiptName), bytes);
}

TEST_F(PartialFrameCorrectionTest, InputDuringTheReviewWritesNothing) {
    const auto pins = pinsOf(inspection());
    keyAtTheEndOfWait(1);
    EXPECT_EQ(failureOf([&] { review(pins); }), NativeSpaceFailure::Case::cancelled);
    EXPECT_FALSE(receiptExists());
    review(pins);
    EXPECT_TRUE(receiptExists()) << "the lock was released";
}

TEST_F(PartialFrameCorrectionTest, ACancelledFirstWaitOfTheReviewWritesNothingAndReleasesTheLock) {
    const auto pins = pinsOf(inspection());
    EXPECT_THROW(runTask(Partial::review(run_, pins, incident(), cancelledAtNextTurn())), platform::CancellationError);
    EXPECT_FALSE(receiptExists());
    review(pins);
    EXPECT_TRUE(receiptExists()) << "the lock was released";
}

TEST_F(PartialFrameCorrectionTest, ACorrectionMovesTheWindowOnceAndReleasesTheRun) {
    reviewAsInspected();
    const std::string receipt = receiptSHA();
    EXPECT_EQ(journalErrorOf([&] { correct(ReceiptFiles::hash("{}")); }), Case::invalidProof) << "another receipt";
    EXPECT_FALSE(correctionBegun());

    countWrites();
    correct(receipt);
    EXPECT_EQ(writesCounted(), 1u) << "the position only, once";
    EXPECT_EQ(frameOf(20), toPlatform(kTarget20));
    EXPECT_EQ(frameOf(10), kOwnerFrame10);
    EXPECT_FALSE(Partial::requiresHold(run_));
    EXPECT_FALSE(RunHolds::visitJournalsHold(run_));
    EXPECT_TRUE(partialIntent().restored);
    EXPECT_EQ(correctionJournal().frameRestores, (std::map<platform::Uuid, bool>{{frameID_, true}}));
    EXPECT_EQ(receiptSHA(), receipt);

    EXPECT_EQ(journalErrorOf([&] { correct(receipt); }), Case::invalidProof) << "a second correction";
    EXPECT_EQ(journalErrorOf([&] { reviewAsInspected(); }), Case::invalidProof) << "nothing left to inspect";
    EXPECT_EQ(journalErrorOf([&] { review(Partial::ReviewPins{}); }), Case::recoveryOnly) << "a second review";
    EXPECT_EQ(writesCounted(), 1u);
}

TEST_F(PartialFrameCorrectionTest, ACorrectionOnAnotherDisplayModeIsRefusedBeforeAnyEffect) {
    reviewAsInspected();
    change([](sim::SimState& s) { mainDisplay(s).mode.modeID = 55; });
    countWrites();
    EXPECT_EQ(journalErrorOf([&] { correct(receiptSHA()); }), Case::invalidProof);
    EXPECT_EQ(writesCounted(), 0u);
    EXPECT_FALSE(correctionBegun());
    EXPECT_TRUE(Partial::requiresHold(run_));

    change([](sim::SimState& s) { mainDisplay(s).mode.modeID = kMode; });
    correct(receiptSHA());
    EXPECT_EQ(frameOf(20), toPlatform(kTarget20)) << "refused before the journal existed, so it may still run";
}

TEST_F(PartialFrameCorrectionTest, InputOnceTheCorrectionBeganLeavesTheRunHeld) {
    reviewAsInspected();
    countWrites();
    // The correction's first pause comes after it journalled its begin.
    keyAtTheEndOfWait(0);
    EXPECT_EQ(failureOf([&] { correct(receiptSHA()); }), NativeSpaceFailure::Case::cancelled);
    EXPECT_EQ(writesCounted(), 0u);
    EXPECT_EQ(frameOf(20), kPartial20);
    EXPECT_EQ(correctionJournal().frameRestores, (std::map<platform::Uuid, bool>{{frameID_, false}}));
    EXPECT_TRUE(Partial::requiresHold(run_));
    EXPECT_FALSE(partialIntent().restored);
    EXPECT_EQ(journalErrorOf([&] { correct(receiptSHA()); }), Case::recoveryOnly) << "the correction journal exists";
    EXPECT_EQ(writesCounted(), 0u);
}

}  // namespace
