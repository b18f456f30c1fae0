#include "native/SpacesRuntime/storage/RunWriterLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"

namespace vantoro {

RunWriterLock::RunWriterLock(const std::filesystem::path& directory) {
    const auto path = directory / kFileName;
    // O_NONBLOCK: a FIFO in the lock's place is refused below, never waited on.
    fd_ = platform::FileDescriptor(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!fd_) throw JournalError(JournalError::Case::unsafeStorage);
    struct stat status {};
    int locked = -1;
    if (::fstat(fd_.get(), &status) == 0 && SecureStorage::isPrivateFile(status, static_cast<size_t>(status.st_size))) {
        do {
            locked = ::flock(fd_.get(), LOCK_EX);
        } while (locked != 0 && errno == EINTR);
    }
    if (locked != 0) throw JournalError(JournalError::Case::unsafeStorage);
}

RunWriterLock::~RunWriterLock() { ::flock(fd_.get(), LOCK_UN); }

}  // namespace vantoro
