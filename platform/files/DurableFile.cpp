#include "platform/files/DurableFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/DurableFileError.h"
#include "platform/files/DurableFileOperations.h"
#include "platform/files/StagedNames.h"

namespace vantoro::platform::DurableFile {
namespace {

using Step = DurableFileError::Step;

[[noreturn]] void fail(Step step, int error = errno) { throw DurableFileError(step, {error, std::generic_category()}); }

DurableFileOperations& calls() { return DurableFileOperations::current(); }

void check(const Checkpoint& checkpoint, const char* step) {
    if (checkpoint) checkpoint(step);
}

// Moves the file staged as `staged` to `name` in `directory` as `mode` asks; Step::rename.
void moveStaged(const FileDescriptor& staging, const std::string& staged, const FileDescriptor& directory,
                const std::string& name, Publish mode) {
    const unsigned flags = mode == Publish::once ? RENAME_NOREPLACE : 0;
    if (calls().rename(staging.get(), staged.c_str(), directory.get(), name.c_str(), flags) != 0) fail(Step::rename);
}

}  // namespace

std::optional<OpenedFile> openRegular(const std::filesystem::path& file) {
    OpenedFile opened{FileDescriptor(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)), {}};
    if (!opened.descriptor) {
        if (errno == ENOENT) return std::nullopt;
        fail(Step::open);
    }
    if (::fstat(opened.descriptor.get(), &opened.status) != 0) fail(Step::open);
    if (!S_ISREG(opened.status.st_mode)) fail(Step::fileType, EINVAL);
    // Reads of a regular file ignore the flag; it is cleared so no later use sees it.
    const int flags = ::fcntl(opened.descriptor.get(), F_GETFL);
    if (flags < 0 || ::fcntl(opened.descriptor.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) fail(Step::open);
    return opened;
}

FileDescriptor openDirectory(const std::filesystem::path& directory, DirectoryLink link) {
    const int noFollow = link == DirectoryLink::refuse ? O_NOFOLLOW : 0;
    FileDescriptor opened(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | noFollow | O_CLOEXEC));
    if (!opened) fail(Step::open);
    return opened;
}

FileDescriptor createExclusive(const FileDescriptor& directory, const std::string& name, mode_t mode) {
    FileDescriptor created(calls().createExclusive(directory.get(), name.c_str(), mode));
    if (!created) fail(Step::create);
    return created;
}

void writeAll(const FileDescriptor& file, std::string_view bytes) {
    if (const auto error = calls().writeAll(file, bytes)) fail(Step::write, error.value());
}

void syncFile(const FileDescriptor& file) {
    if (calls().syncFile(file.get()) != 0) fail(Step::fileSync);
}

void close(FileDescriptor& file) {
    if (::close(file.release()) != 0) fail(Step::close);
}

void syncDirectory(const FileDescriptor& directory) {
    if (calls().syncDirectory(directory.get()) != 0) fail(Step::directorySync);
}

void rename(const FileDescriptor& directory, const std::string& from, const std::string& to) {
    if (calls().rename(directory.get(), from.c_str(), directory.get(), to.c_str(), 0) != 0) fail(Step::rename);
}

void renameNoReplace(const FileDescriptor& fromDirectory, const std::string& from, const FileDescriptor& toDirectory,
                     const std::string& to) {
    if (calls().rename(fromDirectory.get(), from.c_str(), toDirectory.get(), to.c_str(), RENAME_NOREPLACE) != 0) {
        fail(Step::rename);
    }
}

void replace(const std::filesystem::path& directory, const std::string& name, const std::string& temporaryName,
             std::string_view bytes, DirectoryLink link, const Checkpoint& checkpoint) {
    const FileDescriptor folder = openDirectory(directory, link);
    FileDescriptor file = createExclusive(folder, temporaryName, 0600);
    try {
        check(checkpoint, "beforeWrite");
        writeAll(file, bytes);
        check(checkpoint, "fileSync");
        syncFile(file);
        check(checkpoint, "rename");
        rename(folder, temporaryName, name);
        check(checkpoint, "directorySync");
        syncDirectory(folder);
    } catch (...) {
        file.reset();
        calls().removeName(folder.get(), temporaryName.c_str());
        throw;
    }
}

void publish(const StagingFolder& stagingFolder, const FileDescriptor& directory, const std::string& name, std::string_view bytes,
             Publish mode, const Checkpoint& checkpoint) {
    StagedNames::clearGoneWritersOnce(stagingFolder);
    const FileDescriptor& staging = stagingFolder.descriptor();
    const std::string staged = StagedNames::fresh();
    FileDescriptor file = createExclusive(staging, staged, 0600);
    try {
        check(checkpoint, "beforeWrite");
        writeAll(file, bytes);
        check(checkpoint, "fileSync");
        syncFile(file);
        close(file);
        check(checkpoint, "rename");
        moveStaged(staging, staged, directory, name, mode);
    } catch (...) {
        file.reset();
        calls().removeName(staging.get(), staged.c_str());
        throw;
    }
    check(checkpoint, "directorySync");
    // The staged name's removal is made durable first: that name may be
    // durable already (another writer's sync of the shared folder, or the
    // system's own writeback), and were it to come back beside the new name,
    // the file would have two links, which readers refuse.
    syncDirectory(staging);
    syncDirectory(directory);
}

}  // namespace vantoro::platform::DurableFile
