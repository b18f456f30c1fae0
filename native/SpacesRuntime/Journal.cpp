#include "native/SpacesRuntime/Journal.h"

#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/journal/JournalLedgerRules.h"

namespace vantoro {
namespace {

[[noreturn]] void fail(JournalError::Case value) { throw JournalError(value); }

constexpr SecureStorage::ReadPolicy kJournalRead{DurableJournal::kSizeLimit, DurableJournal::kReadChunk,
                                                  JournalError::Case::corrupt, JournalError::Case::corrupt, false};

}  // namespace

DurableJournal::DurableJournal(const std::filesystem::path& directory, JournalOpening opening, RunRetirementCheck retirement,
                               Checkpoint checkpoint)
    : directory_(directory), file_(directory / kFileName), retirement_(std::move(retirement)), checkpoint_(std::move(checkpoint)) {
    SecureStorage::requirePrivateDirectory(directory_);
    const auto status = SecureStorage::statNoFollow(file_);
    if (status) {
        openExisting(*status);
        return;
    }
    if (opening == JournalOpening::existingOnly) fail(JournalError::Case::unresolved);
    Ledger fresh;
    fresh.format = 1;
    fresh.run = platform::Uuid::random();
    ledger_ = EncodedLedger(std::move(fresh));
    recovered_ = false;
    commit();
}

void DurableJournal::openExisting(const struct stat& status) {
    if (!SecureStorage::isPrivateFile(status, kSizeLimit)) fail(JournalError::Case::unsafeStorage);
    const auto bytes = readSecure(file_);
    if (!bytes) fail(JournalError::Case::corrupt);  // removed since it was examined
    Ledger decoded = JournalError::corruptUnlessDecoded([&] { return Ledger::decode(*bytes); });
    JournalLedgerRules::validateShape(decoded, directory_);
    ledger_ = EncodedLedger(std::move(decoded));
    state_.persisted = *bytes;
    recovered_ = true;
    JournalLedgerRules::validateContent(ledger_.value());
}

std::optional<std::string> DurableJournal::readSecure(const std::filesystem::path& file) {
    return SecureStorage::read(file, kJournalRead);
}

bool DurableJournal::poisoned() const {
    std::lock_guard lock(mutex_);
    return state_.poisoned;
}

std::optional<std::string> DurableJournal::persisted() const {
    std::lock_guard lock(mutex_);
    return state_.persisted;
}

Ledger DurableJournal::ledger() const {
    std::lock_guard lock(mutex_);
    return ledger_.value();
}

bool DurableJournal::hasOwnedDisplayRecord() const {
    std::lock_guard lock(mutex_);
    return ledger_.value().ownedDisplay.has_value();
}

std::string DurableJournal::currentLedgerBytes() const {
    std::lock_guard lock(mutex_);
    requireUnchangedFile();
    return ledger_.encode();
}

bool DurableJournal::reviewedTerminal() const {
    std::lock_guard lock(mutex_);
    try {
        if (retirement_.ownerArrangementRetired(directory_)) return true;
    } catch (...) {
        return true;  // a receipt that cannot be judged counts as terminal
    }
    for (const auto& intent : ledger_.value().intents) {
        if (intent.phase == IntentPhase::reviewedRelinquished || intent.phase == IntentPhase::setupNotDispatched) return true;
    }
    return false;
}

void DurableJournal::change(const std::function<void(Ledger&)>& change) {
    std::lock_guard lock(mutex_);
    ledger_.change(change);
    commit();
}

void DurableJournal::changeIntent(const platform::Uuid& id, JournalError::Case missing,
                                  const std::function<void(Intent&)>& change) {
    std::lock_guard lock(mutex_);
    JournalError::require(ledger_.changeIntent(id, change) == EncodedLedger::RecordChange::made, missing);
    commit();
}

void DurableJournal::changeFrameIntent(const platform::Uuid& id, const std::function<void(FrameIntent&)>& change) {
    std::lock_guard lock(mutex_);
    JournalError::require(ledger_.changeFrameIntent(id, change) == EncodedLedger::RecordChange::made,
                          JournalError::Case::invalidProof);
    commit();
}

void DurableJournal::prove(const Command& command, const Snapshot& before, const Snapshot& after,
                           const std::optional<ProspectiveCreateEvidence>& prospectiveCreate) {
    JournalLedgerRules::prove(command, before, after, prospectiveCreate);
}

void DurableJournal::requireWritable() const {
    if (retirement_.retired(directory_, state_.persisted)) fail(JournalError::Case::recoveryOnly);
    if (state_.poisoned) fail(JournalError::Case::durability);
}

void DurableJournal::requireUnchangedFile() const {
    JournalError::require(!state_.poisoned, JournalError::Case::unresolved);
    JournalError::require(readSecure(file_) == state_.persisted, JournalError::Case::unresolved);
}

RunJournalCommit::Target DurableJournal::commitTarget(const std::filesystem::path& directory) {
    return RunJournalCommit::Target{directory, kFileName, kSizeLimit, &DurableJournal::readSecure};
}

void DurableJournal::commit() {
    requireWritable();
    RunJournalCommit::commit(
        commitTarget(directory_), state_,
        [this] {
            const Ledger& ledger = ledger_.value();
            if (ledger.ownedDisplay) {
                ledger.ownedDisplay->validate();
                if (ledger.format != 3 || !ledger.intents.empty() || !ledger.frameIntents().empty())
                    fail(JournalError::Case::corrupt);
            }
            return ledger_.encode();
        },
        checkpoint_);
}

}  // namespace vantoro
