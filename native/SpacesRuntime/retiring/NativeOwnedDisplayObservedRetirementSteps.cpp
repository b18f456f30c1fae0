#include "native/SpacesRuntime/retiring/NativeOwnedDisplayObservedRetirementSteps.h"

#include <chrono>

#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewInputGuardScope.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "platform/tasks/Clock.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro::NativeOwnedDisplayObservedRetirement {
namespace {

using Case = JournalError::Case;
using Guard = NativeDesktopVisitReview::InputGuardScope;

constexpr const char* kLedgerName = "intents.json";
constexpr std::chrono::milliseconds kFirstPause{100};
constexpr std::chrono::milliseconds kSecondPause{1};

void requirePin(bool matches) { JournalError::require(matches, Case::invalidProof); }

std::string metadataHash(const std::map<std::string, std::string>& pins) {
    return ReceiptFiles::hash(ReceiptFiles::encode(platform::JsonFields::OrderedJson(pins)));
}

std::string readLedger(const std::filesystem::path& directory) { return ReceiptFiles::readStable(directory / kLedgerName); }

// One of the pinned samples: its hash is the operator's pin and no input came.
Observation pinnedSample(const NativeOwnedDisplayPreparation& record, const std::string& physicalUUID,
                         const std::string& observationSHA, const Guard& guard) {
    Observation sample = observe(record, physicalUUID);
    requirePin(observationHash(sample) == observationSHA);
    guard.requireNoInput<JournalError>(Case::invalidProof);
    return sample;
}

Receipt receiptOf(const std::filesystem::path& directory, const Context& run, std::vector<Observation> reads,
                  const std::string& physicalUUID, const std::string& manifest, const std::string& reviewerSHA,
                  const std::string& osBuild, const std::string& ledgerSHA) {
    const auto& record = *run.source.ownedDisplay;
    const Outcome& outcome = outcomeOf(record);
    Receipt receipt;
    receipt.minimumReader = outcome.highestReader;
    receipt.directoryID = NativeOriginalFrameReview::directoryID(directory);
    receipt.journalRun = run.source.run;
    receipt.ledgerSHA256 = ledgerSHA;
    receipt.pins = run.pins;
    receipt.preparation = record;
    receipt.physicalUUID = physicalUUID;
    receipt.reads = std::move(reads);
    receipt.fillReviewer(manifest, reviewerSHA, osBuild);
    receipt.disposition = outcome.disposition;
    receipt.historicalOutcome = outcome.historicalOutcome;
    return receipt;
}

QCoro::Task<std::string> inspectLocked(std::filesystem::path directory, std::string physicalUUID) {
    const std::string ledger = readLedger(directory);
    const Context run = context(directory, ledger);
    Inspection inspection;
    inspection.ledgerSHA256 = ReceiptFiles::hash(ledger);
    inspection.metadataSHA256 = metadataHash(run.pins);
    inspection.preparation = *run.source.ownedDisplay;
    inspection.observation = observe(inspection.preparation, physicalUUID);
    inspection.observationSHA256 = observationHash(inspection.observation);
    co_return ReceiptFiles::encode(inspection.toJson());
}

struct Pins {
    std::string ledgerSHA;
    std::string metadataSHA;
    std::string observationSHA;
};

QCoro::Task<void> retireLocked(std::filesystem::path directory, Pins pins, std::string physicalUUID, std::string reviewerSHA,
                               std::string manifest) {
    const auto host = NativeQualifiedStickyProvider::currentHost();
    const Guard guard;
    requirePin(reviewerSHA == host.nativeSourceSHA256 && ReceiptFiles::hash(manifest) == reviewerSHA);
    const std::string ledger = readLedger(directory);
    const Context run = context(directory, ledger);
    const auto& record = *run.source.ownedDisplay;
    requirePin(ReceiptFiles::hash(ledger) == pins.ledgerSHA && metadataHash(run.pins) == pins.metadataSHA);
    requirePin(!completed(directory, ledger));
    validateManifest(manifest, neverArmed(record));

    Observation first = pinnedSample(record, physicalUUID, pins.observationSHA, guard);
    co_await platform::Clock::current().pause(kFirstPause);
    Observation second = pinnedSample(record, physicalUUID, pins.observationSHA, guard);
    co_await platform::Clock::current().pause(kSecondPause);
    const Observation third = observe(record, physicalUUID);
    guard.requireNoInput<JournalError>(Case::invalidProof);
    requirePin(sameState(first, second) && sameState(second, third));
    requirePin(context(directory, readLedger(directory)).pins == run.pins);

    const Receipt receipt = receiptOf(directory, run, {std::move(first), std::move(second)}, physicalUUID, manifest, reviewerSHA,
                                      host.osBuild, pins.ledgerSHA);
    validate(receipt, directory, ledger, ReceiptFiles::hostUUID());
    guard.requireNoInput<JournalError>(Case::invalidProof);
    ReceiptFiles::write(receipt.toJson(), directory / kReceiptName);
}

}  // namespace

platform::JsonFields::OrderedJson Inspection::toJson() const { return platform::JsonRecord::write(*this); }

Inspection Inspection::fromJson(const platform::JsonFields::Json& json) { return platform::JsonRecord::read<Inspection>(json); }

QCoro::Task<std::string> inspect(std::filesystem::path directory, std::string physicalUUID) {
    co_return co_await withLocks(directory, [&] { return inspectLocked(directory, physicalUUID); });
}

QCoro::Task<void> retire(std::filesystem::path directory, std::string ledgerSHA, std::string metadataSHA,
                         std::string observationSHA, std::string physicalUUID, std::string reviewerSHA, std::string manifest) {
    Pins pins{std::move(ledgerSHA), std::move(metadataSHA), std::move(observationSHA)};
    co_await withLocks(directory, [&] {
        return retireLocked(directory, std::move(pins), std::move(physicalUUID), std::move(reviewerSHA), std::move(manifest));
    });
}

}  // namespace vantoro::NativeOwnedDisplayObservedRetirement
