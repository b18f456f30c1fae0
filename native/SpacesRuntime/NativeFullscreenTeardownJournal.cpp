#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/fullscreen/TeardownReceiptRules.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "platform/encoding/DecodingError.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/encoding/Sha256.h"

namespace vantoro {
namespace {

using Stage = NativeFullscreenTeardownLedger::Stage;
using Outcome = NativeFullscreenTeardownLedger::Outcome;
using Binding = NativeFullscreenTeardownBinding;

constexpr SecureStorage::ReadPolicy kTeardownRead{NativeFullscreenTeardownJournal::kSizeLimit, 4096, JournalError::Case::bound,
                                                  JournalError::Case::bound, false};
constexpr size_t kMaxOSBuild = 64;
constexpr size_t kMaxReceiptReads = TeardownReceiptRules::kReads;
constexpr double kMaxReadSpacing = TeardownReceiptRules::kMaxReadSpacing;
constexpr size_t kMaxTopologySpaces = 128;
constexpr std::array<Stage, 3> kStageOrder = {Stage::normalize, Stage::split, Stage::release};

void require(bool condition, JournalError::Case failure = JournalError::Case::invalidProof) {
    if (!condition) throw JournalError(failure);
}

bool isJsonObject(std::string_view bytes) {
    try {
        return platform::JsonFields::parse(bytes).is_object();
    } catch (const platform::DecodingError&) {
        return false;
    }
}

bool sizedJsonObject(const std::string& bytes) {
    return !bytes.empty() && bytes.size() <= NativeFullscreenTeardownJournal::kPostimageLimit && isJsonObject(bytes);
}

bool validMode(const NativeFullscreenOriginalMode& mode) {
    return mode.width >= 640 && mode.height >= 360 && std::max(mode.width, mode.height) <= 3840 &&
           std::min(mode.width, mode.height) <= 2160 && mode.pixelWidth >= mode.width && mode.pixelHeight >= mode.height;
}

bool validSource(const NativeFullscreenSource& source) {
    return source.window.id != 0 && source.window.pid >= 1 && source.window.processEpoch != 0 && source.space != 0;
}

void requireEntries(const NativeFullscreenTeardownLedger& ledger) {
    require(ledger.entries.size() <= kStageOrder.size(), JournalError::Case::corrupt);
    for (size_t index = 0; index < ledger.entries.size(); ++index) {
        const auto& entry = ledger.entries[index];
        require(entry.stage == kStageOrder[index], JournalError::Case::corrupt);
        const bool last = index + 1 == ledger.entries.size();
        require(last || entry.outcome == Outcome::confirmed, JournalError::Case::corrupt);
    }
    for (const auto& entry : ledger.entries) {
        const bool proven = entry.outcome == Outcome::confirmed ? entry.postimage && sizedJsonObject(*entry.postimage) : !entry.postimage;
        require(proven, JournalError::Case::corrupt);
    }
}

void requireFinalVerification(const NativeFullscreenTeardownLedger& ledger) {
    const auto& binding = ledger.binding;
    if (!ledger.finalVerification) {
        require(!ledger.minimumReader, JournalError::Case::corrupt);
        return;
    }
    const auto& proof = *ledger.finalVerification;
    const Rect observed = proof.observedFrame.rect();
    require(ledger.minimumReader == NativeFullscreenTeardownJournal::kFinalVerificationReader && ledger.verified &&
                proof.validFullscreenGeometry && (!binding.navigation || binding.navigation->returnsOriginalSource) &&
                proof.restoredViewport.rect() == binding.viewport && proof.exactOriginalFrameVerified == (observed == binding.frame),
            JournalError::Case::corrupt);
    require(proof.exactOriginalFrameVerified ||
                NativeFullscreenFinalVerification::validTopInsetChange(binding.frame, observed, binding.viewport),
            JournalError::Case::corrupt);
}

void requireDisplayOnlyNavigation(const NativeFullscreenTeardownLedger& ledger) {
    const auto& navigation = *ledger.displayOnlyNavigation;
    const auto& binding = ledger.binding;
    require(ledger.minimumReader == NativeFullscreenTeardownJournal::kDisplayOnlyReader && !ledger.finalVerification &&
                binding.navigation && binding.navigation->returnsOriginalSource && !navigation.returnsOriginalSource &&
                navigation.space != 0 && navigation.space != binding.source.space && navigation.pid >= 1 && navigation.epoch != 0 &&
                !ledger.entries.empty(),
            JournalError::Case::corrupt);
}

void requireLedgerRules(const NativeFullscreenTeardownLedger& ledger) {
    require(ledger.format == 1, JournalError::Case::corrupt);
    requireEntries(ledger);
    if (ledger.verified) {
        require(!ledger.held && ledger.entries.size() == kStageOrder.size() && !ledger.anyUnknown(), JournalError::Case::corrupt);
    }
    if (ledger.displayOnlyNavigation) {
        requireDisplayOnlyNavigation(ledger);
    } else {
        requireFinalVerification(ledger);
    }
}

// Reads the run's journal for a pinned check: the pin names its exact bytes.
NativeFullscreenTeardownLedger pinnedLedger(const std::filesystem::path& directory, const std::string& sha256) {
    require(platform::Sha256::isDigest(sha256));
    const auto bytes = NativeFullscreenTeardownJournal::read(directory / NativeFullscreenTeardownJournal::kFileName);
    require(bytes && platform::Sha256::hex(*bytes) == sha256);
    return NativeFullscreenTeardownJournal::decode(*bytes);
}

bool validTopology(const NativeMirrorRouteObservation& topology, const Binding& binding) {
    const auto& spaces = topology.spaces;
    if (topology.online != std::set<uint32_t>{binding.physical} || topology.mirrors != std::map<uint32_t, uint32_t>{{binding.physical, 0}} ||
        topology.current != std::map<uint32_t, uint64_t>{{binding.physical, binding.source.space}}) {
        return false;
    }
    if (spaces.empty() || spaces.size() > kMaxTopologySpaces) return false;
    std::set<uint64_t> ids;
    for (const auto& space : spaces) {
        if (!ids.insert(space.id).second || space.id == 0 || space.display != binding.physical) return false;
    }
    return std::count_if(spaces.begin(), spaces.end(),
                         [&](const Space& space) { return space.id == binding.source.space && !space.ordinary; }) == 1;
}

bool matchesSource(const FullscreenNavigationRecord& record, const Binding& binding) {
    return record.phase == FullscreenNavigationRecord::Phase::confirmed && record.window == binding.source.window &&
           record.space == binding.source.space;
}

}  // namespace

std::optional<std::string> NativeFullscreenTeardownJournal::read(const std::filesystem::path& file) {
    return SecureStorage::read(file, kTeardownRead);
}

NativeFullscreenTeardownLedger NativeFullscreenTeardownJournal::decode(std::string_view bytes) {
    require(bytes.size() <= kSizeLimit, JournalError::Case::bound);
    Ledger ledger = JournalError::corruptUnlessDecoded([&] { return Ledger::fromJson(platform::JsonFields::parse(bytes)); });
    validate(ledger.binding);
    requireLedgerRules(ledger);
    return ledger;
}

void NativeFullscreenTeardownJournal::validate(const NativeFullscreenTeardownBinding& binding) {
    require(validSource(binding.source));
    require(binding.physical != 0 && binding.virtualDisplay != 0 && binding.virtualDisplay != binding.physical);
    require(binding.generation != 0 && binding.inputEpoch != std::numeric_limits<uint64_t>::max());
    require(validMode(binding.mode));
    require(binding.viewport.width == static_cast<double>(binding.mode.width) &&
            binding.viewport.height == static_cast<double>(binding.mode.height) && std::isfinite(binding.viewport.x) &&
            std::isfinite(binding.viewport.y));
    require(NativeFullscreenFinalVerification::usable(binding.frame) &&
            NativeFullscreenFinalVerification::contains(binding.viewport, binding.frame));
    require(!binding.osBuild.empty() && binding.osBuild.size() <= kMaxOSBuild);
    require(sizedJsonObject(binding.ownedPreimage));
    require(platform::Sha256::isDigest(binding.sourceSHA256));
}

void NativeFullscreenTeardownJournal::validateStorageDirectory(const std::filesystem::path& directory) {
    SecureStorage::requirePrivateDirectory(directory);
}

NativeFullscreenTeardownLedger NativeFullscreenTeardownJournal::normalizationUnknownOriginal(std::string_view bytes) {
    Ledger ledger = decode(bytes);
    require(ledger.held && !ledger.verified && ledger.hasEntries({{Stage::normalize, Outcome::unknown}}));
    return ledger;
}

NativeFullscreenTeardownLedger NativeFullscreenTeardownJournal::splitUnknownOriginal(std::string_view bytes) {
    Ledger ledger = decode(bytes);
    require(ledger.held && !ledger.verified &&
            ledger.hasEntries({{Stage::normalize, Outcome::confirmed}, {Stage::split, Outcome::unknown}}));
    return ledger;
}

bool NativeFullscreenTeardownJournal::requiresHold(const std::filesystem::path& directory) {
    const auto original = read(directory / kFileName);
    if (!original) return false;
    const Ledger ledger = decode(*original);
    if (read(directory / kReleaseRetirementName)) {
        validateRetirement(directory, *original, ledger);
        return false;
    }
    if (read(directory / kAliveReviewName)) {
        validateAliveReview(directory, *original, ledger);
        return false;
    }
    return ledger.held || !ledger.verified || ledger.anyUnknown();
}

void NativeFullscreenTeardownJournal::requireReleaseUnknown(const Ledger& ledger) {
    require(ledger.held && !ledger.verified &&
            ledger.hasEntries({{Stage::normalize, Outcome::confirmed}, {Stage::split, Outcome::confirmed}, {Stage::release, Outcome::unknown}}));
}

void NativeFullscreenTeardownJournal::requireRetirableOriginal(const std::filesystem::path& directory, const std::string& sha256) {
    requireReleaseUnknown(pinnedLedger(directory, sha256));
}

void NativeFullscreenTeardownJournal::validateRetirement(const std::filesystem::path& directory, std::string_view original,
                                                         const Ledger& ledger) {
    validateStorageDirectory(directory);
    requireReleaseUnknown(ledger);
    const auto bytes = read(directory / kReleaseRetirementName);
    require(bytes.has_value());
    const auto receipt = NativeFullscreenReleaseRetirement::fromJson(platform::JsonFields::parse(*bytes));
    const auto& binding = ledger.binding;
    require(receipt.originalJournalSHA256 == platform::Sha256::hex(original) && receipt.binding == binding);
    TeardownReceiptRules::requireReleaseRetirementValue(receipt, binding);
}

void NativeFullscreenTeardownJournal::requireConfirmedRelease(const Ledger& ledger) {
    const auto& binding = ledger.binding;
    require(ledger.held && !ledger.verified &&
            ledger.hasEntries(
                {{Stage::normalize, Outcome::confirmed}, {Stage::split, Outcome::confirmed}, {Stage::release, Outcome::confirmed}}));
    require(binding.navigation && binding.navigation->returnsOriginalSource && binding.navigation->pid == binding.source.window.pid &&
            binding.navigation->epoch == binding.source.window.processEpoch && binding.navigation->space == binding.source.space);
}

void NativeFullscreenTeardownJournal::requireConfirmedReleasedOriginal(const std::filesystem::path& directory, const std::string& sha256) {
    requireConfirmedRelease(pinnedLedger(directory, sha256));
}

std::string NativeFullscreenTeardownJournal::aliveForward(const std::filesystem::path& directory, const Binding& binding) {
    const auto bytes = read(directory / FullscreenNavigationJournal::kNavigationFile);
    require(bytes.has_value());
    const FullscreenNavigationJournal journal(directory, FullscreenNavigationJournal::kNavigationFile);
    const auto& records = journal.ledger().records;
    require(!records.empty());
    for (const auto& record : records) {
        require(matchesSource(record, binding) && record.physical == binding.physical && record.virtualDisplay == binding.virtualDisplay &&
                record.captured == record.virtualDisplay);
    }
    return *bytes;
}

std::optional<std::string> NativeFullscreenTeardownJournal::aliveConfirmedReturn(const std::filesystem::path& directory,
                                                                                 const Binding& binding) {
    auto bytes = read(directory / FullscreenNavigationJournal::kReturnFile);
    if (!bytes) return std::nullopt;
    const FullscreenNavigationJournal journal(directory, FullscreenNavigationJournal::kReturnFile);
    const auto& records = journal.ledger().records;
    require(records.size() == 1);
    const auto& record = records.front();
    require(matchesSource(record, binding) && record.display == binding.physical && record.physical == record.display &&
            record.virtualDisplay == binding.virtualDisplay && record.captured == record.virtualDisplay &&
            record.generation == binding.generation && record.inputEpoch == binding.inputEpoch && record.adaptationOrdinal == 0 &&
            !record.adaptationOrigin);
    return bytes;
}

void NativeFullscreenTeardownJournal::validateAliveValue(const NativeFullscreenAliveReview& review, const Binding& binding) {
    require(review.reads.size() == kMaxReceiptReads);
    require(review.disposition == "final-observed-no-selection" || review.disposition == "final-observed-after-confirmed-source-return");
    require(!review.originalRunVerified && !review.selectionIssued);
    const NativeFullscreenAliveReview::AliveRead* previous = nullptr;
    for (const auto& read : review.reads) {
        require(std::isfinite(read.sampledAtUptime) && read.sampledAtUptime > 0 && read.source == binding.source &&
                read.frame == binding.frame && read.viewport == binding.viewport && read.mode == binding.mode &&
                read.foregroundPID == binding.source.window.pid && read.foregroundEpoch == binding.source.window.processEpoch &&
                validTopology(read.topology, binding));
        if (previous) {
            require(previous->sampledAtUptime < read.sampledAtUptime && read.sampledAtUptime - previous->sampledAtUptime <= kMaxReadSpacing &&
                    previous->topology == read.topology);
        }
        previous = &read;
    }
}

void NativeFullscreenTeardownJournal::validateAliveReview(const std::filesystem::path& directory, std::string_view original,
                                                          const Ledger& ledger) {
    validateStorageDirectory(directory);
    requireConfirmedRelease(ledger);
    const auto bytes = read(directory / kAliveReviewName);
    require(bytes.has_value());
    const auto review = NativeFullscreenAliveReview::fromJson(platform::JsonFields::parse(*bytes));
    const auto& binding = ledger.binding;
    const auto returned = aliveConfirmedReturn(directory, binding);
    require(review.format == 1 && review.originalJournalSHA256 == platform::Sha256::hex(original) && review.binding == binding);
    require(review.disposition == (returned ? "final-observed-after-confirmed-source-return" : "final-observed-no-selection"));
    require(returned ? review.confirmedReturnSHA256 == platform::Sha256::hex(*returned) : !review.confirmedReturnSHA256);
    require(!review.originalRunVerified && !review.selectionIssued);
    require(review.reviewerOSBuild == binding.osBuild && platform::Sha256::isDigest(review.reviewerSourceSHA256));
    require(review.reads.size() == kMaxReceiptReads);
    require(review.forwardSHA256 == platform::Sha256::hex(aliveForward(directory, binding)));
    TeardownReceiptRules::requireNoRecordedEffects(directory);
    const auto effects = read(directory / DurableJournal::kFileName);
    require(effects && platform::Sha256::hex(*effects) == review.effectsSHA256);
    validateAliveValue(review, binding);
}

// --- The writer ---

NativeFullscreenTeardownJournal::NativeFullscreenTeardownJournal(const std::filesystem::path& directory,
                                                                 const NativeFullscreenTeardownBinding& binding,
                                                                 const LockTaker& takeLock, SecureStorage::Checkpoint checkpoint)
    : url_(directory / kFileName), checkpoint_(std::move(checkpoint)) {
    validate(binding);
    // A throw from here on destroys `writer_`, which releases the lock.
    writer_ = takeLock(directory);
    validateStorageDirectory(directory);
    // A run has at most one display teardown; an existing journal is never taken over.
    require(!read(url_), JournalError::Case::recoveryOnly);
    ledger_.binding = binding;
}

void NativeFullscreenTeardownJournal::arm(Stage stage) {
    const size_t armed = ledger_.entries.size();
    require(
        !ledger_.held && !ledger_.verified && armed < kStageOrder.size() && stage == kStageOrder[armed] && !ledger_.anyUnknown(),
        JournalError::Case::unresolved);
    ledger_.entries.push_back(Ledger::Entry{stage, Outcome::unknown, std::nullopt});
    commit();
}

void NativeFullscreenTeardownJournal::confirm(Stage stage, const std::string& postimage) {
    require(!ledger_.held && !ledger_.verified && !ledger_.entries.empty() && ledger_.entries.back().stage == stage &&
            ledger_.entries.back().outcome == Outcome::unknown && sizedJsonObject(postimage));
    auto& entry = ledger_.entries.back();
    entry.outcome = Outcome::confirmed;
    entry.postimage = postimage;
    commit();
}

void NativeFullscreenTeardownJournal::admitSourceReturn(const NativeFullscreenSource& source, uint32_t physical,
                                                        uint32_t virtualDisplay, uint64_t generation, uint64_t inputEpoch) const {
    require(writer_ && !poisoned_ && !ledger_.held && !ledger_.verified && !ledger_.displayOnlyNavigation);
    require(fileUnchanged());
    const auto& binding = ledger_.binding;
    require(ledger_.entries.size() == kStageOrder.size() && !ledger_.anyUnknown());
    require(source == binding.source && physical == binding.physical && virtualDisplay == binding.virtualDisplay &&
            generation == binding.generation && inputEpoch == binding.inputEpoch && binding.navigation &&
            binding.navigation->returnsOriginalSource);
}

void NativeFullscreenTeardownJournal::relinquishSourceAfterNormalize(const NativeFullscreenCleanupNavigation& navigation) {
    const auto& bound = ledger_.binding.navigation;
    require(!ledger_.held && !ledger_.verified && !poisoned_ && !ledger_.displayOnlyNavigation &&
            ledger_.hasEntries({{Stage::normalize, Outcome::unknown}}) && bound && bound->returnsOriginalSource &&
            !navigation.returnsOriginalSource && navigation.space != ledger_.binding.source.space);
    // The remaining rules (a real Space, pid and epoch) are the reader's, applied by the commit.
    ledger_.displayOnlyNavigation = navigation;
    ledger_.minimumReader = kDisplayOnlyReader;
    commit();
}

void NativeFullscreenTeardownJournal::markHeld() {
    ledger_.held = true;
    commit();
    releaseLock();
}

void NativeFullscreenTeardownJournal::finishVerified(const std::optional<NativeFullscreenFinalVerification>& finalVerification) {
    require(!ledger_.held && ledger_.entries.size() == kStageOrder.size() && !ledger_.anyUnknown());
    // After a display-only cleanup the source was never proven back in place.
    require(!(ledger_.displayOnlyNavigation && finalVerification));
    ledger_.verified = true;
    if (finalVerification) {
        ledger_.finalVerification = finalVerification;
        ledger_.minimumReader = kFinalVerificationReader;
    }
    commit();
    releaseLock();
}

std::string NativeFullscreenTeardownJournal::digest(std::string_view bytes) { return platform::Sha256::hex(bytes); }

bool NativeFullscreenTeardownJournal::fileUnchanged() const { return read(url_) == expected_; }

void NativeFullscreenTeardownJournal::commit() {
    require(!poisoned_, JournalError::Case::corrupt);
    // Someone else changed the file: refused without poisoning, the disk untouched.
    require(fileUnchanged(), JournalError::Case::corrupt);
    const std::string bytes = platform::JsonWriter::write(ledger_.toJson());
    // Nothing a reader would refuse is ever written.
    decode(bytes);
    try {
        SecureStorage::replace(url_, bytes, SecureStorage::stagingFolder(url_.parent_path()), checkpoint_);
    } catch (...) {
        // The rename may or may not have happened: what is on disk is no longer known.
        poisoned_ = true;
        throw;
    }
    expected_ = bytes;
}

}  // namespace vantoro
