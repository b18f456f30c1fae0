#include "native/SpacesRuntime/NativeFullscreenAutomaticRetirement.h"

#include <algorithm>
#include <set>

#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/storage/PendingRetirementFiles.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/RunWriterLock.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "platform/encoding/Sha256.h"
#include "native/SpacesRuntime/storage/SourceManifest.h"
#include "platform/encoding/Uuid.h"

namespace vantoro::NativeFullscreenAutomaticRetirement {
namespace {

using Observed = NativeOwnedDisplayObservedRetirement::Observation;

constexpr std::array<const char*, 3> kJournalFiles = {DurableJournal::kFileName, FullscreenNavigationJournal::kNavigationFile,
                                                      NativeFullscreenTeardownJournal::kFileName};

void require(bool condition, JournalError::Case failure = JournalError::Case::invalidProof) {
    if (!condition) throw JournalError(failure);
}

// The run holds exactly the three journals, optionally its lock, the receipt
// and pending files, each pending file safe to read.
void requireRetirableFiles(const std::filesystem::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) names.insert(entry.path().filename().string());
    for (const auto& name : names) {
        if (PendingRetirementFiles::isName(name)) ReceiptFiles::readStable(directory / name);
    }
    for (const auto& name : names) {
        const bool allowed = PendingRetirementFiles::isName(name) || name == RunWriterLock::kFileName || name == kReceiptName ||
                             std::find(kJournalFiles.begin(), kJournalFiles.end(), name) != kJournalFiles.end();
        require(allowed, JournalError::Case::unresolved);
    }
    for (const char* name : kJournalFiles) require(names.contains(name), JournalError::Case::unresolved);
}

// The intents' key sets admit an armed, observed, unreleased record with its
// source and recovery identity, and nothing a typed decoder would ignore.
void requireIntentsKeys(const platform::JsonFields::Json& intents) {
    require(intents.is_object() && intents.contains("ownedDisplay"));
    for (const auto& [key, value] : intents.items()) {
        require(key == "format" || key == "run" || key == "intents" || key == "frames" || key == "ownedDisplay");
    }
    const auto& record = intents.at("ownedDisplay");
    require(ReceiptFiles::hasExactKeys(record, {"binding", "dispatchArmed", "cancelledBeforeDispatch", "surface", "surfaceUUID", "ownedPreimage"}));
    const auto& binding = record.at("binding");
    require(ReceiptFiles::hasExactKeys(binding, {"id", "physical", "serial", "ownerPID", "ownerBirth", "mode", "bounds", "source",
                                                 "generation", "inputEpoch", "width", "height", "scale", "osBuild", "sourceSHA256",
                                                 "recoveryIdentity"}));
    require(ReceiptFiles::hasExactKeys(binding.at("recoveryIdentity"), {"minimumReader", "hostUUID", "physicalUUID"}));
}

void requireTeardownKeys(const platform::JsonFields::Json& teardown) {
    const bool plain = ReceiptFiles::hasExactKeys(teardown, {"format", "binding", "entries", "held", "verified"});
    const bool displayOnly = ReceiptFiles::hasExactKeys(
        teardown, {"format", "binding", "entries", "held", "verified", "minimumReader", "displayOnlyNavigation"});
    require(plain || displayOnly);
}

void requireArmedRecord(const Ledger& source) {
    require(source.format == 3 && source.intents.empty() && source.frameIntents().empty() && source.ownedDisplay);
    const auto& record = *source.ownedDisplay;
    const auto& identity = record.binding.recoveryIdentity;
    require(record.dispatchArmed && !record.cancelledBeforeDispatch && !record.released && record.surface && record.surfaceUUID &&
            identity && identity->minimumReader == NativeOwnedDisplayRecoveryIdentity::kReader && record.binding.source);
}

// The teardown gave up its source and belongs to exactly this owned display.
void requireTeardownOfRecord(const NativeFullscreenTeardownLedger& teardown, const NativeOwnedDisplayPreparation& record) {
    const auto& navigation = teardown.displayOnlyNavigation ? teardown.displayOnlyNavigation : teardown.binding.navigation;
    require(teardown.held && !teardown.verified && navigation && !navigation->returnsOriginalSource);
    const auto& t = teardown.binding;
    const auto& b = record.binding;
    require(t.source == *b.source && t.physical == b.physical && t.virtualDisplay == *record.surface && t.mode == b.mode &&
            t.osBuild == b.osBuild && t.sourceSHA256 == b.sourceSHA256);
}

void requireConfirmedNavigations(const std::filesystem::path& directory, const NativeFullscreenTeardownLedger& teardown,
                                 const NativeOwnedDisplayBinding& binding) {
    const FullscreenNavigationJournal journal(directory, FullscreenNavigationJournal::kNavigationFile);
    const auto& records = journal.ledger().records;
    require(!records.empty() && records.size() <= FullscreenNavigationJournal::kMaxRecords, JournalError::Case::unresolved);
    for (const auto& record : records) {
        require(record.phase == FullscreenNavigationRecord::Phase::confirmed && record.window == binding.source->window &&
                    record.space == binding.source->space && record.physical == teardown.binding.physical &&
                    record.virtualDisplay == teardown.binding.virtualDisplay && record.captured == record.virtualDisplay &&
                    record.generation == binding.generation && record.inputEpoch == binding.inputEpoch,
                JournalError::Case::unresolved);
    }
}

void requireReads(const FullscreenRetirementReceipt& receipt, const Context& run) {
    const auto& identity = run.preparation.binding.recoveryIdentity;
    require(receipt.foreground && receipt.reads.size() == 2);
    const auto& foreground = *receipt.foreground;
    require(foreground.pid >= 1 && foreground.birth != 0 && foreground.space == receipt.reads.front().physical.current);
    validateManifest(receipt.reviewerManifest);
    for (const auto& read : receipt.reads) {
        require(identity && receipt.physicalUUID == identity->physicalUUID);
        NativeFullscreenAutomaticRetirement::validateRead(read, run.preparation, receipt.physicalUUID);
        require(read.ownerProof.controlPID == receipt.reviewerPID && read.ownerProof.controlBirth == receipt.local.generation);
    }
    const auto& first = receipt.reads[0];
    const auto& second = receipt.reads[1];
    require(first.uptime < second.uptime && second.uptime - first.uptime <= NativeOwnedDisplayObservedRetirement::kMaxReadSpacing);
    require(NativeOwnedDisplayObservedRetirement::sameState(first, second));
}

}  // namespace

