#include "tests/support/DirectorySyncFailure.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

namespace vantoro::testing {

DirectorySyncFailure::DirectorySyncFailure(std::filesystem::path directory)
    : directory_(std::move(directory)), installation_(*this) {}

int DirectorySyncFailure::createExclusive(int directory, const char* name, mode_t mode) {
    return system().createExclusive(directory, name, mode);
}

std::error_code DirectorySyncFailure::writeAll(const platform::FileDescriptor& file, std::string_view bytes) {
    return system().writeAll(file, bytes);
}

int DirectorySyncFailure::syncFile(int file) { return system().syncFile(file); }

int DirectorySyncFailure::syncDirectory(int directory) {
    struct stat synced {};
    struct stat failing {};
    const bool isTheDirectory = ::fstat(directory, &synced) == 0 && ::stat(directory_.c_str(), &failing) == 0 &&
                                synced.st_dev == failing.st_dev && synced.st_ino == failing.st_ino;
    if (!isTheDirectory) return system().syncDirectory(directory);
    ++failures_;
    errno = EIO;
    return -1;
}

int DirectorySyncFailure::rename(int fromDirectory, const char* from, int toDirectory, const char* to, unsigned flags) {
    return system().rename(fromDirectory, from, toDirectory, to, flags);
}

int DirectorySyncFailure::removeName(int directory, const char* name) { return system().removeName(directory, name); }

}  // namespace vantoro::testing
