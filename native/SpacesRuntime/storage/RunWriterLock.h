#pragma once

#include <filesystem>

#include "platform/files/FileDescriptor.h"

namespace vantoro {

// The per-run ".writer-lock": an exclusive flock on an empty private file in
// the run directory, waited for and held for one journal write. The file is
// created on first use and never written or removed.
class RunWriterLock {
public:
    static constexpr const char* kFileName = ".writer-lock";

    // Opens (creating when absent, never through a link) and locks the run's
    // lock file, waiting until the lock is granted. JournalError::unsafeStorage
    // when it cannot be opened, is not a private regular file with one link,
    // or cannot be locked.
    explicit RunWriterLock(const std::filesystem::path& directory);
    RunWriterLock(const RunWriterLock&) = delete;
    RunWriterLock& operator=(const RunWriterLock&) = delete;
    // Unlocks and closes.
    ~RunWriterLock();

private:
    platform::FileDescriptor fd_;
};

}  // namespace vantoro
