#pragma once

#include <filesystem>

#include "platform/files/FileDescriptor.h"

namespace vantoro {

// A lock file that must already exist, locked exclusively without waiting for
// as long as the object lives: a retirement never creates a lock file (a run
// that lost its lock cannot be retired by making a new one) and never waits
// behind another holder.
class ExclusiveLockFile {
public:
    enum class Access { readOnly, readWrite };

    // Opens `file` without creating it or following a link
    // (JournalError::unsafeStorage when that fails); it must be a private
    // regular file with one link that locks at once (JournalError::unresolved
    // otherwise, closed again).
    ExclusiveLockFile(const std::filesystem::path& file, Access access);
    ExclusiveLockFile(const ExclusiveLockFile&) = delete;
    ExclusiveLockFile& operator=(const ExclusiveLockFile&) = delete;
    // Unlocks and closes.
    ~ExclusiveLockFile();

private:
    platform::FileDescriptor fd_;
};

}  // namespace vantoro
