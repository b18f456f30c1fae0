#include "platform/files/StagingFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "platform/files/CurrentUser.h"
#include "platform/files/DurableFileError.h"

namespace vantoro::platform {
namespace {

using Step = DurableFileError::Step;

[[noreturn]] void fail(Step step, int error = errno) { throw DurableFileError(step, {error, std::generic_category()}); }

FileDescriptor openFolder(const std::filesystem::path& folder) {
    return FileDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

struct stat statusOf(const FileDescriptor& folder) {
    struct stat status {};
    if (::fstat(folder.get(), &status) != 0) fail(Step::open);
    return status;
}

void requirePrivate(const struct stat& status) {
    if (!S_ISDIR(status.st_mode) || status.st_uid != CurrentUser::id() || (status.st_mode & 077) != 0)
        fail(Step::fileType, EACCES);
}

}  // namespace

StagingFolder::StagingFolder(FileDescriptor descriptor, dev_t device, ino_t inode)
    : descriptor_(std::move(descriptor)), device_(device), inode_(inode) {}

StagingFolder StagingFolder::open(const std::filesystem::path& folder) {
    // The folder exists but for a process's first publish: made only when the open misses it.
    FileDescriptor opened = openFolder(folder);
    if (!opened && errno == ENOENT) {
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) fail(Step::create);
        opened = openFolder(folder);
    }
    if (!opened) fail(Step::open);
    const struct stat status = statusOf(opened);
    requirePrivate(status);
    return StagingFolder(std::move(opened), status.st_dev, status.st_ino);
}

StagingFolder::Standing StagingFolder::recheck() const {
    const struct stat status = statusOf(descriptor_);
    if (status.st_nlink == 0) return Standing::removed;
    requirePrivate(status);
    return Standing::inPlace;
}

}  // namespace vantoro::platform
