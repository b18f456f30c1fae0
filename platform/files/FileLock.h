#pragma once

#include <filesystem>

#include "platform/files/FileDescriptor.h"

namespace vantoro::platform {

// An exclusive flock on a lock file, held for the object's lifetime. The file
// is created (0600) when missing and opened without following a link. Other
// processes block until it is released; the kernel releases it when the
// holder dies, so a crash never leaves it held.
class FileLock {
public:
    // Blocks until the lock is held; throws std::system_error.
    explicit FileLock(const std::filesystem::path& path);

    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    FileDescriptor descriptor_;
};

}  // namespace vantoro::platform
