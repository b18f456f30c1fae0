#include "native/SpacesRuntime/NativeOwnedDisplayObservedRetirement.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include <unistd.h>

#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/reviews/NativeClosedFrameReview.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/reviews/ReviewerAuthority.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/RunWriterLock.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "platform/encoding/Sha256.h"
#include "native/SpacesRuntime/storage/SourceManifest.h"
#include "platform/process/HostIdentity.h"

namespace vantoro::NativeOwnedDisplayObservedRetirement {
namespace {

constexpr size_t kMaxOnline = 16;
constexpr const char* kLedgerName = "intents.json";

void require(bool condition, JournalError::Case failure = JournalError::Case::invalidProof) {
    if (!condition) throw JournalError(failure);
}

bool isUuid(const std::string& text) { return platform::Uuid::parse(text).has_value(); }

constexpr Outcome kUnarmed{102, 102, "unarmed-preparation-relinquished-no-display-effect", "prepared-unarmed-original-preserved"};
constexpr Outcome kArmed{88, 101, "observed-physical-restored-owner-retired-display-authority-ended",
                         "unknown-preserved-no-cleanup-success-claim"};

void requireOnlineDisplays(const Observation& read, const std::string& uuid) {
    require(!read.online.empty() && read.online.size() <= kMaxOnline);
    std::set<uint32_t> ids;
    std::set<std::string> uuids;
    for (const auto& display : read.online) {
        require(ids.insert(display.id).second && uuids.insert(display.uuid).second);
    }
    for (const auto& display : read.online) require(display.id != 0 && isUuid(display.uuid));
    require(std::find(read.online.begin(), read.online.end(), Display{read.physical.id, uuid}) != read.online.end());
}

void requireOwnedDisplayGone(const Observation& read, const NativeOwnedDisplayPreparation& preparation) {
    if (neverArmed(preparation)) {
        require(read.online.size() == 1);
        return;
    }
    require(preparation.surface && preparation.surfaceUUID);
    for (const auto& display : read.online) require(display.id != *preparation.surface && display.uuid != *preparation.surfaceUUID);
}

// The run's ledger: a format-3 ledger of the owned-display record alone, in a
// shape the life cycle reaches.
Ledger requireOwnedDisplayLedger(std::string_view ledger) {
    require(ledger.size() <= kFileLimit);
    const platform::JsonFields::Json json = platform::JsonFields::parse(ledger);
    require(json.is_object());
    for (const auto& [key, value] : json.items()) {
        require(key == "format" || key == "run" || key == "intents" || key == "frames" || key == "ownedDisplay");
    }
    Ledger source = Ledger::fromJson(json);
    require(source.format == 3 && source.intents.empty() && source.frameIntents().empty() && source.ownedDisplay,
            JournalError::Case::unresolved);
    const auto& record = *source.ownedDisplay;
    if (record.dispatchArmed) {
        require(!record.cancelledBeforeDispatch && !record.released && record.surface && *record.surface != 0 && record.surfaceUUID &&
                    isUuid(*record.surfaceUUID) && record.ownedPreimage,
                JournalError::Case::unresolved);
    } else {
        require(neverArmed(record), JournalError::Case::unresolved);
    }
    record.validate();
    return source;
}

std::map<std::string, std::string> pinRunFiles(const std::filesystem::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) names.insert(entry.path().filename().string());
    const std::set<std::string> allowed = {RunWriterLock::kFileName, kLedgerName, FullscreenNavigationJournal::kNavigationFile, kReceiptName};
    require(std::includes(allowed.begin(), allowed.end(), names.begin(), names.end()) && names.contains(kLedgerName),
            JournalError::Case::unresolved);
    std::map<std::string, std::string> pins;
    for (const auto& name : names) {
        if (name != kReceiptName) pins[name] = platform::Sha256::hex(ReceiptFiles::readStable(directory / name));
    }
    return pins;
}

// The navigation journal of a run whose owned display served a fullscreen
// source: 1 to 8 confirmed records of exactly that source, displays and authority.
void requireConfirmedNavigation(const std::filesystem::path& directory, const NativeOwnedDisplayPreparation& record,
                                const std::map<std::string, std::string>& pins) {
    const auto& binding = record.binding;
    if (!binding.source) {
        require(!pins.contains(FullscreenNavigationJournal::kNavigationFile), JournalError::Case::unresolved);
        return;
    }
    try {
        ReceiptFiles::readStable(directory / FullscreenNavigationJournal::kNavigationFile);
    } catch (...) {
        throw JournalError(JournalError::Case::unresolved);
    }
    const FullscreenNavigationJournal journal(directory, FullscreenNavigationJournal::kNavigationFile);
    const auto& records = journal.ledger().records;
    require(journal.ledger().format == 1 && !records.empty() && records.size() <= FullscreenNavigationJournal::kMaxRecords,
            JournalError::Case::unresolved);
    for (const auto& navigation : records) {
        require(navigation.generation == binding.generation && navigation.inputEpoch == binding.inputEpoch &&
                    navigation.phase == FullscreenNavigationRecord::Phase::confirmed && navigation.window == binding.source->window &&
                    navigation.space == binding.source->space && navigation.physical == binding.physical &&
                    navigation.virtualDisplay == *record.surface && navigation.captured == *record.surface,
                JournalError::Case::unresolved);
    }
}

void requireReads(const Receipt& receipt) {
    require(receipt.reads.size() == 2);
    const auto& first = receipt.reads[0];
    const auto& second = receipt.reads[1];
    require(first.uptime < second.uptime && second.uptime - first.uptime <= kMaxReadSpacing && sameState(first, second));
}

}  // namespace

