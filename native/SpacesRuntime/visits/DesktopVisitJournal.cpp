#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"

#include <algorithm>

#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "platform/encoding/JsonWriter.h"

namespace vantoro {
namespace {

constexpr SecureStorage::ReadPolicy kVisitRead{DesktopVisitJournal::kReadLimit, 4096, JournalError::Case::bound,
                                               JournalError::Case::bound, false};

using Case = JournalError::Case;

bool isUnknown(const DesktopVisitRecord& visit) { return visit.phase == DesktopVisitRecord::Phase::unknown; }

bool anyUnknownVisit(const DesktopVisitLedger& ledger) { return std::any_of(ledger.visits.begin(), ledger.visits.end(), isUnknown); }

bool anyUnfinishedRestore(const DesktopVisitLedger& ledger) {
    return std::any_of(ledger.frameRestores.begin(), ledger.frameRestores.end(), [](const auto& restore) { return !restore.second; });
}

}  // namespace

DesktopVisitJournal::DesktopVisitJournal(const std::filesystem::path& directory, uint32_t display, uint64_t original,
                                         const Snapshot& baseline, const std::string& filename, RunRetirementCheck retirement,
                                         Checkpoint checkpoint)
    : directory_(directory), file_(directory / filename), retirement_(std::move(retirement)), checkpoint_(std::move(checkpoint)) {
    JournalError::require(isJournalName(filename), Case::invalidProof);
    SecureStorage::requirePrivateDirectory(directory_);
    JournalError::require(!SecureStorage::statNoFollow(file_), Case::recoveryOnly);
    ledger_.format = 1;
    ledger_.run = platform::Uuid::random();
    ledger_.display = display;
    ledger_.original = original;
    ledger_.baseline = baseline;
    commit();
}

bool DesktopVisitJournal::hasUnknownVisit() const { return anyUnknownVisit(ledger_); }

bool DesktopVisitJournal::hasUnfinishedRestore() const { return anyUnfinishedRestore(ledger_); }

platform::Uuid DesktopVisitJournal::recordUnknownVisit(uint64_t from, uint64_t to) {
    JournalError::require(!hasUnknownVisit(), Case::unresolved);
    JournalError::require(ledger_.visits.size() < kMaxVisits, Case::bound);
    const platform::Uuid id = platform::Uuid::random();
    change([&](DesktopVisitLedger& ledger) { ledger.visits.push_back(DesktopVisitRecord{id, from, to, DesktopVisitRecord::Phase::unknown, {}}); });
    return id;
}

void DesktopVisitJournal::confirmVisit(const platform::Uuid& id, const std::vector<Space>& observedSpaces) {
    JournalError::require(!ledger_.visits.empty() && ledger_.visits.back().id == id && isUnknown(ledger_.visits.back()),
                          Case::invalidProof);
    change([&](DesktopVisitLedger& ledger) {
        ledger.visits.back().phase = DesktopVisitRecord::Phase::confirmed;
        ledger.visits.back().observedSpaces = observedSpaces;
    });
}

void DesktopVisitJournal::beginRestore(const platform::Uuid& id) {
    JournalError::require(!hasUnknownVisit() && ledger_.frameRestores.count(id) == 0, Case::unresolved);
    JournalError::require(ledger_.frameRestores.size() < kMaxFrameRestores, Case::bound);
    change([&](DesktopVisitLedger& ledger) { ledger.frameRestores[id] = false; });
}

void DesktopVisitJournal::finishRestore(const platform::Uuid& id) {
    const auto found = ledger_.frameRestores.find(id);
    JournalError::require(found != ledger_.frameRestores.end() && !found->second, Case::invalidProof);
    change([&](DesktopVisitLedger& ledger) { ledger.frameRestores[id] = true; });
}

void DesktopVisitJournal::recordContinuation(const Snapshot& reading) {
    JournalError::require(!hasUnknownVisit() && !hasUnfinishedRestore() && !ledger_.continuations, Case::unresolved);
    change([&](DesktopVisitLedger& ledger) { ledger.continuations = std::vector<Snapshot>{reading}; });
}

void DesktopVisitJournal::change(const std::function<void(DesktopVisitLedger&)>& change) {
    DesktopVisitLedger changed = ledger_;
    change(changed);
    ledger_ = std::move(changed);
    commit();
}

void DesktopVisitJournal::commit() {
    if (retirement_.retired(directory_, std::nullopt)) throw JournalError(Case::recoveryOnly);
    const RunJournalCommit::Target target{directory_, file_.filename().string(), kReadLimit, &DesktopVisitJournal::read};
    try {
        RunJournalCommit::commit(target, state_, [this] { return platform::JsonWriter::write(ledger_.toJson()); }, checkpoint_);
    } catch (...) {
        // The ledger in memory is no longer what the file holds (an oversized
        // change included): nothing may be written or pressed after it.
        state_.poisoned = true;
        throw;
    }
}

bool DesktopVisitJournal::isJournalName(std::string_view name) {
    return std::find(kFileNames.begin(), kFileNames.end(), name) != kFileNames.end();
}

bool DesktopVisitJournal::holdsByItself(const DesktopVisitLedger& ledger, VisitHoldScope scope) {
    return anyUnknownVisit(ledger) || (scope == VisitHoldScope::navigationAndRestores && anyUnfinishedRestore(ledger));
}

std::optional<std::string> DesktopVisitJournal::read(const std::filesystem::path& file) { return SecureStorage::read(file, kVisitRead); }

DesktopVisitLedger DesktopVisitJournal::decode(std::string_view bytes) {
    DesktopVisitLedger ledger = JournalError::corruptUnlessDecoded(
        [&] { return DesktopVisitLedger::fromJson(platform::JsonFields::parse(bytes)); });
    if (ledger.format != 1 || ledger.visits.size() > kMaxVisits || ledger.frameRestores.size() > kMaxFrameRestores) {
        throw JournalError(JournalError::Case::corrupt);
    }
    return ledger;
}

}  // namespace vantoro
