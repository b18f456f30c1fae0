#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro {

// The durable-file rules every journal, receipt and record of the Spaces
// runtime follows: directories 0700 and files 0600, owned by this user, one
// link, never reached through a symbolic link; reads bounded; write-once files
// created exclusively; replacements written to an exclusive temporary file,
// synced, renamed over the target and the directory synced. Failures are
// JournalError cases, which each caller may map further.
namespace SecureStorage {

// How one kind of file is read.
struct ReadPolicy {
    size_t limit = 0;  // the largest accepted size in bytes
    size_t chunk = 8192;
    JournalError::Case readFailure = JournalError::Case::corrupt;  // a read() that fails
    JournalError::Case overLimit = JournalError::Case::corrupt;    // more bytes than `limit` arrive
    // Re-checks the descriptor and the path after reading: same file, same
    // size and times, still one link; a change is JournalError::unresolved.
    bool confirmStable = false;
};

// The strict read of receipts and the journals they pin: at most 500,000
// bytes in 4,096-byte chunks, a failed or overlong read is JournalError::bound,
// and the file must be unchanged when the read ends.
inline constexpr ReadPolicy kReceiptRead{500'000, 4096, JournalError::Case::bound, JournalError::Case::bound, true};

// Called before each step of a replacement with its name; may throw to stop
// the replacement there (tests inject crashes and failures through it).
using Checkpoint = std::function<void(const std::string& step)>;

// The status of `path` without following a final link; nothing when it does
// not exist; JournalError::unsafeStorage when it cannot be examined.
std::optional<struct stat> statNoFollow(const std::filesystem::path& path);

// A directory (not a link) owned by this user without group or other bits;
// JournalError::unsafeStorage otherwise, or when it cannot be examined.
void requirePrivateDirectory(const std::filesystem::path& directory);
bool isPrivateDirectory(const struct stat& status);
// A regular file owned by this user, one link, no group or other bits, at most `limit` bytes.
bool isPrivateFile(const struct stat& status, size_t limit);

// Opens without following a link and reads the whole file under `policy`.
// Nothing when the file does not exist; JournalError::unsafeStorage when it
// cannot be opened safely or is not a private regular file within the limit.
std::optional<std::string> read(const std::filesystem::path& file, const ReadPolicy& policy);

// Replaces `directory`/`name` with `bytes`: creates `directory`/`temporaryName`
// exclusively (mode 0600), writes, syncs, renames it over the target and syncs
// the directory, calling `checkpoint` with "beforeWrite", "fileSync", "rename"
// and "directorySync" before each step. Every failure is
// JournalError::durability (or the checkpoint's error); the temporary file is
// removed on failure. The caller checks beforehand that the target still holds
// what it last read or wrote.
void replace(const std::filesystem::path& directory, const std::string& name, const std::string& temporaryName,
             std::string_view bytes, const Checkpoint& checkpoint = {});

// The case each step of a write-once creation reports when it fails.
struct CreateFailures {
    JournalError::Case create = JournalError::Case::recoveryOnly;  // the exclusive create
    JournalError::Case write = JournalError::Case::durability;     // writing or syncing the file
    JournalError::Case directory = JournalError::Case::durability; // opening or syncing the directory
};

// Creates `file` once (exclusive, mode 0600, no link followed), writes and
// syncs it and its directory; an existing file is never replaced
// (JournalError::recoveryOnly); a failed sync is JournalError::durability.
// `failures` may name other cases per step. A file whose write failed stays
// as it is.
void createOnce(const std::filesystem::path& file, std::string_view bytes, const CreateFailures& failures = {});

}  // namespace SecureStorage
}  // namespace vantoro
