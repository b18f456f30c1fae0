#include "native/SpacesRuntime/retiring/NativeConfirmedFrameReviewSteps.h"

#include <algorithm>
#include <chrono>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/model/BaselinePin.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/retirements/NativeOwnerArrangementRetirement.h"
#include "native/SpacesRuntime/retiring/NativeOriginalFrameReviewSteps.h"
#include "native/SpacesRuntime/reviews/NativeConfirmedFrameReview.h"
#include "native/SpacesRuntime/reviews/NativeCurrentClosureReview.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewInputGuardScope.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/reviews/ReviewerAuthority.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/tasks/Clock.h"

namespace vantoro::NativeConfirmedFrameReview {
namespace {

namespace Original = NativeOriginalFrameReview;
namespace Closure = NativeCurrentClosureReview;
using Case = JournalError::Case;
using Guard = NativeDesktopVisitReview::InputGuardScope;
using Original::FrameObservation;

constexpr int kObservations = 4;
constexpr std::chrono::milliseconds kObservationPause{100};
constexpr std::chrono::milliseconds kFinalPause{1};

void require(bool condition) { JournalError::require(condition, Case::invalidProof); }

std::string frameHash(const FrameBox& frame) { return ReceiptFiles::hash(ReceiptFiles::encode(frame.toJson())); }

// One observation matching every pin, with no input counted.
FrameObservation pinnedRow(const std::filesystem::path& directory, const platform::Uuid& frameID, const ReviewPins& pins,
                           const Guard& guard) {
    FrameObservation observed = row(directory, frameID);
    guard.requireNoInput<NativeSpaceFailure>(NativeSpaceFailure::Case::cancelled);
    const std::string frame = frameHash(observed.frame);
    require(ReceiptFiles::hash(observed.ledger) == pins.ledgerSHA);
    require(BaselinePin::hash(observed.snapshot) == pins.observationSHA);
    require(frame == pins.frameSHA);
    return observed;
}

Receipt receiptOf(const std::filesystem::path& directory, const platform::Uuid& frameID, const ReviewPins& pins,
                  const std::string& osBuild, const FrameObservation& observed, const Ledger& view) {
    Receipt receipt;
    receipt.parentRun = Original::directoryID(directory);
    receipt.journalRun = view.run;
    receipt.frameID = frameID;
    receipt.sourceLedger = observed.ledger;
    receipt.sourceLedgerSHA256 = pins.ledgerSHA;
    receipt.reviewerSourceSHA256 = pins.reviewerSHA;
    receipt.originalSourceManifest = pins.original;
    receipt.originalSourceSHA256 = pins.originalSHA;
    receipt.osBuild = osBuild;
    receipt.historicalOutcome = kHistoricalOutcome;
    receipt.disposition = kDisposition;
    receipt.observation = observed.snapshot;
    receipt.observationSHA256 = pins.observationSHA;
    receipt.current = observed.current;
    receipt.observedFrame = observed.frame;
    receipt.local = ReviewerAuthority::ofThisProcess(JournalError(Case::invalidProof));
    return receipt;
}

// The display of the reviewed Space still shows it.
void requireShown(const Snapshot& observation, uint64_t current) {
    const Space* space = observation.firstSpace(current);
    require(space != nullptr);
    require(VTNativeSpaceBridge::currentSpace(space->display) == current);
}

size_t totalBytes(const std::map<std::string, std::string>& files) {
    size_t total = 0;
    for (const auto& [name, bytes] : files) total += bytes.size();
    return total;
}

QCoro::Task<void> reviewLocked(std::filesystem::path directory, platform::Uuid frameID, ReviewPins pins, std::string osBuild) {
    const Guard guard;
    const auto file = receiptPath(directory, frameID);
    JournalError::require(!SecureStorage::statNoFollow(file), Case::recoveryOnly);
    FrameObservation last;
    for (int pass = 1; pass <= kObservations; ++pass) {
        last = pinnedRow(directory, frameID, pins, guard);
        if (pass < kObservations) co_await platform::Clock::current().pause(kObservationPause);
    }
    const Ledger view = Original::source(last.ledger);
    const Receipt receipt = receiptOf(directory, frameID, pins, osBuild, last, view);
    validate(receipt, directory, view);
    require(Closure::receiptFiles(directory).size() < Closure::kMaxReceiptFiles);
    guard.requireNoInput<JournalError>(Case::invalidProof);
    co_await platform::Clock::current().pause(kFinalPause);
    guard.requireNoInput<NativeSpaceFailure>(NativeSpaceFailure::Case::cancelled);
    require(ReceiptFiles::hash(ReceiptFiles::read(directory / DurableJournal::kFileName)) == pins.ledgerSHA);
    const FrameIntent frame = selected(view, frameID);
    rawProof(last.snapshot, {{frame.window, last.frame}});
    requireShown(last.snapshot, last.current);
    guard.requireNoInput<NativeSpaceFailure>(NativeSpaceFailure::Case::cancelled);
    const std::string encoded = ReceiptFiles::encode(receipt.toJson());
    JournalError::require(totalBytes(Closure::receiptFiles(directory)) + encoded.size() <= Closure::kMaxReceiptBytes,
                          Case::bound);
    ReceiptFiles::write(receipt.toJson(), file);
}

}  // namespace

FrameObservation row(const std::filesystem::path& directory, const platform::Uuid& id) {
    JournalError::require(!NativeOwnerArrangementRetirement::completed(directory), Case::recoveryOnly);
    const auto front = platform::FrontmostApplication::current();
    require(front.has_value() && front->bundleIdentifier != platform::FrontmostApplication::kLoginWindow);
    selected(Original::source(ReceiptFiles::read(directory / DurableJournal::kFileName)), id);
    return Original::observeConfirmedFrame(directory, id);
}

std::string inspect(const std::filesystem::path& directory, const platform::Uuid& frameID) {
    const FrameObservation observed = row(directory, frameID);
    platform::JsonFields::OrderedJson inspection;
    inspection["current"] = std::to_string(observed.current);
    inspection["frameID"] = frameID.string();
    inspection["frameSHA256"] = frameHash(observed.frame);
    inspection["ledgerSHA256"] = ReceiptFiles::hash(observed.ledger);
    inspection["observationSHA256"] = BaselinePin::hash(observed.snapshot);
    return ReceiptFiles::encode(inspection);
}

QCoro::Task<void> review(std::filesystem::path directory, platform::Uuid frameID, ReviewPins pins) {
    Original::directoryID(directory);
    const auto host = NativeQualifiedStickyProvider::currentHost();
    require(pins.reviewerSHA == host.nativeSourceSHA256);
    require(ReceiptFiles::hash(pins.original) == pins.originalSHA);
    SpaceWriterLock lock;
    lock.acquire(directory, false);
    // Named first: a temporary inside a co_await expression is not safe with every compiler.
    auto reviewing = reviewLocked(std::move(directory), frameID, std::move(pins), host.osBuild);
    co_await reviewing;
}

}  // namespace vantoro::NativeConfirmedFrameReview
