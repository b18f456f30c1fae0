#include "native/SpacesRuntime/retiring/NativeDesktopVisitReviewSteps.h"

#include <sys/stat.h>

#include <chrono>
#include <memory>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"
#include "native/SpacesRuntime/model/BaselinePin.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/retiring/NativeDesktopVisitUnarmedRetirementSteps.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewObservation.h"
#include "native/SpacesRuntime/reviews/ReviewerAuthority.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/visits/NativeDesktopVisitAdapter.h"
#include "native/SpacesRuntime/visits/RestoreDesktopVisit.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/tasks/Clock.h"

namespace vantoro::NativeDesktopVisitReview {
namespace {

using Case = JournalError::Case;

// How long after its request the return may still press.
constexpr std::chrono::seconds kReturnWindow{10};

void requirePin(bool matches) { JournalError::require(matches, Case::invalidProof); }

LocalSpaceAuthority reviewerAuthority() { return ReviewerAuthority::ofThisProcess(JournalError(Case::invalidProof)); }

void takeWriterLock(SpaceWriterLock& lock, const std::filesystem::path& directory) {
    lock.acquire(directory, /*allowDirtySiblings=*/false);
}

// The review's pins against the run as read under the lock and this build.
void requireReviewPins(const ParentRun& run, const ReviewPins& pins, const NativeQualifiedStickyProvider::Host& host) {
    requirePin(ReceiptFiles::hash(run.visitBytes) == pins.visitSHA256);
    requirePin(ReceiptFiles::hash(run.intentsBytes) == pins.intentsSHA256);
    requirePin(BaselinePin::hash(run.ledger.baseline) == pins.baselineSHA256);
    requirePin(ReceiptFiles::hash(pins.originalManifest) == pins.originalSourceSHA256);
    requirePin(host.nativeSourceSHA256 == pins.reviewerSourceSHA256);
}

Review receiptOf(const std::filesystem::path& directory, const ParentRun& run, const ReviewPins& pins, const std::string& osBuild,
                 const NativeFullscreenSource& source, const Snapshot& last, const LocalSpaceAuthority& local) {
    Review receipt;
    receipt.format = 3;
    receipt.parentRun = *platform::Uuid::parse(runName(directory));
    receipt.filename = DesktopVisitJournal::kSingletonVisits;
    receipt.visitSHA256 = pins.visitSHA256;
    receipt.intentsSHA256 = pins.intentsSHA256;
    receipt.baselineSHA256 = pins.baselineSHA256;
    receipt.parentExtraSHA256 = extras(directory);
    receipt.originalSourceManifest = pins.originalManifest;
    receipt.originalSourceSHA256 = pins.originalSourceSHA256;
    receipt.reviewerSourceSHA256 = pins.reviewerSourceSHA256;
    receipt.osBuild = osBuild;
    receipt.historicalOutcome = "unknown";
    receipt.remainingOldAuthority = "relinquished";
    receipt.source = source;
    receipt.navigationFrame = NativeFullscreenCaptureSource::retainedNavigationIdentity(source, last);
    receipt.observation = last;
    receipt.current = pins.expectedCurrent;
    receipt.childRun = platform::Uuid::random();
    receipt.local = local;
    receipt.historicalTarget = run.ledger.visits.front().to;
    receipt.observationSHA256 = pins.expectedObservationSHA256;
    return receipt;
}

// The fresh return runs on the build and operating system that reviewed.
void requireReturnPins(const StoredReview& stored, const std::string& reviewSHA256, const std::string& reviewerSourceSHA256,
                       const NativeQualifiedStickyProvider::Host& host) {
    requirePin(ReceiptFiles::hash(stored.bytes) == reviewSHA256);
    requirePin(host.nativeSourceSHA256 == reviewerSourceSHA256);
    requirePin(stored.review.reviewerSourceSHA256 == host.nativeSourceSHA256);
    requirePin(stored.review.osBuild == host.osBuild);
}

// The child run, made now and only now: any failure, an existing directory
// above all, means a return was or is being made there.
void makeChildRun(const std::filesystem::path& child) {
    JournalError::require(::mkdir(child.c_str(), 0700) == 0, Case::recoveryOnly);
}

// The navigator's selection of the original Space. The adapter's own checks
// of `valid` refuse before its press hooks as `cancelled`; with no visit
// journaled and `valid` false that is the refusal without a press the return
// owes its operator as JournalError::unresolved.
QCoro::Task<void> selectOriginal(RestoreDesktopVisit& navigator, uint64_t original, RestoreDesktopVisit::Valid valid,
                                 platform::CancellationToken cancellation) {
    bool refusedUnpressed = false;
    try {
        auto select = navigator.select(original, /*navigationOnly=*/false, valid, cancellation);
        co_await select;
    } catch (const NativeSpaceFailure& failure) {
        refusedUnpressed =
            failure.value() == NativeSpaceFailure::Case::cancelled && navigator.journal().ledger().visits.empty() && !valid();
        if (!refusedUnpressed) throw;
    }
    if (refusedUnpressed) throw JournalError(Case::unresolved);
}

// Whether the exact accessibility read of the source succeeds; its failure is only recorded.
bool exactlyRead(const NativeFullscreenSource& source) {
    try {
        NativeFullscreenCaptureSource::exactOffscreenRead(source);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

QCoro::Task<void> review(std::filesystem::path directory, ReviewPins pins, platform::CancellationToken cancellation) {
    SpaceWriterLock lock;
    takeWriterLock(lock, directory);
    const ParentRun run = parent(directory, DesktopVisitJournal::kSingletonVisits);
    const auto host = NativeQualifiedStickyProvider::currentHost();
    requireReviewPins(run, pins, host);
    const NativeFullscreenSource source = sourceOf(run.ledger);

    const InputGuardScope guard;
    NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    const LocalSpaceAuthority local = reviewerAuthority();
    const Snapshot first = adapter.snapshot();
    requirePin(BaselinePin::hash(first) == pins.expectedObservationSHA256);
    requirePin(admitsOwnerObservation(run.ledger.baseline, first, source, run.ledger.display, pins.expectedCurrent));
    auto observations = threeConfirmingObservations(
        adapter, guard, ConfirmedDesktop{run.ledger.display, pins.expectedCurrent, first, source}, cancellation);
    const Snapshot last = co_await observations;

    const Review receipt = receiptOf(directory, run, pins, host.osBuild, source, last, local);
    validate(receipt, directory, DesktopVisitJournal::kSingletonVisits);
    auto turn = yieldOnce();
    co_await turn;
    guard.requireNoInput<NativeSpaceFailure>(NativeSpaceFailure::Case::cancelled);
    ReceiptFiles::write(receipt.toJson(), directory / kReviewReceipt);
}

QCoro::Task<void> freshReturn(std::filesystem::path directory, std::string reviewSHA256, std::string reviewerSourceSHA256,
                              platform::CancellationToken cancellation) {
    SpaceWriterLock lock;
    takeWriterLock(lock, directory);
    const StoredReview stored = readReview(directory);
    const Review& review = stored.review;
    const DesktopVisitLedger held = validate(review, directory, review.filename);
    const auto host = NativeQualifiedStickyProvider::currentHost();
    const auto child = childRunOf(directory, review);
    JournalError::require(!ReceiptFiles::existsFollowingLinks(child / kUnarmedRetirement), Case::recoveryOnly);
    requireReturnPins(stored, reviewSHA256, reviewerSourceSHA256, host);

    const InputGuardScope guard;
    NativeSpaceAdapter adapter(NativeSpacePolicy::ownerQualification, std::nullopt);
    const LocalSpaceAuthority local = reviewerAuthority();
    auto observationsBefore = threeConfirmingObservations(
        adapter, guard, ConfirmedDesktop{held.display, review.current, review.observation, review.source}, cancellation);
    const Snapshot before = co_await observationsBefore;

    makeChildRun(child);
    const DurableJournal emptyJournal(child, JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const ReturnRequest request{1,      reviewSHA256, review.parentRun,    review.current, held.original,
                                before, local,        reviewerSourceSHA256};
    ReceiptFiles::write(request.toJson(), child / kReturnRequest);

    platform::Clock& clock = platform::Clock::current();
    const uint64_t limit = clock.uptimeNanoseconds() + std::chrono::nanoseconds(kReturnWindow).count();
    const auto valid = [&guard, &clock, limit, cancellation] {
        return guard.epoch() == 0 && clock.uptimeNanoseconds() < limit && !cancellation.isCancelled();
    };
    RestoreDesktopVisit navigator(std::make_shared<NativeDesktopVisitAdapter>(adapter), child, held.display,
                                  DesktopVisitJournal::kRestoreVisits, /*navigationOnly=*/false, RunRetirementReceipts::check());
    auto selection = selectOriginal(navigator, held.original, valid, cancellation);
    co_await selection;

    auto observationsAfter = threeConfirmingObservations(
        adapter, guard, ConfirmedDesktop{held.display, held.original, before, review.source}, cancellation);
    const Snapshot after = co_await observationsAfter;
    ReturnComplete complete;
    complete.reviewSHA256 = reviewSHA256;
    complete.after = after;
    complete.observedCurrent = held.original;
    complete.reviewerSourceSHA256 = reviewerSourceSHA256;
    complete.navigationFrame = NativeFullscreenCaptureSource::retainedNavigationIdentity(review.source, after);
    complete.actualAXFullscreenVerified = exactlyRead(review.source);
    auto turn = yieldOnce();
    co_await turn;
    NativeSpaceFailure::require(guard.epoch() == 0 && VTNativeSpaceBridge::currentSpace(held.display) == held.original,
                                NativeSpaceFailure::Case::cancelled);
    complete.requestSHA256 = ReceiptFiles::hash(ReceiptFiles::read(child / kReturnRequest));
    ReceiptFiles::write(complete.toJson(), child / kReturnComplete);
}

QCoro::Task<void> retireUnarmedReturn(std::filesystem::path directory,
                                      NativeDesktopVisitUnarmedRetirement::UnarmedReturnPins pins) {
    auto retirement = NativeDesktopVisitUnarmedRetirement::retire(std::move(directory), std::move(pins));
    co_await retirement;
}

}  // namespace vantoro::NativeDesktopVisitReview
