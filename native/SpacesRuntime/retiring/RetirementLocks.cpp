#include "native/SpacesRuntime/retiring/RetirementLocks.h"

#include "native/SpacesRuntime/retirements/NativeOwnerArrangementRetirement.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "native/SpacesRuntime/storage/RunWriterLock.h"

namespace vantoro {

RetirementLocks::RetirementLocks(const std::filesystem::path& directory, const std::optional<WriterLockReviewPin>& pin) {
    JournalError::require(RunPaths::sameLocation(RunPaths::standardized(directory).parent_path(), RunPaths::root()),
                          JournalError::Case::invalidProof);
    NativeOwnerArrangementRetirement::requireExclusiveNativeProcess();
    allRuns_.acquire(directory, true, pin);
    run_.emplace(directory / RunWriterLock::kFileName, ExclusiveLockFile::Access::readOnly);
}

}  // namespace vantoro