platform::JsonFields::OrderedJson Physical::toJson() const { return platform::JsonRecord::write(*this); }

Physical Physical::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<Physical>(json);
}

platform::JsonFields::OrderedJson Display::toJson() const { return platform::JsonRecord::write(*this); }

Display Display::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<Display>(json);
}

platform::JsonFields::OrderedJson Observation::toJson() const { return platform::JsonRecord::write(*this); }

Observation Observation::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<Observation>(json);
}

void ReceiptFields::fillReviewer(std::string manifest, std::string reviewerSHA, std::string build) {
    reviewerManifest = std::move(manifest);
    reviewerSHA256 = std::move(reviewerSHA);
    osBuild = std::move(build);
    hostUUID = ReceiptFiles::hostUUID();
    reviewerPID = ::getpid();
    local = ReviewerAuthority::ofThisProcess(JournalError(JournalError::Case::invalidProof));
}

platform::JsonFields::OrderedJson Receipt::toJson() const { return platform::JsonRecord::write(*this); }

Receipt Receipt::fromJson(const platform::JsonFields::Json& json) { return platform::JsonRecord::read<Receipt>(json); }

const Outcome& outcomeOf(const NativeOwnedDisplayPreparation& preparation) { return neverArmed(preparation) ? kUnarmed : kArmed; }

bool neverArmed(const NativeOwnedDisplayPreparation& preparation) {
    return !preparation.dispatchArmed && !preparation.cancelledBeforeDispatch && !preparation.surface && !preparation.surfaceUUID &&
           !preparation.ownedPreimage && !preparation.released && !preparation.binding.source;
}

void validateRead(const Observation& read, const NativeOwnedDisplayPreparation& preparation, const std::string& uuid) {
    const auto& binding = preparation.binding;
    const auto& physical = read.physical;
    require(std::isfinite(read.uptime) && read.uptime > 0 && read.ownerAbsent);
    require(physical.id == binding.physical && physical.uuid == uuid && isUuid(uuid));
    require(physical.mode == binding.mode && physical.bounds == binding.bounds);
    require(physical.main && physical.mirror == 0 && physical.current != 0);
    requireOnlineDisplays(read, uuid);
    require(read.raw.twoCompletePasses);
    require(std::any_of(read.raw.spaces.begin(), read.raw.spaces.end(),
                        [&](const Space& space) { return space.id == physical.current && space.display == physical.id; }));
    require(std::none_of(read.raw.windows.begin(), read.raw.windows.end(),
                         [&](const RawSpaceWindow& window) { return window.window.pid == binding.ownerPID; }));
    requireOwnedDisplayGone(read, preparation);
    NativeOwnedDisplayOwnerAbsence::validate(read.ownerProof, binding.ownerPID, binding.ownerBirth);
    read.raw.validated();
}

bool sameState(const Observation& a, const Observation& b) {
    Observation timeless = a;
    timeless.uptime = b.uptime;
    return timeless == b;
}

