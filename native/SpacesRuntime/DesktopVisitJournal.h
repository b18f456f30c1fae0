#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/SpacesRuntime/DesktopVisitLedger.h"
#include "native/SpacesRuntime/RunJournalCommit.h"
#include "native/SpacesRuntime/SecureStorage.h"

namespace vantoro {

// The two-phase journals of a run's Space selections. A visit recorded
// "unknown" (pressed, never re-read) or a frame restore begun and not finished
// holds its run.
//
// An object is the writer of one journal file it created: every change is a
// whole-file commit under the run's ".writer-lock", only over the bytes it
// last wrote, like the run's "intents.json"; any failed write (a ledger over
// 500,000 bytes included) poisons it for good. Refusals write nothing. The static hold rules are the
// read side that the writer lock, the recovery listing and the reviews
// consult; they read and never write.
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
    static constexpr const char* kTemporaryPrefix = ".visits-";

    // Creates the journal `filename` of the run and commits its empty ledger
    // (format 1, a new run UUID, no visits, no frame restores). Another name
    // is JournalError::invalidProof, an unsafe directory unsafeStorage, an
    // existing file recoveryOnly. `checkpoint` is called before each step of
    // every write.
    DesktopVisitJournal(const std::filesystem::path& directory, uint32_t display, uint64_t original, const Snapshot& baseline,
                        const std::string& filename, Checkpoint checkpoint = {});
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

    static bool isJournalName(std::string_view name);

    // The hold of all visit journals of a run: none once the owner-arrangement
    // retirement is complete; otherwise a closed-frame receipt is validated, a
    // partial-frame correction under way holds, the census-return retirement
    // is validated, and then any of the five journals may hold (frame restores
    // included). Unreadable or invalid files throw.
    static bool requiresForwardHold(const std::filesystem::path& directory);
    // The hold of one journal: an absent file holds nothing; the singleton
    // journal's hold ends with its review's retirement; the census journal's
    // with the census-return retirement, and one without visits holds until its
    // empty-census retirement; otherwise an "unknown" visit holds, and with
    // `includeFrames` so does a frame restore not yet finished.
    static bool requiresForwardHold(const std::filesystem::path& directory, const std::string& filename, bool includeFrames);
    // The navigation hold of one journal (frame restores not counted): none
    // once the owner-arrangement retirement is complete; another name is
    // JournalError::invalidProof.
    static bool navigationRequiresHold(const std::filesystem::path& directory, const std::string& filename);

    // The guarded read: nothing when absent; JournalError::unsafeStorage for
    // anything but a private regular file of at most 500,000 bytes.
    static std::optional<std::string> read(const std::filesystem::path& file);
    // A DecodingError for the JSON shape; JournalError::corrupt for a format
    // other than 1 or more than 128 visits or frame restores.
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
    Checkpoint checkpoint_;
};

}  // namespace vantoro
