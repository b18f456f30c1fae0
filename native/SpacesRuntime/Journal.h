#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "native/SpacesRuntime/Ledger.h"
#include "native/SpacesRuntime/SecureStorage.h"

namespace vantoro {

// The crash-safe journal of one Spaces run directory: its "intents.json"
// holds the run's Ledger, every effect is recorded there before it is
// dispatched and settled afterwards, and the file on disk is always one
// complete ledger (the old one or the new one after any crash).
//
// Opening validates everything and repairs nothing. A journal whose write
// failed, or whose file changed behind it, is poisoned and refuses every
// further write; the only way back is to open the run again.
class DurableJournal {
public:
    using Checkpoint = SecureStorage::Checkpoint;

    static constexpr const char* kFileName = "intents.json";
    static constexpr const char* kTemporaryPrefix = ".intent-";
    static constexpr size_t kSizeLimit = 2'000'000;
    static constexpr size_t kReadChunk = 8192;
    static constexpr size_t kMaxIntents = 256;
    static constexpr size_t kMaxFrameIntents = 128;
    static constexpr size_t kEmbeddedSourceLimit = 200'000;

    // Opens the run's journal. With `existingOnly` the file must exist
    // (JournalError::unresolved otherwise); without it a missing file is created
    // as a new format-1 ledger. `checkpoint` is called before each step of
    // every write ("beforeWrite", "fileSync", "rename", "directorySync").
    DurableJournal(const std::filesystem::path& directory, bool existingOnly, Checkpoint checkpoint = {});
    DurableJournal(const DurableJournal&) = delete;
    DurableJournal& operator=(const DurableJournal&) = delete;

    const std::filesystem::path& directory() const { return directory_; }
    const std::filesystem::path& file() const { return file_; }
    // Opened from an existing file: the run has history.
    bool recovered() const { return recovered_; }
    bool poisoned() const;
    // The exact bytes last read by the open or written by a commit.
    std::optional<std::string> persisted() const;
    Ledger ledger() const;

    // Settled by review: accepts no new intents or frame intents.
    bool reviewedTerminal() const;

    // The building block of every journal operation: under the journal's lock,
    // applies `change` to the ledger in memory and commits. A refusal thrown by
    // `change` leaves the ledger as it was; a failed commit is passed on and
    // nothing is rolled back.
    void change(const std::function<void(Ledger&)>& change);

    // Proves that `after` is exactly what `command` produces from `before`;
    // JournalError::invalidProof (or an error of the evidence checks) otherwise.
    static void prove(const Command& command, const Snapshot& before, const Snapshot& after,
                      const std::optional<ProspectiveCreateEvidence>& prospectiveCreate);

    // The secure read of a journal file: nothing when absent.
    static std::optional<std::string> readSecure(const std::filesystem::path& file);

private:
    void openExisting(const struct stat& status);
    void commit();
    void requireWritable() const;

    std::filesystem::path directory_;
    std::filesystem::path file_;
    Ledger ledger_;
    bool poisoned_ = false;
    std::optional<std::string> persisted_;
    mutable std::recursive_mutex mutex_;
    bool recovered_ = false;
    Checkpoint checkpoint_;
};

}  // namespace vantoro
