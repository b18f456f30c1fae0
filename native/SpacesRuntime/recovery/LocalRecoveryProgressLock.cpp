#include "native/SpacesRuntime/recovery/LocalRecoveryProgressLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"

namespace vantoro {

LocalRecoveryProgressLock::LocalRecoveryProgressLock(const std::filesystem::path& directory) {
    const auto path = directory / kFileName;
    // O_NONBLOCK: a FIFO in the lock's place is refused below, never waited on.
    fd_ = platform::FileDescriptor(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    struct stat status {};
    const bool safe =
        fd_ && ::fstat(fd_.get(), &status) == 0 && SecureStorage::isPrivateFile(status, static_cast<size_t>(status.st_size));
    JournalError::require(safe, JournalError::Case::unsafeStorage);
    int locked = -1;
    do {
        locked = ::flock(fd_.get(), LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        throw JournalError(errno == EWOULDBLOCK ? JournalError::Case::unresolved : JournalError::Case::unsafeStorage);
    }
}

LocalRecoveryProgressLock::~LocalRecoveryProgressLock() { ::flock(fd_.get(), LOCK_UN); }

}  // namespace vantoro
