#include "native/SpacesRuntime/retirements/PinnedFullscreenReview.h"

#include <algorithm>
#include <utility>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "native/SpacesRuntime/storage/RunWriterLock.h"
#include "native/SpacesRuntime/storage/SourceManifest.h"
#include "native/bridge/VTNativeSpaceBridge.h"

namespace vantoro {
namespace {

using Case = JournalError::Case;
using Policy = PinnedFullscreenReviewPolicy;
namespace Observed = NativeOwnedDisplayObservedRetirement;
using Observation = Observed::Observation;

void require(bool condition, Case failure = Case::invalidProof) { JournalError::require(condition, failure); }

const PinnedIncidents& incidents() { return PinnedIncidents::current(); }

// Exactly the pinned files, and beside them only the run's lock and this review's receipt.
void requirePinnedEntries(const std::filesystem::path& directory, const PinnedFullscreenRun& row, const char* receiptName) {
    const auto names = ReceiptFiles::entryNames(directory);
    for (const auto& name : names) {
        require(row.pins.contains(name) || name == RunWriterLock::kFileName || name == receiptName, Case::unresolved);
    }
    for (const auto& [name, digest] : row.pins) require(names.contains(name), Case::unresolved);
}

// The armed, observed, unreleased owned display of the row on the pinned physical display.
void requireRecordOfRow(const Ledger& source, const PinnedFullscreenRun& row) {
    require(source.format == 3 && source.intents.empty() && source.frameIntents().empty() && source.ownedDisplay);
    const auto& record = *source.ownedDisplay;
    require(record.dispatchArmed && !record.cancelledBeforeDispatch && !record.released);
    require(record.surface == row.surface && record.surfaceUUID == row.surfaceUUID);
    const auto& binding = record.binding;
    require(binding.physical == incidents().physical && binding.ownerPID == row.ownerPID && binding.source);
}

NativeFullscreenTeardownLedger teardownInState(Policy::Teardown state, std::string_view bytes) {
    switch (state) {
        case Policy::Teardown::normalizeUnknown: return NativeFullscreenTeardownJournal::normalizationUnknownOriginal(bytes);
        case Policy::Teardown::splitUnknown: return NativeFullscreenTeardownJournal::splitUnknownOriginal(bytes);
    }
    throw JournalError(Case::invalidProof);
}

void requireNavigation(Policy::Navigation rule, const std::optional<NativeFullscreenCleanupNavigation>& navigation) {
    switch (rule) {
        case Policy::Navigation::notExamined: return;
        case Policy::Navigation::returnsSource: return require(navigation && navigation->returnsOriginalSource);
        case Policy::Navigation::displayOnly: return require(navigation && !navigation->returnsOriginalSource);
    }
}

// The teardown restores exactly what the owned display's binding recorded.
void requireTeardownOfRecord(const NativeFullscreenTeardownBinding& teardown, const NativeOwnedDisplayPreparation& record) {
    const auto& binding = record.binding;
    require(teardown.source == *binding.source && teardown.physical == incidents().physical &&
            teardown.virtualDisplay == *record.surface && teardown.mode == binding.mode && teardown.osBuild == binding.osBuild &&
            teardown.sourceSHA256 == binding.sourceSHA256);
}

void requireConfirmedNavigations(const std::filesystem::path& directory, const NativeOwnedDisplayPreparation& record) {
    const auto& binding = record.binding;
    const FullscreenNavigationJournal journal(directory, FullscreenNavigationJournal::kNavigationFile);
    const auto& records = journal.ledger().records;
    require(!records.empty() && records.size() <= FullscreenNavigationJournal::kMaxRecords, Case::unresolved);
    for (const auto& navigation : records) {
        require(navigation.phase == FullscreenNavigationRecord::Phase::confirmed && navigation.window == binding.source->window &&
                    navigation.space == binding.source->space && navigation.physical == incidents().physical &&
                    navigation.virtualDisplay == *record.surface && navigation.captured == *record.surface &&
                    navigation.generation == binding.generation && navigation.inputEpoch == binding.inputEpoch,
                Case::unresolved);
    }
}

// The physical display `uuid` the only one online, every Space on it.
void requirePhysicalAlone(const Observation& read, const NativeOwnedDisplayBinding& binding, const std::string& uuid) {
    require(read.online == std::vector<Observed::Display>{{binding.physical, uuid}});
    require(std::all_of(read.raw.spaces.begin(), read.raw.spaces.end(),
                        [&](const Space& space) { return space.display == binding.physical; }));
}

}  // namespace

PinnedFullscreenReview::PinnedFullscreenReview(PinnedFullscreenReviewPolicy policy) : policy_(std::move(policy)) {}

bool PinnedFullscreenReview::admitsRun(const std::string& run) const {
    const auto& table = incidents().table(policy_.table);
    return !table.empty() && table.contains(run);
}

const PinnedFullscreenRun& PinnedFullscreenReview::row(const std::filesystem::path& directory) const {
    const auto& table = incidents().table(policy_.table);
    const auto found = table.find(RunPaths::standardized(directory).filename().string());
    require(found != table.end());
    return found->second;
}

PinnedFullscreenReview::Context PinnedFullscreenReview::context(const std::filesystem::path& directory) const {
    const PinnedFullscreenRun& pinned = row(directory);
    NativeOriginalFrameReview::directoryID(directory);
    requirePinnedEntries(directory, pinned, policy_.receiptName);
    Pins bytes;
    for (const auto& [name, digest] : pinned.pins) {
        bytes[name] = ReceiptFiles::readStable(directory / name);
        require(ReceiptFiles::hash(bytes[name]) == digest);
    }
    Context run;
    run.source = Ledger::fromJson(platform::JsonFields::parse(bytes[DurableJournal::kFileName]));
    requireRecordOfRow(run.source, pinned);
    run.preparation = *run.source.ownedDisplay;
    run.preparation.validate();
    run.teardown = teardownInState(policy_.teardown, bytes[NativeFullscreenTeardownJournal::kFileName]);
    requireNavigation(policy_.navigation, run.teardown.binding.navigation);
    requireTeardownOfRecord(run.teardown.binding, run.preparation);
    requireConfirmedNavigations(directory, run.preparation);
    run.pins = pinned.pins;
    return run;
}

void PinnedFullscreenReview::requireOriginal(const std::filesystem::path& directory, const std::string& sha256) const {
    const auto& pins = row(directory).pins;
    const auto pin = pins.find(NativeFullscreenTeardownJournal::kFileName);
    require(pin != pins.end() && pin->second == sha256);
    context(directory);
}

std::string PinnedFullscreenReview::teardownPin(const std::filesystem::path& directory) const {
    const auto& pins = row(directory).pins;
    const auto pin = pins.find(NativeFullscreenTeardownJournal::kFileName);
    return pin == pins.end() ? std::string() : pin->second;
}

void PinnedFullscreenReview::requireSourceInPlace(const Observation& read, const NativeOwnedDisplayBinding& binding,
                                                  SourceProcess process) const {
    require(binding.source.has_value());
    const auto& source = *binding.source;
    require(std::any_of(read.raw.spaces.begin(), read.raw.spaces.end(), [&](const Space& space) {
        return space.id == source.space && space.display == binding.physical && !space.ordinary;
    }));
    const auto memberships = read.raw.validated();
    const auto window = memberships.find(source.window);
    require(window != memberships.end() && window->second == std::set<uint64_t>{source.space});
    if (process == SourceProcess::checked) {
        require(VTNativeSpaceBridge::processEpoch(source.window.pid) == source.window.processEpoch);
    }
}

void PinnedFullscreenReview::requireSourceEnded(const Observation& read, const NativeOwnedDisplayBinding& binding) const {
    require(binding.source.has_value());
    const auto& source = *binding.source;
    require(std::none_of(read.raw.spaces.begin(), read.raw.spaces.end(),
                         [&](const Space& space) { return space.id == source.space; }));
    const auto memberships = read.raw.validated();
    const auto window = memberships.find(source.window);
    require(!memberships.empty() && window != memberships.end() && window->second.size() == 1);
    const uint64_t desktop = *window->second.begin();
    require(std::any_of(read.raw.spaces.begin(), read.raw.spaces.end(), [&](const Space& space) {
        return space.id == desktop && space.display == read.online.front().id && space.ordinary;
    }));
}

void PinnedFullscreenReview::validateRead(const Observation& read, const NativeOwnedDisplayPreparation& preparation,
                                          const std::string& uuid, SourceProcess process) const {
    require(uuid == incidents().physicalUUID);
    Observed::validateRead(read, preparation, uuid);
    const auto& binding = preparation.binding;
    switch (policy_.sample) {
        case Policy::SampleRule::sourceInPlace: return requireSourceInPlace(read, binding, process);
        case Policy::SampleRule::sourceEnded: requirePhysicalAlone(read, binding, uuid); return requireSourceEnded(read, binding);
        case Policy::SampleRule::displayAlone: return requirePhysicalAlone(read, binding, uuid);
    }
}

void PinnedFullscreenReview::validateManifest(std::string_view bytes) const {
    SourceManifest::validate(bytes, std::span<const std::string_view>(policy_.manifestSources));
}

void PinnedFullscreenReview::validate(const FullscreenRetirementReceipt& receipt, const std::filesystem::path& directory,
                                      const std::string& currentHostUUID) const {
    const Context run = context(directory);
    const auto& binding = run.preparation.binding;
    require(receipt.format == 1 && receipt.minimumReader == policy_.reader);
    const auto name = platform::Uuid::parse(directory.filename().string());
    require(name && receipt.directoryID == *name);
    require(receipt.journalRun == run.source.run && receipt.pins == run.pins);
    require(receipt.hostUUID == currentHostUUID && receipt.osBuild == binding.osBuild);
    require(receipt.reviewerPID >= 1 && receipt.reviewerPID != binding.ownerPID);
    require(receipt.local.generation != 0 && receipt.local.inputEpoch == 0);
    require(receipt.reads.size() == 2);
    require(receipt.disposition == policy_.disposition && receipt.historicalOutcome == policy_.historicalOutcome);
    require(ReceiptFiles::hash(receipt.reviewerManifest) == receipt.reviewerSHA256);
    require(receipt.foreground.has_value() == policy_.recordsForeground());
    if (receipt.foreground) {
        const auto& foreground = *receipt.foreground;
        require(foreground.pid >= 1 && foreground.birth != 0 && foreground.space == receipt.reads.front().physical.current);
    }
    validateManifest(receipt.reviewerManifest);
    for (const auto& read : receipt.reads) {
        validateRead(read, run.preparation, receipt.physicalUUID, SourceProcess::notChecked);
        require(read.ownerProof.controlPID == receipt.reviewerPID && read.ownerProof.controlBirth == receipt.local.generation);
    }
    const auto& first = receipt.reads[0];
    const auto& second = receipt.reads[1];
    require(first.uptime < second.uptime && second.uptime - first.uptime <= Observed::kMaxReadSpacing);
    require(Observed::sameState(first, second));
}

bool PinnedFullscreenReview::completed(const std::filesystem::path& directory) const {
    const auto receipt = FullscreenRetirementReceipt::readIfPresent(directory, policy_.receiptName, policy_.recordsForeground());
    if (!receipt) return false;
    validate(receipt->second, directory, ReceiptFiles::hostUUID());
    require(ReceiptFiles::readStable(directory / policy_.receiptName) == receipt->first, Case::unresolved);
    return true;
}

std::string PinnedFullscreenReview::pinsHash(const Pins& pins) {
    return ReceiptFiles::hash(ReceiptFiles::encode(platform::JsonFields::OrderedJson(pins)));
}

}  // namespace vantoro
