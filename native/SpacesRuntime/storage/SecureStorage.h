#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/files/DurableFile.h"
#include "platform/files/KeptStagingFolder.h"

namespace vantoro {

// The durable-file rules every journal, receipt and record of the Spaces
// runtime follows: directories 0700 and files 0600, owned by this user, one
// link, never reached through a symbolic link, never a FIFO or device; reads
// bounded; every file staged outside its directory, synced and moved to its
// name (write-once files exclusively, replacements over the old file), and
// the directories synced. The steps are platform::DurableFile's; failures are
// JournalError cases (with the failed step and errno in their description),
// which each caller may map further.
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

// Called before each step of a write with its name; may throw to stop the
// write there (tests inject crashes and failures through it).
using Checkpoint = platform::DurableFile::Checkpoint;

// The private folder durable files are staged in before they get their final
// name, so no temporary name ever appears where readers refuse names they do
// not know: ".vantoro-staging" beside the parent of `directory`. For a file in
// a run directory that is beside the run root in Application Support, on the
// same file system.
inline constexpr const char* kStagingName = platform::DurableFile::kStagingName;
std::filesystem::path stagingFolder(const std::filesystem::path& directory);

// The status of `path` without following a final link; nothing when it does
// not exist; JournalError::unsafeStorage when it cannot be examined.
std::optional<struct stat> statNoFollow(const std::filesystem::path& path);

// A directory (not a link) owned by this user without group or other bits;
// JournalError::unsafeStorage otherwise, or when it cannot be examined.
void requirePrivateDirectory(const std::filesystem::path& directory);
bool isPrivateDirectory(const struct stat& status);
// A regular file owned by this user, one link, no group or other bits, at most `limit` bytes.
bool isPrivateFile(const struct stat& status, size_t limit);

// Opens without following a link and without blocking, and reads the whole
// file under `policy`. Nothing when the file does not exist;
// JournalError::unsafeStorage when it cannot be opened safely or is not a
// private regular file within the limit (a FIFO is refused, never waited on).
std::optional<std::string> read(const std::filesystem::path& file, const ReadPolicy& policy);

// Replaces `file` with `bytes` through a file staged under a name of this
// writer's own in `staging` (created 0700 when missing, refused unless private): written
// (mode 0600), synced, renamed over `file` and both directories synced,
// calling `checkpoint` with "beforeWrite", "fileSync", "rename" and
// "directorySync" before each step. A writer killed at any step leaves `file`
// with its old or its new bytes and no other name beside it, since readers
// refuse names they do not know; the next process's first write clears what
// it left in the staging folder. No other writer's publish makes it wait.
// Every failure is JournalError::durability (or the checkpoint's error). The
// caller checks beforehand that the target still holds what it last read or
// wrote.
void replace(const std::filesystem::path& file, std::string_view bytes, const std::filesystem::path& staging,
             const Checkpoint& checkpoint = {});
// The same for a writer that replaces `file` again and again, through its
// directory's staging folder (stagingFolder) kept open in `staging`.
void replace(const std::filesystem::path& file, std::string_view bytes, platform::KeptStagingFolder& staging,
             const Checkpoint& checkpoint = {});

// The case each step of a write-once creation reports when it fails.
struct CreateFailures {
    // The exclusive create and the move to the final name: an existing name, a
    // link there or a missing (or linked) directory.
    JournalError::Case create = JournalError::Case::recoveryOnly;
    JournalError::Case write = JournalError::Case::durability;       // writing, syncing or closing the staged file
    JournalError::Case directory = JournalError::Case::durability;   // syncing the directories
    JournalError::Case staging = JournalError::Case::unsafeStorage;  // a staging folder that is not private or not usable
};

// Publishes `file` once: the bytes are written to a file staged under a name
// of this writer's own in stagingFolder(`file`'s directory) (created 0700 when missing, and refused
// unless private), synced, moved to `file` only when that name is free
// (renameat2 with RENAME_NOREPLACE) and both directories are synced, so
// `file` is either absent or whole, even when the writer dies at any step. An
// existing name is never replaced (JournalError::recoveryOnly); what a writer
// that died left in the staging folder is removed by the next process's first publish.
// `failures` may name other cases per step; `checkpoint` is called with
// "beforeWrite", "fileSync", "rename" and "directorySync".
void createOnce(const std::filesystem::path& file, std::string_view bytes, const CreateFailures& failures = {},
                const Checkpoint& checkpoint = {});

}  // namespace SecureStorage
}  // namespace vantoro
