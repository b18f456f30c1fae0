#include "native/SpacesRuntime/storage/ExclusiveLockFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"

namespace vantoro {

ExclusiveLockFile::ExclusiveLockFile(const std::filesystem::path& file, Access access) {
    const int mode = access == Access::readWrite ? O_RDWR : O_RDONLY;
    platform::FileDescriptor fd(::open(file.c_str(), mode | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    JournalError::require(fd.isOpen(), JournalError::Case::unsafeStorage);
    struct stat status {};
    const bool privateFile =
        ::fstat(fd.get(), &status) == 0 && SecureStorage::isPrivateFile(status, static_cast<size_t>(status.st_size));
    JournalError::require(privateFile && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0, JournalError::Case::unresolved);
    fd_ = std::move(fd);
}

ExclusiveLockFile::~ExclusiveLockFile() {
    if (fd_.isOpen()) ::flock(fd_.get(), LOCK_UN);
}

}  // namespace vantoro
