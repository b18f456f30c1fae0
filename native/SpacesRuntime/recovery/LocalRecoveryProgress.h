#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "native/SpacesRuntime/journal/JournalOpening.h"
#include "native/SpacesRuntime/ledger/FreshLocalRestoreMove.h"
#include "native/SpacesRuntime/ledger/LocalUnknownReverseReview.h"
#include "native/SpacesRuntime/recovery/LocalRecoveryProgressLedger.h"
#include "native/SpacesRuntime/recovery/LocalRecoveryProgressLock.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// The durable progress of one local recovery, in the reviewed run's directory:
// for each fresh move of the review, the child run carrying it and how far it
// got, the children retired before it, or why the move is skipped. Its rules
// keep any move from being issued twice.
//
// One open object holds ".recovery-progress-lock" for its whole life. Every
// mutation changes the ledger in memory and commits it: full validation,
// then the file must still be byte-equal to what this object last read or
// wrote (a difference is reported, never repaired), then a temporary file
// is written, synced and renamed over the ledger and the directory synced. A
// write that fails once its temporary file exists poisons the object, which
// then refuses every later write. A failed operation does not roll back the
// ledger in memory: callers drop the object after any error.
//
// Every failure is a JournalError; the cases are named on each operation.
class LocalRecoveryProgress {
public:
    using Checkpoint = SecureStorage::Checkpoint;

    static constexpr const char* kFileName = "local-recovery-progress.json";
    static constexpr size_t kSizeLimit = 100'000;
    static constexpr size_t kMaxEntries = 48;
    static constexpr size_t kMaxRetiredChildren = 8;
    static constexpr std::string_view kCompletedChild = "completed-child";
    // The reasons a move may be skipped for.
    static constexpr std::array<std::string_view, 3> skips{"already-original", "identity-or-membership-changed",
                                                           "identity-absent"};

    // Opens the ledger of the reviewed run `directory`. Refuses
    // (unsafeStorage) a directory that is not private to this user, a source
    // pin that is not a digest or a review of another intent; then takes the
    // lock (its errors pass through) and reads the file: a stored ledger of
    // another format, intent or pin is invalidProof, and it must validate. A
    // missing file is unresolved for `existingOnly`; otherwise the empty
    // ledger is written, or the single `initialCompletedChild` once its child
    // run (beside `directory`) proves completed (invalidProof otherwise).
    // `checkpoint` is called before each step of every write.
    LocalRecoveryProgress(const std::filesystem::path& directory, const platform::Uuid& selected,
                          const std::string& reviewedSourceSHA256, const LocalUnknownReverseReview& review,
                          JournalOpening opening,
                          const std::optional<LocalRecoveryProgressEntry>& initialCompletedChild = std::nullopt,
                          Checkpoint checkpoint = {});
    LocalRecoveryProgress(const LocalRecoveryProgress&) = delete;
    LocalRecoveryProgress& operator=(const LocalRecoveryProgress&) = delete;

    const std::filesystem::path& url() const { return url_; }
    const LocalRecoveryProgressLedger& ledger() const { return ledger_; }

    // Returns when every entry is settled and its children (run root `root`)
    // still prove out. corrupt when poisoned or the file changed; unresolved
    // for an entry with a child run that is not proved completed.
    void requireReady(const std::filesystem::path& root) const;
    // The disposition of `move`'s entry; reads memory only.
    std::optional<std::string> disposition(const FreshLocalRestoreMove& move) const;
    // `childRun` is among the retired children of `move`'s entry; reads memory only.
    bool alreadyRetired(const FreshLocalRestoreMove& move, const platform::Uuid& childRun) const;
    // unresolved unless the file is unchanged and `move` is pending on exactly `childRun`.
    void requirePending(const FreshLocalRestoreMove& move, const platform::Uuid& childRun) const;

    // Registers `childRun` for `move` before its move is issued: a new entry,
    // or a retired one taken up again. unresolved for a malformed pin or an
    // entry in another state; invalidProof for a child run already retired.
    void pending(const FreshLocalRestoreMove& move, const platform::Uuid& childRun, const std::string& sourceSHA256);
    // Marks `move` completed by `childRun` (a new entry, or the one pending on
    // or completed by that child). invalidProof for malformed pins, another
    // child run or a skipped entry.
    void complete(const FreshLocalRestoreMove& move, const platform::Uuid& childRun, const platform::Uuid& intent,
                  const std::string& beforeSHA256, const std::string& completedSHA256);
    // Moves the pending `childRun` among the retired children once its
    // retirement proves out under `root`, freeing the move for a new child; a
    // repeat with the same pins proves again and writes nothing. corrupt when
    // poisoned or the file changed; invalidProof for other pins or a
    // retirement that does not prove.
    void retirePending(const FreshLocalRestoreMove& move, const platform::Uuid& childRun, const platform::Uuid& intent,
                       const std::string& unknownSourceSHA256, const std::string& retiredSHA256,
                       const std::filesystem::path& root);
    // Records that `move` is skipped for `reason` (one of `skips`, else
    // invalidProof); unresolved unless the move is new or retired.
    void recordSkip(const FreshLocalRestoreMove& move, const std::string& reason);
    // Frees every move pending on a child run (under `root`) whose journal
    // records nothing at all: every dispatch is journaled before it is made,
    // so such a child never issued its move. The child joins the entry's
    // retired children without an intent and the move may take a new child.
    // A child that recorded anything stays pending; a child journal that is
    // missing or unreadable passes its error on. corrupt when poisoned or the
    // file changed; invalidProof once an entry has no room for another
    // retired child.
    void releaseUndispatched(const std::filesystem::path& root);

private:
    static std::filesystem::path checkedDirectory(const std::filesystem::path& directory, const platform::Uuid& selected,
                                                  const std::string& reviewedSourceSHA256,
                                                  const LocalUnknownReverseReview& review);
    void adoptStored(const std::string& bytes);
    void createWith(const std::optional<LocalRecoveryProgressEntry>& initialCompletedChild);
    std::optional<std::string> read() const;
    void requireUnchanged(JournalError::Case failure) const;
    void validate() const;
    void commit();
    void validateRetired(const LocalRecoveryRetiredChild& child, const FreshLocalRestoreMove& move,
                         const std::filesystem::path& root) const;
    // Moves the entry's pending child among its retired children once `child` proves out.
    void retire(LocalRecoveryProgressEntry& entry, const LocalRecoveryRetiredChild& child, const std::filesystem::path& root);
    void requireCompletedChild(const LocalRecoveryProgressEntry& entry, const std::filesystem::path& root,
                               JournalError::Case failure) const;
    LocalRecoveryProgressEntry* entryFor(const FreshLocalRestoreMove& move);
    const LocalRecoveryProgressEntry* entryFor(const FreshLocalRestoreMove& move) const;

    std::filesystem::path directory_;
    std::filesystem::path url_;
    LocalUnknownReverseReview review_;
    LocalRecoveryProgressLock lifetimeLock_;
    LocalRecoveryProgressLedger ledger_;
    std::optional<std::string> expected_;  // the bytes last read or written; none while no file exists
    bool poisoned_ = false;
    Checkpoint checkpoint_;
};

}  // namespace vantoro
