#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/FileDescriptor.h"
#include "platform/files/StagingFolder.h"

namespace vantoro::platform {

// The steps every durable file of the application is written and read with:
// exclusive creation that never follows a link, whole writes that survive
// interruptions, file and directory syncs, renames that may refuse to replace,
// and opens that never block on a FIFO or device. Each failure is a
// DurableFileError naming the step and the system's error. What a file must
// look like (owner, mode, size) is the caller's rule, not this layer's. The
// creating, writing, syncing, renaming and removing calls go through
// DurableFileOperations::current(), where a test can fail or observe them.
namespace DurableFile {

// Called with a step's name ("beforeWrite", "fileSync", "rename",
// "directorySync") before that step of a write; may throw to stop the write
// there (tests inject crashes and failures through it).
using Checkpoint = std::function<void(const std::string& step)>;

// Whether a directory's own name may be a symbolic link.
enum class DirectoryLink { refuse, follow };

// A regular file opened for reading, with its status as opened.
struct OpenedFile {
    FileDescriptor descriptor;
    struct stat status {};
};

// Opens `file` for reading without following a final link and without
// blocking (a FIFO put in a file's place never stalls the reader), then
// refuses anything but a regular file (Step::fileType). Nothing when the file
// does not exist; Step::open for any other failure to open or examine it.
std::optional<OpenedFile> openRegular(const std::filesystem::path& file);

// Opens a directory for syncing and for the *at calls; Step::open.
FileDescriptor openDirectory(const std::filesystem::path& directory, DirectoryLink link = DirectoryLink::refuse);

// Creates `name` in `directory` exclusively with `mode`, never through a
// link, open for writing; Step::create (EEXIST when the name is taken).
FileDescriptor createExclusive(const FileDescriptor& directory, const std::string& name, mode_t mode);

// Writes every byte, continuing after partial writes and interruptions; Step::write.
void writeAll(const FileDescriptor& file, std::string_view bytes);
// fsync; Step::fileSync.
void syncFile(const FileDescriptor& file);
// Closes now and reports what close() says (a deferred write error); Step::close.
void close(FileDescriptor& file);
// fsync of a directory, making the names in it durable; Step::directorySync.
void syncDirectory(const FileDescriptor& directory);

// Renames `from` over `to` within `directory`, replacing it; Step::rename.
void rename(const FileDescriptor& directory, const std::string& from, const std::string& to);
// Moves `from` to `to` only when nothing (not even a link) is named `to`:
// renameat2 with RENAME_NOREPLACE; Step::rename (EEXIST when taken, ENOENT
// when the target directory was removed).
void renameNoReplace(const FileDescriptor& fromDirectory, const std::string& from, const FileDescriptor& toDirectory,
                     const std::string& to);

// The atomic replace: opens `directory`, creates `temporaryName` in it
// exclusively (0600), writes `bytes`, syncs, renames it over `name` and syncs
// the directory, calling `checkpoint` with "beforeWrite", "fileSync", "rename"
// and "directorySync" before those steps. On any failure (the checkpoint's
// included) the temporary file is removed and the error passes through;
// `name` then holds its old bytes unless the rename was done.
void replace(const std::filesystem::path& directory, const std::string& name, const std::string& temporaryName,
             std::string_view bytes, DirectoryLink link = DirectoryLink::refuse, const Checkpoint& checkpoint = {});

// How a staged publish treats a file already at the final name.
enum class Publish {
    once,     // never replaces anything: the move fails with EEXIST when the name is taken
    replace,  // replaces the file at the name in one rename
};

// The staged publish: `name` appears in `directory` whole (or, once, not at
// all), and no temporary name ever appears in `directory`. At the process's
// first publish through `staging` (a folder of the same file system that
// holds nothing else), removes what writers that are gone left there
// (StagedNames::clearGoneWritersOnce). Then creates a name of this writer's
// own in `staging` (0600, StagedNames::fresh), writes and syncs it, moves it
// to `name` in `directory` (with renameNoReplace for Publish::once, a
// replacing rename for Publish::replace), then syncs `staging` and then
// `directory` (a power loss between them leaves the file before the move, never
// under both names), calling `checkpoint` as for replace. No lock is taken: publishes
// of other processes, stopped or not, never make this one wait. On a failure
// the staged file is removed and the error passes through; `name` then holds
// what it held before unless the move was done.
void publish(const StagingFolder& staging, const FileDescriptor& directory, const std::string& name, std::string_view bytes,
             Publish mode, const Checkpoint& checkpoint = {});

// The name of the staging folder the application's durable files are
// published through: one folder beside the directories it serves (in
// Application Support), so every staged file is on their file system and none
// is ever listed by their readers.
inline constexpr const char* kStagingName = ".vantoro-staging";

}  // namespace DurableFile
}  // namespace vantoro::platform
