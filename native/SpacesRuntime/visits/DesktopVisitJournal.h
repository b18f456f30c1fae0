#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/SpacesRuntime/ledger/DesktopVisitLedger.h"
#include "native/SpacesRuntime/journal/RunJournalCommit.h"
#include "native/SpacesRuntime/journal/RunRetirementCheck.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "native/SpacesRuntime/visits/VisitHoldScope.h"

namespace vantoro {

// The two-phase journals of a run's Space selections. A visit recorded
// "unknown" (pressed, never re-read) or a frame restore begun and not finished
// holds its run.
//
// An object is the writer of one journal file it created: every change is a
// whole-file commit under the run's ".writer-lock", only over the bytes it
// last wrote, like the run's "intents.json"; any failed write (a ledger over
// 500,000 bytes included) poisons it for good. Refusals write nothing. The static readers are the
// read side the run's hold rule and the reviews use; they read and never write.
class DesktopVisitJournal {
public:
    using Checkpoint = SecureStorage::Checkpoint;

    static constexpr const char* kVisits = "desktop-visits.json";
    static constexpr const char* kCensusVisits = "desktop-census-visits.json";
    static constexpr const char* kSingletonVisits = "singleton-allocation-visits.json";
    static constexpr const char* kRestoreVisits = "desktop-restore-visits.json";
    static constexpr const char* kCorrectionVisits = "frame-correction-visits.json";
    static constexpr std::array<const char*, 5> kFileNames = {kVisits, kCensusVisits, kSingletonVisits, kRestoreVisits,
                                                              kCorrectionVisits};
    static constexpr size_t kReadLimit = 500'000;
    static constexpr size_t kMaxVisits = 128;
    static constexpr size_t kMaxFrameRestores = 128;

    // Creates the journal `filename` of the run and commits its empty ledger
    // (format 1, a new run UUID, no visits, no frame restores). Another name
    // is JournalError::invalidProof, an unsafe directory unsafeStorage, an
    // existing file recoveryOnly. `retirement` answers whether the run's
    // receipts forbid writes (every commit asks it first); `checkpoint` is
    // called before each step of every write.
    DesktopVisitJournal(const std::filesystem::path& directory, uint32_t display, uint64_t original, const Snapshot& baseline,
                        const std::string& filename, RunRetirementCheck retirement, Checkpoint checkpoint = {});
    DesktopVisitJournal(const DesktopVisitJournal&) = delete;
    DesktopVisitJournal& operator=(const DesktopVisitJournal&) = delete;

    const DesktopVisitLedger& ledger() const { return ledger_; }
    const std::filesystem::path& file() const { return file_; }
    bool poisoned() const { return state_.poisoned; }
    // The exact bytes last written.
    const std::optional<std::string>& persisted() const { return state_.persisted; }
    bool hasUnknownVisit() const;
    bool hasUnfinishedRestore() const;

    // Journals the selection of `to` from `from` as "unknown", just before the
    // press, and returns its id. JournalError::unresolved while a visit is
    // still unknown; JournalError::bound for a 129th visit.
    platform::Uuid recordUnknownVisit(uint64_t from, uint64_t to);
    // The desktop was re-read after the press: the unknown visit `id` becomes
    // "confirmed" with the Spaces observed. JournalError::invalidProof unless
    // `id` is the last visit and still unknown.
    void confirmVisit(const platform::Uuid& id, const std::vector<Space>& observedSpaces);
    // A frame restore begins: `id` -> false. JournalError::unresolved while a
    // visit is unknown or when `id` is already known; JournalError::bound for a
    // 129th restore.
    void beginRestore(const platform::Uuid& id);
    // The begun restore `id` finished: -> true. JournalError::invalidProof when
    // it is missing or already finished.
    void finishRestore(const platform::Uuid& id);
    // The desktop the navigation goes on over after the run changed it (new
    // desktops of its own): recorded once, as the journal's one continuation.
    // JournalError::unresolved while a visit is unknown or a restore
    // unfinished, or when a continuation is already recorded.
    void recordContinuation(const Snapshot& reading);

    static bool isJournalName(std::string_view name);

    // Whether the journal's own records hold its run: an unknown visit, and
    // within `scope` a frame restore not yet finished. The receipts that may
    // end a journal's hold are judged by the run's hold rule.
    static bool holdsByItself(const DesktopVisitLedger& ledger, VisitHoldScope scope);

    // The guarded read: nothing when absent; JournalError::unsafeStorage for
    // anything but a private regular file of at most 500,000 bytes.
    static std::optional<std::string> read(const std::filesystem::path& file);
    // JournalError::corrupt for a malformed document, a format other than 1 or
    // more than 128 visits or frame restores.
    static DesktopVisitLedger decode(std::string_view bytes);

private:
    // Applies `change` to the ledger in memory and commits it; like the run's
    // journal, a failed commit is passed on and nothing is rolled back.
    void change(const std::function<void(DesktopVisitLedger&)>& change);
    void commit();

    std::filesystem::path directory_;
    std::filesystem::path file_;
    DesktopVisitLedger ledger_;
    RunJournalCommit::State state_;
    RunRetirementCheck retirement_;
    Checkpoint checkpoint_;
};

}  // namespace vantoro
