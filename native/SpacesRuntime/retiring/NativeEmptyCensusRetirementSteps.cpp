#include "native/SpacesRuntime/retiring/NativeEmptyCensusRetirementSteps.h"

#include <chrono>
#include <optional>

#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/model/BaselinePin.h"
#include "native/SpacesRuntime/model/DesktopSelectionIdentity.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewInputGuardScope.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewObservation.h"
#include "native/SpacesRuntime/reviews/ReviewerAuthority.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "platform/tasks/Clock.h"

namespace vantoro::NativeEmptyCensusRetirement {
namespace {

using Guard = NativeDesktopVisitReview::InputGuardScope;

constexpr std::chrono::milliseconds kRoundPause{100};
constexpr int kRounds = 3;

void requirePin(bool matches) { JournalError::require(matches, JournalError::Case::invalidProof); }
void requireNoInput(const Guard& guard) { guard.requireNoInput<NativeSpaceFailure>(NativeSpaceFailure::Case::cancelled); }

bool matchesPins(const Observation& observed, const CensusRetirementPins& pins) {
    return observed.current == pins.current && BaselinePin::hash(observed.snapshot) == pins.observationSHA;
}

Receipt receiptOf(std::string_view run, const Context& census, const CensusRetirementPins& pins, const std::string& osBuild,
                  Snapshot third) {
    Receipt receipt;
    receipt.parentRun = *platform::Uuid::parse(run);
    receipt.ledgerSHA256 = pins.visitSHA;
    receipt.intentsSHA256 = pins.intentsSHA;
    receipt.baselineSHA256 = pins.baselineSHA;
    receipt.extrasSHA256 = census.extras;
    receipt.originalSourceManifest = pins.originalManifest;
    receipt.originalSourceSHA256 = pins.originalSHA;
    receipt.reviewerSourceSHA256 = pins.reviewerSHA;
    receipt.osBuild = osBuild;
    receipt.observation = std::move(third);
    receipt.observationSHA256 = pins.observationSHA;
    receipt.current = pins.current;
    receipt.local = ReviewerAuthority::ofThisProcess(JournalError(JournalError::Case::invalidProof));
    return receipt;
}

}  // namespace

QCoro::Task<void> retire(std::string run, CensusRetirementPins pins) {
    const auto directory = directoryForRun(run);
    SpaceWriterLock lock;
    lock.acquire(directory, /*allowDirtySiblings=*/false);
    const Context census = context(directory);
    const auto host = NativeQualifiedStickyProvider::currentHost();
    requirePin(census.ledgerSHA256 == pins.visitSHA && census.intentsSHA256 == pins.intentsSHA);
    requirePin(BaselinePin::hash(census.ledger.baseline) == pins.baselineSHA && host.nativeSourceSHA256 == pins.reviewerSHA);

    const Guard guard;
    std::optional<Snapshot> previous;
    for (int round = 0; round < kRounds; ++round) {
        requireNoInput(guard);
        Observation observed = observation(directory);
        requirePin(matchesPins(observed, pins));
        requirePin(!previous || DesktopSelectionIdentity::unchangedContents(*previous, observed.snapshot));
        previous = std::move(observed.snapshot);
        auto pause = platform::Clock::current().pause(kRoundPause);
        co_await pause;
    }
    const Receipt receipt = receiptOf(run, census, pins, host.osBuild, std::move(*previous));
    validate(receipt, directory);
    auto turn = NativeDesktopVisitReview::yieldOnce();
    co_await turn;

    const Observation last = observation(directory);
    requireNoInput(guard);
    NativeSpaceFailure::require(matchesPins(last, pins), NativeSpaceFailure::Case::cancelled);
    validate(receipt, directory);
    requireNoInput(guard);
    ReceiptFiles::write(receipt.toJson(), directory / kReceiptName);
}

}  // namespace vantoro::NativeEmptyCensusRetirement
