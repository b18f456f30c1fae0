#include "platform/files/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <system_error>

namespace vantoro::platform {

FileLock::FileLock(const std::filesystem::path& path)
    : descriptor_(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)) {
    if (!descriptor_) throw std::system_error(errno, std::generic_category(), "cannot open lock " + path.string());
    while (::flock(descriptor_.get(), LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        throw std::system_error(errno, std::generic_category(), "cannot lock " + path.string());
    }
}

}  // namespace vantoro::platform
