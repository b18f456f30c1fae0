#include "native/SpacesRuntime/retiring/NativePartialFrameRestoreReviewSteps.h"

#include <chrono>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/model/BaselinePin.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/retiring/NativeOriginalFrameReviewSteps.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewInputGuardScope.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/reviews/NativePartialFrameRestoreReview.h"
#include "native/SpacesRuntime/reviews/ReviewerAuthority.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "platform/mac/DisplayServices.h"
#include "platform/tasks/Clock.h"

namespace vantoro::NativePartialFrameRestoreReview {
namespace {

using Case = JournalError::Case;
using Guard = NativeDesktopVisitReview::InputGuardScope;
using NativeOriginalFrameReview::FrameObservation;

constexpr int kPausedObservations = 3;
constexpr std::chrono::milliseconds kObservationPause{100};
constexpr const char* kHistoricalOutcome = "unknown";
constexpr const char* kRequiredAuthority = "review-required-position-only";
constexpr const char* kGrantedAuthority = "one-shot-local-position-only";

void require(bool condition) { JournalError::require(condition, Case::invalidProof); }

std::string hash(std::string_view bytes) { return ReceiptFiles::hash(bytes); }
std::string frameHash(const FrameBox& frame) { return hash(ReceiptFiles::encode(frame.toJson())); }

std::string ownerReceipt(const std::filesystem::path& directory) {
    return ReceiptFiles::read(directory / NativeOriginalFrameReview::kReceiptName);
}

// The review's first check under its locks: neither file of an earlier
// review or correction may be there, and a name that cannot be examined
// counts as there.
void requireNotBegun(const std::filesystem::path& directory) {
    for (const char* name : {kReceiptName, kCorrectionJournal}) {
        bool absent = false;
        try {
            absent = !SecureStorage::statNoFollow(directory / name);
        } catch (const JournalError&) {
        }
        JournalError::require(absent, Case::recoveryOnly);
    }
}

// One observation of the review after which no input may have been counted, held to every pin.
FrameObservation pinnedObservation(const std::filesystem::path& directory, const Incident& incident, const ReviewPins& pins,
                                   const Guard& guard) {
    FrameObservation observed = observation(directory, incident);
    guard.requireNoInput<NativeSpaceFailure>(NativeSpaceFailure::Case::cancelled);
    require(hash(observed.ledger) == incident.ledgerSHA256 && observed.current == incident.space);
    require(BaselinePin::hash(observed.snapshot) == pins.observationSHA && frameHash(observed.frame) == pins.frameSHA);
    return observed;
}

// The files the receipt embeds besides the observation.
struct PinnedFiles {
    std::map<std::string, std::string> evidence;
    std::string manifest;
    std::string ownerReceipt;
};

PinnedFiles pinnedFiles(const std::filesystem::path& directory, const Incident& incident, const ReviewPins& pins) {
    PinnedFiles files{evidence(incident), readEvidence(incident.sourceManifest), ownerReceipt(directory)};
    require(evidenceHash(files.evidence, incident) == pins.evidenceSHA);
    require(hash(files.manifest) == incident.failedSourceSHA256);
    require(hash(files.ownerReceipt) == incident.ownerReceiptSHA256);
    return files;
}

Receipt receiptOf(const Incident& incident, const ReviewPins& pins, PinnedFiles files, const std::string& osBuild,
                  const FrameObservation& latest) {
    Receipt receipt;
    receipt.format = 1;
    receipt.parentRun = incident.parent;
    receipt.frameID = incident.frameID;
    receipt.sourceLedger = latest.ledger;
    receipt.sourceLedgerSHA256 = incident.ledgerSHA256;
    receipt.ownerReceipt = std::move(files.ownerReceipt);
    receipt.ownerReceiptSHA256 = incident.ownerReceiptSHA256;
    receipt.failedSourceManifest = std::move(files.manifest);
    receipt.failedSourceSHA256 = incident.failedSourceSHA256;
    receipt.evidence = std::move(files.evidence);
    receipt.evidenceSHA256 = pins.evidenceSHA;
    receipt.reviewerSourceSHA256 = pins.reviewerSHA;
    receipt.osBuild = osBuild;
    receipt.historicalReverseOutcome = kHistoricalOutcome;
    receipt.freshAuthority = kGrantedAuthority;
    receipt.observation = latest.snapshot;
    receipt.observationSHA256 = pins.observationSHA;
    receipt.current = incident.space;
    receipt.observedFrame = latest.frame;
    receipt.targetFrame = incident.target;
    receipt.local = ReviewerAuthority::ofThisProcess(JournalError(Case::invalidProof));
    return receipt;
}

QCoro::Task<void> reviewLocked(std::filesystem::path directory, ReviewPins pins, Incident incident,
                               platform::CancellationToken cancellation) {
    requireNotBegun(directory);
    const auto host = NativeQualifiedStickyProvider::currentHost();
    const Guard guard;
    require(host.nativeSourceSHA256 == pins.reviewerSHA);
    PinnedFiles files = pinnedFiles(directory, incident, pins);

    FrameObservation latest;
    for (int pass = 0; pass < kPausedObservations; ++pass) {
        latest = pinnedObservation(directory, incident, pins, guard);
        co_await platform::Clock::current().pause(kObservationPause, cancellation);
    }
    guard.requireNoInput<NativeSpaceFailure>(NativeSpaceFailure::Case::cancelled);
    const Receipt receipt = receiptOf(incident, pins, std::move(files), host.osBuild, latest);
    validate(receipt, directory, latest.ledger, incident);
    pinnedObservation(directory, incident, pins, guard);
    ReceiptFiles::write(receipt.toJson(), directory / kReceiptName);
}

}  // namespace

bool incidentDisplay(const Incident& incident) {
    namespace Displays = platform::DisplayServices;
    if (Displays::mainDisplayID() != incident.display || Displays::mirrorsDisplay(incident.display) != 0) return false;
    const auto mode = Displays::currentMode(incident.display);
    return mode && mode->modeID == incident.displayMode;
}

FrameObservation observation(const std::filesystem::path& directory, const Incident& incident) {
    require(NativeOriginalFrameReview::directoryID(directory) == incident.parent);
    require(incidentDisplay(incident));
    FrameObservation observed = NativeOriginalFrameReview::observeConfirmedFrame(directory, incident.frameID);
    require(hash(observed.ledger) == incident.ledgerSHA256 && observed.current == incident.space);
    require(observed.frame == incident.observedPartial);
    selected(NativeOriginalFrameReview::source(observed.ledger), incident);
    require(hash(ownerReceipt(directory)) == incident.ownerReceiptSHA256);
    return observed;
}

std::string inspect(const std::filesystem::path& directory, const Incident& incident) {
    const FrameObservation observed = observation(directory, incident);
    const std::string evidenceSHA = evidenceHash(evidence(incident), incident);
    const std::string encodedFrame = ReceiptFiles::encode(observed.frame.toJson());
    platform::JsonFields::OrderedJson inspection;
    inspection["current"] = observed.current;
    inspection["evidenceSHA256"] = evidenceSHA;
    inspection["freshAuthority"] = kRequiredAuthority;
    inspection["frameSHA256"] = hash(encodedFrame);
    inspection["historicalReverseOutcome"] = kHistoricalOutcome;
    inspection["ledgerSHA256"] = incident.ledgerSHA256;
    inspection["observationSHA256"] = BaselinePin::hash(observed.snapshot);
    inspection["observedFrame"] = platform::JsonFields::OrderedJson::parse(encodedFrame);
    inspection["ownerReceiptSHA256"] = incident.ownerReceiptSHA256;
    inspection["targetFrame"] = platform::JsonFields::OrderedJson::parse(ReceiptFiles::encode(incident.target.toJson()));
    return ReceiptFiles::encode(inspection);
}

QCoro::Task<void> review(std::filesystem::path directory, ReviewPins pins, Incident incident,
                         platform::CancellationToken cancellation) {
    SpaceWriterLock lock;
    lock.acquire(directory, false);
    auto locked = reviewLocked(std::move(directory), std::move(pins), std::move(incident), std::move(cancellation));
    co_await locked;
}

}  // namespace vantoro::NativePartialFrameRestoreReview
