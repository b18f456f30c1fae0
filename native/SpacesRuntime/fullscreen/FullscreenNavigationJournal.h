#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "native/SpacesRuntime/ledger/FullscreenNavigationLedger.h"

namespace vantoro {

// The journal of a run's selections of a fullscreen source's own Space: the
// navigation file (written after the displays were adapted) and the return
// file (written at capture stop). A record left "unknown" holds its run.
//
// Opening reads and validates a file and never writes; the hold rule reads
// both files of a run. One object serves one operation: at most one insert
// and one confirm, each written with the safe write below.
class FullscreenNavigationJournal {
public:
    static constexpr const char* kNavigationFile = "fullscreen-source-navigation.json";
    static constexpr const char* kReturnFile = "fullscreen-source-return.json";
    static constexpr size_t kSizeLimit = 1'000'000;
    static constexpr size_t kMaxRecords = 8;

    // Opens (never creates) one of the two files of the run `directory`: another
    // name is JournalError::invalidProof, an unsafe directory unsafeStorage; the
    // errors of `read` and `decode` pass through. An absent file gives an empty
    // format-1 ledger.
    FullscreenNavigationJournal(const std::filesystem::path& directory, const std::string& filename);

    const std::filesystem::path& url() const { return url_; }
    // The bytes read at opening; nothing when the file was absent.
    const std::optional<std::string>& expected() const { return expected_; }
    const FullscreenNavigationLedger& ledger() const { return ledger_; }
    // Set once a write failed at or after its temporary file was opened: what
    // is on disk is then no longer known, so every later write is refused.
    bool poisoned() const { return poisoned_; }

    // Appends `record` (phase "unknown" right before an effect, "confirmed"
    // when none is needed) and writes the file. JournalError::unresolved with
    // 8 records, while a record is "unknown", or for a generation and ordinal
    // already recorded; the errors of the write pass through.
    void insert(const FullscreenNavigationRecord& record);
    // Sets the last record, which must carry `id` and be "unknown", to
    // "confirmed" and writes the file; JournalError::invalidProof otherwise.
    void confirm(const platform::Uuid& id);

    // Whether either file of the run holds a record still "unknown". An absent
    // file holds nothing; a read or decode error is thrown, never turned into
    // an answer. The directory itself is not examined.
    static bool requiresHold(const std::filesystem::path& directory);

    // The guarded read: nothing when the file does not exist;
    // JournalError::unsafeStorage when it is not a private regular file of at
    // most 1,000,000 bytes with one link; JournalError::bound when more arrive.
    static std::optional<std::string> read(const std::filesystem::path& file);
    // Bytes to a validated ledger: a platform::DecodingError for the JSON shape,
    // JournalError::corrupt for a broken rule, the origin's invalidProof.
    static FullscreenNavigationLedger decode(std::string_view bytes);

private:
    // The safe write of `ledger_`: refused (corrupt) when poisoned or when the
    // file is no longer the bytes this object last saw; a ledger its own
    // reader would refuse never reaches the disk; then temporary file, sync,
    // rename and directory sync.
    void commit();

    std::filesystem::path url_;
    std::optional<std::string> expected_;
    FullscreenNavigationLedger ledger_;
    bool poisoned_ = false;
};

}  // namespace vantoro
