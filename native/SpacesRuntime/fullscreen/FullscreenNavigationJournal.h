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
// This is the read side: opening reads and validates a file and never writes;
// the hold rule reads both files of a run.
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
    std::filesystem::path url_;
    std::optional<std::string> expected_;
    FullscreenNavigationLedger ledger_;
};

}  // namespace vantoro
