#include "native/SpacesRuntime/retiring/RetirementLocks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "native/SpacesRuntime/retirements/NativeOwnerArrangementRetirement.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "native/SpacesRuntime/storage/RunWriterLock.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"

namespace vantoro {
namespace {

using Case = JournalError::Case;

// The run's lock file as it is: never created here, so a run that lost it
// cannot be retired by making a new one.
platform::FileDescriptor lockedRunFile(const std::filesystem::path& directory) {
    const auto path = directory / RunWriterLock::kFileName;
    platform::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    JournalError::require(fd.isOpen(), Case::unsafeStorage);
    struct stat status {};
    const bool privateFile =
        ::fstat(fd.get(), &status) == 0 && SecureStorage::isPrivateFile(status, static_cast<size_t>(status.st_size));
    JournalError::require(privateFile && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0, Case::unresolved);
    return fd;
}

}  // namespace

RetirementLocks::RetirementLocks(const std::filesystem::path& directory, const std::optional<WriterLockReviewPin>& pin) {
    JournalError::require(RunPaths::sameLocation(RunPaths::standardized(directory).parent_path(), RunPaths::root()),
                          Case::invalidProof);
    NativeOwnerArrangementRetirement::requireExclusiveNativeProcess();
    allRuns_.acquire(directory, true, pin);
    run_ = lockedRunFile(directory);
}

RetirementLocks::~RetirementLocks() {
    ::flock(run_.get(), LOCK_UN);
    run_.reset();
}

}  // namespace vantoro
