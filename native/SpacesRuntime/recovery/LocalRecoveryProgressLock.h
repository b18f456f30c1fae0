#pragma once

#include <filesystem>

#include "platform/files/FileDescriptor.h"

namespace vantoro {

// ".recovery-progress-lock" of a reviewed run: an exclusive flock held for the
// whole life of one open progress ledger. Nobody waits for it: a second
// opener, in this process or another, is refused at once.
class LocalRecoveryProgressLock {
public:
    static constexpr const char* kFileName = ".recovery-progress-lock";

    // Opens (creating it 0600 when absent, never through a link) and locks the
    // file without waiting. JournalError::unsafeStorage when it cannot be
    // opened or is not a private regular single-link file of this user;
    // JournalError::unresolved when another holder has it.
    explicit LocalRecoveryProgressLock(const std::filesystem::path& directory);
    LocalRecoveryProgressLock(const LocalRecoveryProgressLock&) = delete;
    LocalRecoveryProgressLock& operator=(const LocalRecoveryProgressLock&) = delete;
    // Unlocks and closes.
    ~LocalRecoveryProgressLock();

private:
    platform::FileDescriptor fd_;
};

}  // namespace vantoro
