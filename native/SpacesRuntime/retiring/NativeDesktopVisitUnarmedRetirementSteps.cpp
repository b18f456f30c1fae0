#include "native/SpacesRuntime/retiring/NativeDesktopVisitUnarmedRetirementSteps.h"

#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"
#include "native/SpacesRuntime/model/BaselinePin.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewObservation.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitUnarmedRetirement.h"
#include "native/SpacesRuntime/reviews/ReviewerAuthority.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"

namespace vantoro::NativeDesktopVisitUnarmedRetirement {
namespace {

namespace Review = NativeDesktopVisitReview;

void requirePin(bool matches) { JournalError::require(matches, JournalError::Case::invalidProof); }

Receipt receiptOf(const UnarmedReturnPins& pins, const Snapshot& first, const NativeFullscreenSource& source,
                  const std::string& osBuild, const LocalSpaceAuthority& local) {
    Receipt receipt;
    receipt.parentReviewSHA256 = pins.reviewSHA;
    receipt.requestSHA256 = pins.requestSHA;
    receipt.visitsSHA256 = pins.visitsSHA;
    receipt.intentsSHA256 = pins.intentsSHA;
    receipt.historicalOutcome = kHistoricalOutcome;
    receipt.remainingAuthority = kRemainingAuthority;
    receipt.preparationOutcome = kPreparationOutcome;
    receipt.observation = first;
    receipt.observationSHA256 = pins.observationSHA;
    receipt.current = pins.current;
    receipt.navigationFrame = NativeFullscreenCaptureSource::retainedNavigationIdentity(source, first);
    receipt.reviewerSourceSHA256 = pins.reviewerSHA;
    receipt.osBuild = osBuild;
    receipt.local = local;
    return receipt;
}

}  // namespace

QCoro::Task<void> retire(std::filesystem::path directory, UnarmedReturnPins pins, platform::CancellationToken cancellation) {
    SpaceWriterLock lock;
    lock.acquire(directory, /*allowDirtySiblings=*/false);
    const Context proven = context(directory, pins.reviewSHA, pins.requestSHA, pins.visitsSHA, pins.intentsSHA);
    const auto host = NativeQualifiedStickyProvider::currentHost();
    const DesktopVisitLedger parent = Review::parent(directory, proven.review.filename).ledger;
    requirePin(host.nativeSourceSHA256 == pins.reviewerSHA && host.osBuild == proven.review.osBuild);

    const Review::InputGuardScope guard;
    NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    const Snapshot first = adapter.snapshot();
    const LocalSpaceAuthority local = ReviewerAuthority::ofThisProcess(JournalError(JournalError::Case::invalidProof));
    requirePin(BaselinePin::hash(first) == pins.observationSHA);
    requirePin(Review::admitsOwnerObservation(parent.baseline, first, proven.review.source, parent.display, pins.current));
    auto observations = Review::threeConfirmingObservations(
        adapter, guard, Review::ConfirmedDesktop{parent.display, pins.current, first, proven.review.source}, cancellation);
    co_await observations;

    const Receipt receipt = receiptOf(pins, first, proven.review.source, host.osBuild, local);
    validate(receipt, directory);
    auto turn = Review::yieldOnce();
    co_await turn;
    guard.requireNoInput<NativeSpaceFailure>(NativeSpaceFailure::Case::cancelled);
    ReceiptFiles::write(receipt.toJson(), proven.child / Review::kUnarmedRetirement);
}

}  // namespace vantoro::NativeDesktopVisitUnarmedRetirement