std::string observationHash(const Observation& observation) {
    platform::JsonFields::OrderedJson online = platform::JsonFields::OrderedJson::array();
    for (const auto& display : observation.online) online.push_back(display.toJson());
    platform::JsonFields::OrderedJson state;
    state["spaces"] = Snapshot::spacesJson(observation.raw.spaces);
    state["windows"] = NativeClosedFrameReview::windowPins(observation.raw.windows);
    state["twoCompletePasses"] = observation.raw.twoCompletePasses;
    platform::JsonFields::OrderedJson parts;
    parts["physical"] = platform::JsonFields::base64(ReceiptFiles::encode(observation.physical.toJson()));
    parts["online"] = platform::JsonFields::base64(ReceiptFiles::encode(online));
    parts["raw"] = platform::JsonFields::base64(ReceiptFiles::encode(state));
    return ReceiptFiles::hash(ReceiptFiles::encode(parts));
}

void validateManifest(std::string_view bytes, bool unarmed) {
    const auto manifest = SourceManifest::validate(bytes, {SourceManifest::Pinned::ownedDisplayObservedRetirement});
    const std::string version = SourceManifest::version(manifest);
    const bool admitted = unarmed ? version == "0.1.114" : (version == "0.1.88" || version == "0.1.89" || version == "0.1.102");
    require(admitted);
}

Context context(const std::filesystem::path& directory, std::string_view ledger) {
    NativeOriginalFrameReview::directoryID(directory);
    Ledger source = requireOwnedDisplayLedger(ledger);
    auto pins = pinRunFiles(directory);
    require(pins.at(kLedgerName) == platform::Sha256::hex(ledger), JournalError::Case::unresolved);
    requireConfirmedNavigation(directory, *source.ownedDisplay, pins);
    return Context{std::move(source), std::move(pins)};
}

void validate(const Receipt& receipt, const std::filesystem::path& directory, std::string_view ledger,
              const std::string& currentHostUUID) {
    const Context run = context(directory, ledger);
    const auto& record = *run.source.ownedDisplay;
    const Outcome& outcome = outcomeOf(record);
    require(receipt.format == 1);
    require(receipt.minimumReader >= outcome.lowestReader && receipt.minimumReader <= outcome.highestReader);
    require(receipt.directoryID == NativeOriginalFrameReview::directoryID(directory) && receipt.journalRun == run.source.run);
    require(receipt.ledgerSHA256 == platform::Sha256::hex(ledger) && receipt.pins == run.pins && receipt.preparation == record);
    require(isUuid(receipt.physicalUUID) && receipt.hostUUID == currentHostUUID && receipt.osBuild == record.binding.osBuild);
    require(platform::Sha256::hex(receipt.reviewerManifest) == receipt.reviewerSHA256 && platform::Sha256::isDigest(receipt.reviewerSHA256));
    require(receipt.reviewerPID >= 1 && receipt.reviewerPID != record.binding.ownerPID);
    require(receipt.local.generation != 0 && receipt.local.inputEpoch == 0);
    requireReads(receipt);
    require(receipt.disposition == outcome.disposition && receipt.historicalOutcome == outcome.historicalOutcome);
    validateManifest(receipt.reviewerManifest, neverArmed(record));
    for (const auto& read : receipt.reads) {
        require(read.ownerProof.controlPID == receipt.reviewerPID && read.ownerProof.controlBirth == receipt.local.generation);
        validateRead(read, record, receipt.physicalUUID);
    }
}

bool completed(const std::filesystem::path& directory, const std::optional<std::string>& ledger) {
    const auto receiptFile = directory / kReceiptName;
    if (!SecureStorage::statNoFollow(receiptFile)) return false;
    require(ledger.has_value());
    NativeOriginalFrameReview::directoryID(directory);
    const std::string bytes = ReceiptFiles::readStable(receiptFile);
    const Receipt receipt = Receipt::fromJson(ReceiptFiles::objectWithKeys(
        bytes, {"format", "minimumReader", "directoryID", "journalRun", "ledgerSHA256", "pins", "preparation", "physicalUUID", "reads",
                "reviewerManifest", "reviewerSHA256", "osBuild", "hostUUID", "reviewerPID", "local", "disposition", "historicalOutcome"}));
    validate(receipt, directory, *ledger, ReceiptFiles::hostUUID());
    require(ReceiptFiles::readStable(receiptFile) == bytes, JournalError::Case::unresolved);
    return true;
}

}  // namespace vantoro::NativeOwnedDisplayObservedRetirement
