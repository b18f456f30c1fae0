#include "native/SpacesRuntime/recovery/LocalRecoveryProgress.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/journal/LocalRecoveryChildProof.h"
#include "native/SpacesRuntime/journal/RunRetirementCheck.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/JournalRequirements.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "platform/encoding/Sha256.h"

namespace vantoro {
namespace {

using Case = JournalError::Case;

bool isDigest(const std::optional<std::string>& text) { return text && platform::Sha256::isDigest(*text); }

bool isSkip(std::string_view reason) {
    return std::find(LocalRecoveryProgress::skips.begin(), LocalRecoveryProgress::skips.end(), reason) !=
           LocalRecoveryProgress::skips.end();
}

// Free again after its child was retired: no child, no disposition, at least one retired child.
bool waitingForChild(const LocalRecoveryProgressEntry& entry) {
    return !entry.childRun && !entry.disposition && !entry.retired().empty();
}

bool retires(const LocalRecoveryProgressEntry& entry, const platform::Uuid& childRun) {
    const auto& retired = entry.retired();
    return std::any_of(retired.begin(), retired.end(), [&](const auto& child) { return child.childRun == childRun; });
}

// A child run's journal, opened to be read only: nothing is created or written.
std::unique_ptr<DurableJournal> openChild(const std::filesystem::path& root, const platform::Uuid& childRun) {
    return std::make_unique<DurableJournal>(root / childRun.string(), JournalOpening::existingOnly,
                                            RunRetirementCheck::readOnly());
}

// The child's journal records nothing a move could have left: no intent, no
// frame intent, no owned-display record.
bool recordsNothing(const DurableJournal& journal) {
    return journal.intents().empty() && journal.frameIntents().empty() && !journal.hasOwnedDisplayRecord();
}

void validateRetiredChildren(const LocalRecoveryProgressEntry& entry) {
    const auto& retired = entry.retired();
    requireProof(retired.size() <= LocalRecoveryProgress::kMaxRetiredChildren);
    std::set<platform::Uuid> runs;
    for (const auto& child : retired) {
        requireProof(runs.insert(child.childRun).second);
        requireProof(platform::Sha256::isDigest(child.pendingSourceSHA256) &&
                     platform::Sha256::isDigest(child.unknownSourceSHA256) && platform::Sha256::isDigest(child.retiredSHA256));
        requireProof(child.childRun != entry.childRun);
    }
}

// The fields the entry's state allows, by whether a child run carries it.
void validateState(const LocalRecoveryProgressEntry& entry) {
    if (!entry.childRun) {
        requireProof(!entry.childIntent && !entry.pendingSHA256 && !entry.completedSHA256);
        requireProof(entry.disposition ? isSkip(*entry.disposition) : !entry.retired().empty());
        return;
    }
    requireProof(isDigest(entry.pendingSHA256));
    if (!entry.disposition) return requireProof(!entry.completedSHA256);
    requireProof(*entry.disposition == LocalRecoveryProgress::kCompletedChild && entry.childIntent &&
                 isDigest(entry.completedSHA256));
}

}  // namespace

LocalRecoveryProgress::LocalRecoveryProgress(const std::filesystem::path& directory, const platform::Uuid& selected,
                                             const std::string& reviewedSourceSHA256, const LocalUnknownReverseReview& review,
                                             JournalOpening opening,
                                             const std::optional<LocalRecoveryProgressEntry>& initialCompletedChild,
                                             Checkpoint checkpoint)
    : directory_(checkedDirectory(directory, selected, reviewedSourceSHA256, review)),
      url_(directory_ / kFileName),
      review_(review),
      lifetimeLock_(directory_),
      ledger_{1, selected, reviewedSourceSHA256, {}},
      checkpoint_(std::move(checkpoint)) {
    if (const auto stored = read()) {
        adoptStored(*stored);
        return;
    }
    JournalError::require(opening == JournalOpening::createIfMissing, Case::unresolved);
    createWith(initialCompletedChild);
}

std::filesystem::path LocalRecoveryProgress::checkedDirectory(const std::filesystem::path& directory,
                                                              const platform::Uuid& selected,
                                                              const std::string& reviewedSourceSHA256,
                                                              const LocalUnknownReverseReview& review) {
    const auto status = SecureStorage::statNoFollow(directory);
    JournalError::require(status && SecureStorage::isPrivateDirectory(*status) &&
                              platform::Sha256::isDigest(reviewedSourceSHA256) && review.selected == selected,
                          Case::unsafeStorage);
    return RunPaths::standardized(directory);
}

void LocalRecoveryProgress::adoptStored(const std::string& bytes) {
    auto stored = LocalRecoveryProgressLedger::decode(bytes);
    requireProof(stored.format == 1 && stored.selected == ledger_.selected &&
                 stored.reviewedSourceSHA256 == ledger_.reviewedSourceSHA256);
    ledger_ = std::move(stored);
    expected_ = bytes;
    validate();
}

void LocalRecoveryProgress::createWith(const std::optional<LocalRecoveryProgressEntry>& initialCompletedChild) {
    if (initialCompletedChild) {
        requireCompletedChild(*initialCompletedChild, directory_.parent_path(), Case::invalidProof);
        ledger_.entries = {*initialCompletedChild};
    }
    commit();
}

std::optional<std::string> LocalRecoveryProgress::read() const {
    SecureStorage::ReadPolicy policy;
    policy.limit = kSizeLimit;
    policy.overLimit = Case::unsafeStorage;
    return SecureStorage::read(url_, policy);
}

void LocalRecoveryProgress::requireUnchanged(JournalError::Case failure) const {
    JournalError::require(!poisoned_, failure);
    JournalError::require(read() == expected_, failure);
}

void LocalRecoveryProgress::validate() const {
    JournalError::require(ledger_.entries.size() <= kMaxEntries, Case::corrupt);
    std::set<uint32_t> windows;
    for (const auto& entry : ledger_.entries) JournalError::require(windows.insert(entry.move.window.id).second, Case::corrupt);
    const auto& fresh = review_.freshMoves;
    for (const auto& entry : ledger_.entries) {
        requireProof(std::find(fresh.begin(), fresh.end(), entry.move) != fresh.end());
        validateRetiredChildren(entry);
        validateState(entry);
    }
}

void LocalRecoveryProgress::commit() {
    JournalError::require(!poisoned_, Case::durability);
    validate();
    JournalError::require(read() == expected_, Case::corrupt);
    const std::string bytes = ledger_.encode();
    JournalError::require(bytes.size() <= kSizeLimit, Case::bound);
    try {
        SecureStorage::replace(url_, bytes, SecureStorage::stagingFolder(directory_), checkpoint_);
    } catch (...) {
        poisoned_ = true;  // the file may or may not hold the new bytes: no later write may assume either
        throw;
    }
    expected_ = bytes;
}

void LocalRecoveryProgress::requireReady(const std::filesystem::path& root) const {
    requireUnchanged(Case::corrupt);
    validate();
    for (const auto& entry : ledger_.entries) {
        for (const auto& child : entry.retired()) validateRetired(child, entry.move, root);
        if (entry.childRun) requireCompletedChild(entry, root, Case::unresolved);
    }
}

std::optional<std::string> LocalRecoveryProgress::disposition(const FreshLocalRestoreMove& move) const {
    const auto* entry = entryFor(move);
    return entry ? entry->disposition : std::nullopt;
}

bool LocalRecoveryProgress::alreadyRetired(const FreshLocalRestoreMove& move, const platform::Uuid& childRun) const {
    const auto* entry = entryFor(move);
    return entry && retires(*entry, childRun);
}

void LocalRecoveryProgress::requirePending(const FreshLocalRestoreMove& move, const platform::Uuid& childRun) const {
    requireUnchanged(Case::unresolved);
    const auto* entry = entryFor(move);
    JournalError::require(entry && entry->childRun == childRun && !entry->disposition, Case::unresolved);
}

void LocalRecoveryProgress::pending(const FreshLocalRestoreMove& move, const platform::Uuid& childRun,
                                    const std::string& sourceSHA256) {
    JournalError::require(platform::Sha256::isDigest(sourceSHA256), Case::unresolved);
    if (auto* entry = entryFor(move)) {
        JournalError::require(waitingForChild(*entry), Case::unresolved);
        requireProof(!retires(*entry, childRun));
        entry->childRun = childRun;
        entry->pendingSHA256 = sourceSHA256;
    } else {
        ledger_.entries.push_back(LocalRecoveryProgressEntry{move, childRun, std::nullopt, sourceSHA256});
    }
    commit();
}

void LocalRecoveryProgress::complete(const FreshLocalRestoreMove& move, const platform::Uuid& childRun,
                                     const platform::Uuid& intent, const std::string& beforeSHA256,
                                     const std::string& completedSHA256) {
    requireProof(platform::Sha256::isDigest(beforeSHA256) && platform::Sha256::isDigest(completedSHA256));
    if (auto* entry = entryFor(move)) {
        requireProof(entry->childRun == childRun && (!entry->disposition || *entry->disposition == kCompletedChild));
        entry->childIntent = intent;
        entry->completedSHA256 = completedSHA256;
        entry->disposition = std::string(kCompletedChild);
    } else {
        ledger_.entries.push_back(
            LocalRecoveryProgressEntry{move, childRun, intent, beforeSHA256, completedSHA256, std::string(kCompletedChild)});
    }
    commit();
}

void LocalRecoveryProgress::retirePending(const FreshLocalRestoreMove& move, const platform::Uuid& childRun,
                                          const platform::Uuid& intent, const std::string& unknownSourceSHA256,
                                          const std::string& retiredSHA256, const std::filesystem::path& root) {
    requireUnchanged(Case::corrupt);
    auto* entry = entryFor(move);
    if (entry && retires(*entry, childRun)) {
        const auto& retired = entry->retired();
        const auto& earlier =
            *std::find_if(retired.begin(), retired.end(), [&](const auto& c) { return c.childRun == childRun; });
        requireProof(earlier.childIntent == intent && earlier.unknownSourceSHA256 == unknownSourceSHA256 &&
                     earlier.retiredSHA256 == retiredSHA256);
        return validateRetired(earlier, move, root);
    }
    requirePending(move, childRun);
    requireProof(entry->pendingSHA256.has_value());
    retire(*entry, {childRun, intent, *entry->pendingSHA256, unknownSourceSHA256, retiredSHA256}, root);
    commit();
}

void LocalRecoveryProgress::releaseUndispatched(const std::filesystem::path& root) {
    requireUnchanged(Case::corrupt);
    bool released = false;
    for (auto& entry : ledger_.entries) {
        if (!entry.childRun || entry.disposition) continue;
        const auto journal = openChild(root, *entry.childRun);
        const auto persisted = journal->persisted();
        if (!persisted || !recordsNothing(*journal)) continue;
        requireProof(entry.pendingSHA256.has_value());
        const std::string untouched = platform::Sha256::hex(*persisted);
        retire(entry, {*entry.childRun, platform::Uuid{}, *entry.pendingSHA256, untouched, untouched}, root);
        released = true;
    }
    if (released) commit();
}

void LocalRecoveryProgress::recordSkip(const FreshLocalRestoreMove& move, const std::string& reason) {
    requireProof(isSkip(reason));
    if (auto* entry = entryFor(move)) {
        JournalError::require(waitingForChild(*entry), Case::unresolved);
        entry->disposition = reason;
    } else {
        LocalRecoveryProgressEntry skipped;
        skipped.move = move;
        skipped.disposition = reason;
        ledger_.entries.push_back(skipped);
    }
    commit();
}

void LocalRecoveryProgress::validateRetired(const LocalRecoveryRetiredChild& child, const FreshLocalRestoreMove& move,
                                            const std::filesystem::path& root) const {
    const auto journal = openChild(root, child.childRun);
    const auto persisted = journal->persisted();
    requireProof(persisted && platform::Sha256::hex(*persisted) == child.retiredSHA256);
    if (child.withoutIntent()) return requireProof(recordsNothing(*journal) && child.unknownSourceSHA256 == child.retiredSHA256);
    const auto intents = journal->intents();
    requireProof(journal->frameIntents().empty() && intents.size() == 1);
    const Intent& retired = intents.front();
    requireProof(retired.id == child.childIntent && retired.phase == IntentPhase::reviewedRelinquished &&
                 retired.command == Command::move(move.window, move.from, move.to));
    requireProof(retired.localRecoveryRetirement.has_value());
    const auto& record = *retired.localRecoveryRetirement;
    requireProof(record.sourceSHA256 == child.unknownSourceSHA256 &&
                 record.parentRun.string() == directory_.filename().string() && record.parentSelected == ledger_.selected &&
                 record.parentSourceSHA256 == ledger_.reviewedSourceSHA256);
}

void LocalRecoveryProgress::retire(LocalRecoveryProgressEntry& entry, const LocalRecoveryRetiredChild& child,
                                   const std::filesystem::path& root) {
    validateRetired(child, entry.move, root);
    if (!entry.retiredChildren) entry.retiredChildren.emplace();
    entry.retiredChildren->push_back(child);
    entry.childRun.reset();
    entry.childIntent.reset();
    entry.pendingSHA256.reset();
    entry.completedSHA256.reset();
}

void LocalRecoveryProgress::requireCompletedChild(const LocalRecoveryProgressEntry& entry, const std::filesystem::path& root,
                                                  JournalError::Case failure) const {
    JournalError::require(
        entry.childRun && entry.disposition == std::string(kCompletedChild) && entry.childIntent && entry.completedSHA256,
        failure);
    const auto journal = openChild(root, *entry.childRun);
    JournalError::require(LocalRecoveryChildProof::completed(*journal, *entry.childIntent, *entry.completedSHA256, entry.move),
                          failure);
}

LocalRecoveryProgressEntry* LocalRecoveryProgress::entryFor(const FreshLocalRestoreMove& move) {
    return const_cast<LocalRecoveryProgressEntry*>(std::as_const(*this).entryFor(move));
}

const LocalRecoveryProgressEntry* LocalRecoveryProgress::entryFor(const FreshLocalRestoreMove& move) const {
    auto found = std::find_if(ledger_.entries.begin(), ledger_.entries.end(), [&](const auto& e) { return e.move == move; });
    return found == ledger_.entries.end() ? nullptr : &*found;
}

}  // namespace vantoro
