#include "native/SpacesRuntime/retiring/NativeOriginalFrameReviewSteps.h"

#include <algorithm>
#include <chrono>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/model/BaselinePin.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewInputGuardScope.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReviewObservation.h"
#include "native/SpacesRuntime/reviews/ReviewerAuthority.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "platform/tasks/Clock.h"

namespace vantoro::NativeOriginalFrameReview {
namespace {

using Case = JournalError::Case;
using Guard = NativeDesktopVisitReview::InputGuardScope;

constexpr int kPausedObservations = 3;
constexpr std::chrono::milliseconds kObservationPause{100};
constexpr size_t kPinLength = 64;
constexpr const char* kHistoricalOutcome = "unknown";
constexpr const char* kReviewRequired = "review-required";

void require(bool condition) { JournalError::require(condition, Case::invalidProof); }

std::string readLedger(const std::filesystem::path& directory) {
    return ReceiptFiles::read(directory / DurableJournal::kFileName);
}

bool owed(const std::filesystem::path& directory, const std::string& ledger, const platform::Uuid& id) {
    const auto active = RunHolds::activeFrameIntents(directory, ledger);
    return std::any_of(active.begin(), active.end(), [&](const FrameIntent& frame) { return frame.id == id; });
}

bool validFrame(const FrameBox& frame) { return frame.finite(); }

// The one confirmed plain frame write `id` of the ledger, with a whole window identity and valid frames.
FrameIntent confirmedFrame(const Ledger& source, const platform::Uuid& id) {
    const std::vector<FrameIntent> frames = source.frameIntents();
    require(std::count_if(frames.begin(), frames.end(), [&](const FrameIntent& f) { return f.id == id; }) == 1);
    const FrameIntent frame = *std::find_if(frames.begin(), frames.end(), [&](const FrameIntent& f) { return f.id == id; });
    const Window& window = frame.window;
    require(frame.phase == IntentPhase::confirmed && !frame.moveRestoreOf);
    require(window.pid > 0 && window.id != 0 && window.processEpoch != 0);
    require(validFrame(frame.original) && validFrame(frame.requested));
    return frame;
}

const char* remainingAuthority(ReviewKind kind) {
    return kind == ReviewKind::currentOriginal ? "relinquished-current-original" : "relinquished-current-owner-frame";
}

std::string frameHash(const FrameBox& frame) { return ReceiptFiles::hash(ReceiptFiles::encode(frame.toJson())); }

// The review's first check, before it takes any lock: a frame pin exactly
// where its kind needs one (a current-original review takes none).
void requirePinShape(const KindPin& kind) {
    if (kind.kind() == ReviewKind::currentOriginal) {
        require(!kind.frameSHA());
    } else {
        require(kind.frameSHA() && kind.frameSHA()->size() == kPinLength);
    }
}

// One observation of the review between two input checks, held to every pin.
FrameObservation pinnedObservation(const std::filesystem::path& directory, const platform::Uuid& frameID, const ReviewPins& pins,
                                   const Guard& guard) {
    guard.requireNoInput<NativeSpaceFailure>(NativeSpaceFailure::Case::cancelled);
    FrameObservation observed = observation(directory, frameID, pins.kind.kind());
    guard.requireNoInput<NativeSpaceFailure>(NativeSpaceFailure::Case::cancelled);
    require(ReceiptFiles::hash(observed.ledger) == pins.ledgerSHA);
    require(observed.current == pins.current);
    require(BaselinePin::hash(observed.snapshot) == pins.observationSHA);
    require(!pins.kind.frameSHA() || frameHash(observed.frame) == *pins.kind.frameSHA());
    return observed;
}

Receipt receiptOf(const platform::Uuid& run, const platform::Uuid& frameID, const ReviewPins& pins, const std::string& osBuild,
                  const FrameObservation& latest) {
    const ReviewKind kind = pins.kind.kind();
    Receipt receipt;
    receipt.format = kind == ReviewKind::currentOriginal ? 1 : 2;
    receipt.parentRun = run;
    receipt.journalRun = source(latest.ledger).run;
    receipt.frameID = frameID;
    receipt.sourceLedger = latest.ledger;
    receipt.sourceLedgerSHA256 = pins.ledgerSHA;
    receipt.originalSourceManifest = pins.original;
    receipt.originalSourceSHA256 = pins.originalSHA;
    receipt.reviewerSourceSHA256 = pins.reviewerSHA;
    receipt.osBuild = osBuild;
    receipt.historicalOutcome = kHistoricalOutcome;
    receipt.remainingFrameAuthority = remainingAuthority(kind);
    receipt.observation = latest.snapshot;
    receipt.observationSHA256 = pins.observationSHA;
    receipt.current = pins.current;
    receipt.observedFrame = latest.frame;
    receipt.local = ReviewerAuthority::ofThisProcess(JournalError(Case::invalidProof));
    if (kind == ReviewKind::currentOwnerFrame) receipt.reviewKind = kind;
    return receipt;
}

QCoro::Task<void> reviewLocked(std::filesystem::path directory, platform::Uuid run, platform::Uuid frameID, ReviewPins pins,
                               platform::CancellationToken cancellation) {
    JournalError::require(!SecureStorage::statNoFollow(directory / kReceiptName), Case::recoveryOnly);
    const auto host = NativeQualifiedStickyProvider::currentHost();
    const Guard guard;
    require(host.nativeSourceSHA256 == pins.reviewerSHA);
    require(ReceiptFiles::hash(pins.original) == pins.originalSHA);

    FrameObservation latest;
    for (int pass = 0; pass < kPausedObservations; ++pass) {
        latest = pinnedObservation(directory, frameID, pins, guard);
        co_await platform::Clock::current().pause(kObservationPause, cancellation);
    }
    guard.requireNoInput<NativeSpaceFailure>(NativeSpaceFailure::Case::cancelled);
    const Receipt receipt = receiptOf(run, frameID, pins, host.osBuild, latest);
    validate(receipt, directory, source(latest.ledger));
    pinnedObservation(directory, frameID, pins, guard);
    ReceiptFiles::write(receipt.toJson(), directory / kReceiptName);
}

}  // namespace

FrameObservation observation(const std::filesystem::path& directory, const platform::Uuid& id, ReviewKind kind) {
    directoryID(directory);
    const std::string ledger = readLedger(directory);
    const FrameIntent frame = selected(source(ledger), id);
    JournalError::require(owed(directory, ledger, id), Case::recoveryOnly);
    return observeFrame(ledger, frame, kind);
}

FrameObservation observeConfirmedFrame(const std::filesystem::path& directory, const platform::Uuid& id) {
    directoryID(directory);
    const std::string ledger = readLedger(directory);
    const FrameIntent frame = confirmedFrame(source(ledger), id);
    require(owed(directory, ledger, id));
    return observeFrame(ledger, frame, ReviewKind::currentOwnerFrame);
}

std::string inspect(const std::filesystem::path& directory, const platform::Uuid& frameID, ReviewKind kind) {
    const FrameObservation observed = observation(directory, frameID, kind);
    const FrameIntent frame = selected(source(observed.ledger), frameID);
    const std::string encodedFrame = ReceiptFiles::encode(observed.frame.toJson());
    platform::JsonFields::OrderedJson inspection;
    inspection["current"] = observed.current;
    inspection["frameID"] = frameID.string();
    inspection["frameSHA256"] = ReceiptFiles::hash(encodedFrame);
    inspection["historicalOutcome"] = kHistoricalOutcome;
    inspection["ledgerSHA256"] = ReceiptFiles::hash(observed.ledger);
    inspection["observationSHA256"] = BaselinePin::hash(observed.snapshot);
    inspection["observedFrame"] = platform::JsonFields::OrderedJson::parse(encodedFrame);
    inspection["observedOriginal"] = encodedFrame == ReceiptFiles::encode(frame.original.toJson());
    inspection["remainingFrameAuthority"] = kReviewRequired;
    inspection["reviewKind"] = rawValue(kind);
    return ReceiptFiles::encode(inspection);
}

QCoro::Task<void> review(std::filesystem::path directory, platform::Uuid frameID, ReviewPins pins,
                         platform::CancellationToken cancellation) {
    requirePinShape(pins.kind);
    const platform::Uuid run = directoryID(directory);
    SpaceWriterLock lock;
    lock.acquire(directory, false);
    auto locked = reviewLocked(std::move(directory), run, frameID, std::move(pins), std::move(cancellation));
    co_await locked;
}

}  // namespace vantoro::NativeOriginalFrameReview