Context context(const std::filesystem::path& directory) {
    NativeOriginalFrameReview::directoryID(directory);
    requireRetirableFiles(directory);
    std::map<std::string, std::string> bytes;
    Context run;
    for (const char* name : kJournalFiles) {
        bytes[name] = ReceiptFiles::readStable(directory / name);
        run.pins[name] = platform::Sha256::hex(bytes[name]);
    }
    const platform::JsonFields::Json intents = platform::JsonFields::parse(bytes[DurableJournal::kFileName]);
    requireIntentsKeys(intents);
    requireTeardownKeys(platform::JsonFields::parse(bytes[NativeFullscreenTeardownJournal::kFileName]));
    run.source = Ledger::fromJson(intents);
    requireArmedRecord(run.source);
    run.preparation = *run.source.ownedDisplay;
    run.preparation.validate();
    require(ReceiptFiles::hostUUID() == run.preparation.binding.recoveryIdentity->hostUUID);
    run.teardown = NativeFullscreenTeardownJournal::decode(bytes[NativeFullscreenTeardownJournal::kFileName]);
    requireTeardownOfRecord(run.teardown, run.preparation);
    requireConfirmedNavigations(directory, run.teardown, run.preparation.binding);
    return run;
}

void validateRead(const NativeOwnedDisplayObservedRetirement::Observation& read, const NativeOwnedDisplayPreparation& preparation,
                  const std::string& uuid) {
    const auto& binding = preparation.binding;
    require(binding.recoveryIdentity && binding.recoveryIdentity->physicalUUID == uuid);
    NativeOwnedDisplayObservedRetirement::validateRead(read, preparation, uuid);
    require(read.online == std::vector<NativeOwnedDisplayObservedRetirement::Display>{{binding.physical, uuid}});
    require(std::all_of(read.raw.spaces.begin(), read.raw.spaces.end(), [&](const Space& space) { return space.display == binding.physical; }));
}

void validateManifest(std::string_view bytes) {
    using namespace SourceManifest::Pinned;
    SourceManifest::validate(bytes, {automaticRetirement, ownedDisplayPreparation, ownerAbsence, journal, writerLock, main, teardownJournal});
}

void validate(const FullscreenRetirementReceipt& receipt, const std::filesystem::path& directory, const std::string& currentHostUUID) {
    const Context run = context(directory);
    const auto& binding = run.preparation.binding;
    require(receipt.format == 1 && receipt.minimumReader == kMinimumReader);
    const auto name = platform::Uuid::parse(directory.filename().string());
    require(name && receipt.directoryID == *name && receipt.journalRun == run.source.run && receipt.pins == run.pins);
    require(receipt.hostUUID == currentHostUUID && !receipt.osBuild.empty() && receipt.osBuild.size() <= 64);
    require(receipt.reviewerPID >= 1 && receipt.reviewerPID != binding.ownerPID);
    require(receipt.local.generation != 0 && receipt.local.inputEpoch == 0);
    require(receipt.disposition == kDisposition && receipt.historicalOutcome == kHistoricalOutcome);
    require(receipt.reviewerSHA256 == platform::Sha256::hex(receipt.reviewerManifest));
    requireReads(receipt, run);
}

bool completed(const std::filesystem::path& directory) {
    const auto receipt = FullscreenRetirementReceipt::readIfPresent(directory, kReceiptName, true);
    if (!receipt) return false;
    validate(receipt->second, directory, ReceiptFiles::hostUUID());
    require(ReceiptFiles::readStable(directory / kReceiptName) == receipt->first, JournalError::Case::unresolved);
    return true;
}

}  // namespace vantoro::NativeFullscreenAutomaticRetirement
