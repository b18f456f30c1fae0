#include "native/SpacesRuntime/retiring/NativeCensusReturnRetirementSteps.h"

#include <chrono>

#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/model/BaselinePin.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewInputGuardScope.h"
#include "native/SpacesRuntime/reviews/ReviewerAuthority.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "platform/tasks/Clock.h"

namespace vantoro::NativeCensusReturnRetirement {
namespace {

using Guard = NativeDesktopVisitReview::InputGuardScope;

constexpr std::chrono::milliseconds kRoundPause{100};
constexpr int kRounds = 3;

void requirePin(bool matches) { JournalError::require(matches, JournalError::Case::invalidProof); }
void requireUnchanged(bool matches) { NativeSpaceFailure::require(matches, NativeSpaceFailure::Case::cancelled); }

bool matchesPins(const Observation& observed, const CensusRetirementPins& pins) {
    return observed.current == pins.current && BaselinePin::hash(observed.snapshot) == pins.observationSHA;
}

Receipt receiptOf(const std::filesystem::path& directory, const Context& run, const CensusRetirementPins& pins,
                  const std::string& osBuild, Observation third) {
    Receipt receipt;
    receipt.parentRun = *platform::Uuid::parse(RunPaths::standardized(directory).filename().string());
    receipt.visitSHA256 = run.visitSHA256;
    receipt.intentsSHA256 = run.intentsSHA256;
    receipt.baselineSHA256 = pins.baselineSHA;
    receipt.extrasSHA256 = run.extras;
    receipt.originalSourceManifest = pins.originalManifest;
    receipt.originalSourceSHA256 = pins.originalSHA;
    receipt.reviewerSourceSHA256 = pins.reviewerSHA;
    receipt.osBuild = osBuild;
    receipt.source = third.source;
    receipt.observation = std::move(third.snapshot);
    receipt.observationSHA256 = pins.observationSHA;
    receipt.current = pins.current;
    receipt.removed = std::move(third.removed);
    receipt.local = ReviewerAuthority::ofThisProcess(JournalError(JournalError::Case::invalidProof));
    receipt.added = std::move(third.added);
    return receipt;
}

}  // namespace

QCoro::Task<void> retire(std::filesystem::path directory, CensusRetirementPins pins) {
    SpaceWriterLock lock;
    lock.acquire(directory, /*allowDirtySiblings=*/false);
    const Context run = context(directory);
    const auto host = NativeQualifiedStickyProvider::currentHost();
    requirePin(run.visitSHA256 == pins.visitSHA && run.intentsSHA256 == pins.intentsSHA);
    requirePin(BaselinePin::hash(run.ledger.baseline) == pins.baselineSHA);
    requirePin(ReceiptFiles::hash(pins.originalManifest) == pins.originalSHA && host.nativeSourceSHA256 == pins.reviewerSHA);

    const Guard guard;
    Observation third;
    for (int round = 0; round < kRounds; ++round) {
        guard.requireNoInput<NativeSpaceFailure>(NativeSpaceFailure::Case::cancelled);
        third = observe(directory);
        requirePin(matchesPins(third, pins));
        auto pause = platform::Clock::current().pause(kRoundPause);
        co_await pause;
    }
    const Receipt receipt = receiptOf(directory, run, pins, host.osBuild, std::move(third));
    validate(receipt, directory);

    const Observation last = observe(directory);
    requireUnchanged(guard.epoch() == 0 && matchesPins(last, pins));
    ReceiptFiles::write(receipt.toJson(), directory / kReceiptName);
}

}  // namespace vantoro::NativeCensusReturnRetirement
