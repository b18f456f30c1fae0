#include "native/SpacesRuntime/retiring/NativeOwnerArrangementRetirementSteps.h"

#include <unistd.h>

#include <chrono>

#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewInputGuardScope.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/JournalRequirements.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/tasks/Clock.h"

namespace vantoro::NativeOwnerArrangementRetirement {
namespace {

using Guard = NativeDesktopVisitReview::InputGuardScope;

constexpr std::chrono::milliseconds kWatchPause{100};
constexpr std::chrono::milliseconds kFinalPause{1};
constexpr int kWatchedObservations = 3;
// What the inspection tells the owner about the authority until the decision.
constexpr const char* kHeldAuthority = "still-held-until-explicit-owner-decision";

void requireNoLateInput(const Guard& guard) { guard.requireNoInput<NativeSpaceFailure>(NativeSpaceFailure::Case::cancelled); }

std::string fingerprintsHash(const std::map<std::string, std::string>& digests) {
    return ReceiptFiles::hash(ReceiptFiles::encode(platform::JsonFields::OrderedJson(digests)));
}

// The front app is the observed one and not the login window; the second
// question passes when it names no app or no identifier.
void requireObservedFront(int32_t frontPID) {
    const auto front = platform::FrontmostApplication::current();
    requireProof(front && front->pid == frontPID);
    const auto again = platform::FrontmostApplication::current();
    requireProof(!again || again->bundleIdentifier != platform::FrontmostApplication::kLoginWindow);
}

Receipt receiptOf(const std::filesystem::path& directory, const Context& run, const std::string& manifest,
                  const std::string& reviewerSHA, const std::string& osBuild, Observation observation,
                  const std::string& observationSHA) {
    const Pins& pins = Pins::current();
    Receipt receipt;
    receipt.parentRun = NativeOriginalFrameReview::directoryID(directory);
    receipt.journalRun = run.source.run;
    receipt.ledgerSHA256 = pins.ledgerSHA256;
    receipt.priorEmptyVisitsSHA256 = pins.priorEmptyVisitsSHA256;
    receipt.fingerprints = run.fingerprints;
    receipt.reviewerSourceManifest = manifest;
    receipt.reviewerSourceSHA256 = reviewerSHA;
    receipt.osBuild = osBuild;
    receipt.local = LocalSpaceAuthority{VTNativeSpaceBridge::processEpoch(::getpid()), 0};
    receipt.observation = std::move(observation);
    receipt.observationSHA256 = observationSHA;
    return receipt;
}

QCoro::Task<std::string> inspectLocked(std::filesystem::path directory) {
    JournalError::require(!completed(directory), JournalError::Case::recoveryOnly);
    const Context run = context(directory);
    const Observation observed = observe(run.source);
    const std::map<std::string, std::string> pins = {
        {"ledgerSHA256", Pins::current().ledgerSHA256},
        {"fingerprintsSHA256", fingerprintsHash(run.fingerprints)},
        {"observationSHA256", observationHash(observed)},
        {"current", std::to_string(observed.current)},
        {"currentAuthority", kHeldAuthority},
    };
    co_return ReceiptFiles::encode(platform::JsonFields::OrderedJson(pins));
}

QCoro::Task<void> retireLocked(std::filesystem::path directory, std::string fingerprintsSHA, std::string observationSHA,
                               std::string reviewerSHA, std::string manifest) {
    const auto host = NativeQualifiedStickyProvider::currentHost();
    const Guard guard;
    requireProof(reviewerSHA == host.nativeSourceSHA256 && ReceiptFiles::hash(manifest) == reviewerSHA);
    requireProof(!completed(directory));
    validateManifest(manifest);
    requireProof(VTNativeSpaceBridge::processEpoch(::getpid()) != 0);
    const Context run = context(directory);
    requireProof(fingerprintsHash(run.fingerprints) == fingerprintsSHA);

    for (int round = 0; round < kWatchedObservations; ++round) {
        const Observation watched = observe(run.source);
        guard.requireNoInput<JournalError>(JournalError::Case::invalidProof);
        requireProof(observationHash(watched) == observationSHA);
        auto pause = platform::Clock::current().pause(kWatchPause);
        co_await pause;
    }
    Observation last = observe(run.source);
    requireExclusiveNativeProcess();
    auto settle = platform::Clock::current().pause(kFinalPause);
    co_await settle;

    requireNoLateInput(guard);
    requireProof(observationHash(last) == observationSHA);
    requireProof(fingerprints(directory) == run.fingerprints);
    requireObservedFront(last.frontPID);
    requireProof(observationHash(observe(run.source)) == observationSHA);
    requireNoLateInput(guard);

    const Receipt receipt = receiptOf(directory, run, manifest, reviewerSHA, host.osBuild, std::move(last), observationSHA);
    ReceiptFiles::write(receipt.toJson(), directory / kReceiptName);
}

}  // namespace

QCoro::Task<std::string> inspect(std::filesystem::path directory) {
    co_return co_await withLocks(directory, [&] { return inspectLocked(directory); });
}

QCoro::Task<void> retire(std::filesystem::path directory, std::string fingerprintsSHA, std::string observationSHA,
                         std::string reviewerSHA, std::string manifest) {
    co_await withLocks(directory, [&] {
        return retireLocked(directory, std::move(fingerprintsSHA), std::move(observationSHA), std::move(reviewerSHA),
                            std::move(manifest));
    });
}

}  // namespace vantoro::NativeOwnerArrangementRetirement
