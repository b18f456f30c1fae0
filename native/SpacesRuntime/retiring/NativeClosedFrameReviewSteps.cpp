#include "native/SpacesRuntime/retiring/NativeClosedFrameReviewSteps.h"

#include <algorithm>
#include <chrono>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewInputGuardScope.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/reviews/ReviewerAuthority.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/tasks/Clock.h"
#include "platform/mac/FrontmostApplication.h"

namespace vantoro::NativeClosedFrameReview {
namespace {

namespace Original = NativeOriginalFrameReview;
using Case = JournalError::Case;
using Guard = NativeDesktopVisitReview::InputGuardScope;

constexpr const char* kInspectionDisposition = "review-required-closed-frame";
constexpr int kPinnedObservations = 3;
constexpr std::chrono::milliseconds kObservationPause{100};
constexpr std::chrono::milliseconds kFinalPause{1};

void require(bool condition) { JournalError::require(condition, Case::invalidProof); }

// The run's journal and the frame intent a review of it may name.
struct RunRead {
    std::string ledger;
    Ledger view;
    FrameIntent frame;
};

RunRead readRun(const std::filesystem::path& directory, const platform::Uuid& frameID) {
    RunRead run;
    run.ledger = ReceiptFiles::read(directory / DurableJournal::kFileName);
    run.view = Original::source(run.ledger);
    run.frame = frame(run.view, frameID);
    return run;
}

// The frame intent is still owed after every receipt of the run.
void requireActive(const std::filesystem::path& directory, const RunRead& run) {
    const auto active = RunHolds::activeFrameIntents(directory, run.ledger);
    require(std::any_of(active.begin(), active.end(), [&](const FrameIntent& intent) { return intent.id == run.frame.id; }));
}

// One of the pinned observations: the display still shows the frame's Space,
// no input came, and it hashes to the operator's pin.
Observation pinnedObservation(const FrameIntent& frame, const std::string& observationSHA, const Guard& guard) {
    Observation observation = observe(frame, FrameSpaceRequirement::frameSpaceCurrent);
    guard.requireNoInput<JournalError>(Case::invalidProof);
    require(observationHash(observation) == observationSHA);
    return observation;
}

// What the last observation saw still stands: the frame's Space among the
// ordinary ones and shown by its display, the owner process unchanged, no
// login window in front.
void requireStillShown(const Observation& observation, const FrameIntent& frame) {
    const auto& spaces = observation.raw.spaces;
    const auto space =
        std::find_if(spaces.begin(), spaces.end(), [&](const Space& s) { return s.id == frame.space && s.ordinary; });
    require(space != spaces.end());
    require(VTNativeSpaceBridge::currentSpace(space->display) == frame.space);
    require(VTNativeSpaceBridge::processEpoch(frame.window.pid) == frame.window.processEpoch);
    const auto front = platform::FrontmostApplication::current();
    require(!front || front->bundleIdentifier != platform::FrontmostApplication::kLoginWindow);
}

struct Pins {
    std::string ledgerSHA;
    std::string observationSHA;
    std::string reviewerSHA;
};

Receipt receiptOf(const std::filesystem::path& directory, const RunRead& run, const std::string& owner, const Pins& pins,
                  const std::string& osBuild, Observation observation) {
    Receipt receipt;
    receipt.parentRun = Original::directoryID(directory);
    receipt.journalRun = run.view.run;
    receipt.frameID = run.frame.id;
    receipt.sourceLedger = run.ledger;
    receipt.sourceLedgerSHA256 = pins.ledgerSHA;
    receipt.ownerReceipt = owner;
    receipt.ownerReceiptSHA256 = ReceiptFiles::hash(owner);
    receipt.reviewerSourceSHA256 = pins.reviewerSHA;
    receipt.osBuild = osBuild;
    receipt.disposition = kDisposition;
    receipt.historicalReverseOutcome = kHistoricalReverseOutcome;
    receipt.observation = std::move(observation);
    receipt.observationSHA256 = pins.observationSHA;
    receipt.local = ReviewerAuthority::ofThisProcess(JournalError(Case::invalidProof));
    return receipt;
}

QCoro::Task<void> reviewLocked(std::filesystem::path directory, platform::Uuid frameID, Pins pins,
                               platform::CancellationToken cancellation) {
    JournalError::require(!bytesIfPresent(directory), Case::recoveryOnly);
    const Guard guard;
    const auto host = NativeQualifiedStickyProvider::currentHost();
    const RunRead run = readRun(directory, frameID);
    require(pins.reviewerSHA == host.nativeSourceSHA256);
    require(ReceiptFiles::hash(run.ledger) == pins.ledgerSHA);
    requireActive(directory, run);
    const auto ownerFile = directory / Original::kReceiptName;
    const std::string owner = ReceiptFiles::read(ownerFile);

    Observation recorded;
    for (int pass = 0; pass < kPinnedObservations; ++pass) {
        recorded = pinnedObservation(run.frame, pins.observationSHA, guard);
        co_await platform::Clock::current().pause(kObservationPause, cancellation);
    }
    guard.requireNoInput<NativeSpaceFailure>(NativeSpaceFailure::Case::cancelled);

    const Receipt receipt = receiptOf(directory, run, owner, pins, host.osBuild, std::move(recorded));
    validate(receipt, directory, run.view);
    const Observation last = observe(run.frame, FrameSpaceRequirement::frameSpaceCurrent);
    require(observationHash(last) == pins.observationSHA);
    co_await platform::Clock::current().pause(kFinalPause, cancellation);
    requireStillShown(last, run.frame);
    require(ReceiptFiles::read(directory / DurableJournal::kFileName) == run.ledger);
    require(ReceiptFiles::read(ownerFile) == owner);
    guard.requireNoInput<JournalError>(Case::invalidProof);
    ReceiptFiles::write(receipt.toJson(), directory / kReceiptName);
}

}  // namespace

std::string inspect(const std::filesystem::path& directory, const platform::Uuid& frameID) {
    Original::directoryID(directory);
    const RunRead run = readRun(directory, frameID);
    requireActive(directory, run);
    const Observation observation = observe(run.frame, FrameSpaceRequirement::frameSpaceCurrent);
    platform::JsonFields::OrderedJson inspection;
    inspection["disposition"] = kInspectionDisposition;
    inspection["frameID"] = run.frame.id.string();
    inspection["historicalReverseOutcome"] = kHistoricalReverseOutcome;
    inspection["ledgerSHA256"] = ReceiptFiles::hash(run.ledger);
    inspection["observationSHA256"] = observationHash(observation);
    return ReceiptFiles::encode(inspection);
}

QCoro::Task<void> review(std::filesystem::path directory, platform::Uuid frameID, std::string ledgerSHA,
                         std::string observationSHA, std::string reviewerSHA, platform::CancellationToken cancellation) {
    SpaceWriterLock lock;
    lock.acquire(directory, false);
    // Named first: a temporary aggregate inside a co_await expression is not safe with every compiler.
    Pins pins{std::move(ledgerSHA), std::move(observationSHA), std::move(reviewerSHA)};
    co_await reviewLocked(std::move(directory), frameID, std::move(pins), std::move(cancellation));
}

}  // namespace vantoro::NativeClosedFrameReview
