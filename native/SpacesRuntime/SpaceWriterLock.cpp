#include "native/SpacesRuntime/SpaceWriterLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/storage/RunPaths.h"

namespace vantoro {
namespace {

[[noreturn]] void blocked() { throw NativeSpaceFailure(NativeSpaceFailure::Case::unknown); }

// Opens and locks ".effect-lock", never waiting: another holder, in this or
// any process, is refused at once (and a FIFO in its place is never waited on).
platform::FileDescriptor lockEffectFile(const std::filesystem::path& root) {
    platform::FileDescriptor fd(
        ::open((root / RunPaths::kEffectLockName).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!fd) throw JournalError(JournalError::Case::unsafeStorage);
    struct stat status {};
    const bool safe = ::fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::getuid() &&
                      status.st_nlink == 1 && (status.st_mode & 077) == 0;
    if (!safe || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) blocked();
    return fd;
}

}  // namespace

SpaceWriterLock::~SpaceWriterLock() { release(); }

void SpaceWriterLock::release() {
    if (!fd_) return;
    ::flock(fd_.get(), LOCK_UN);
    fd_.reset();
}

void SpaceWriterLock::acquire(const std::optional<std::filesystem::path>& recovering, bool allowDirtySiblings,
                              const std::optional<WriterLockReviewPin>& pin) {
    const std::filesystem::path runs = RunPaths::root();
    fd_ = lockEffectFile(runs);
    try {
        for (const auto& run : RunPaths::runEntries(runs)) {
            if (RunHolds::refusesWriter(run, recovering, allowDirtySiblings, pin)) blocked();
        }
    } catch (...) {
        release();
        throw;
    }
}

std::shared_ptr<void> SpaceWriterLock::acquireForTeardown(const std::filesystem::path& run) {
    auto lock = std::make_shared<SpaceWriterLock>();
    lock->acquire(run, false);
    return lock;
}

}  // namespace vantoro
