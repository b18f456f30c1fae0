#pragma once

#include <filesystem>
#include <optional>

#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/storage/ExclusiveLockFile.h"

namespace vantoro {

// The locks an operator's inspection or retirement of one run holds from its
// first read to its last write, pauses included: no other instance of the
// application and no transport helper runs, no writer of any run works (the
// all-runs writer lock, with the run as the one under recovery and other runs
// allowed to owe restorations), and nothing else holds the run's own
// ".writer-lock", the journal's commits included. Taken in that order when
// made and released in the reverse order when destroyed, however the body
// ended.
class RetirementLocks {
public:
    // `directory` must lie directly in the run root (JournalError::invalidProof
    // otherwise; the root's own errors pass through). The single-instance
    // check's and the all-runs lock's errors pass through. The run's lock file
    // is opened without creating it or following a link
    // (JournalError::unsafeStorage when that fails) and must be a private
    // regular file with one link that locks at once (JournalError::unresolved
    // otherwise). Nothing stays locked when it throws. A review `pin` has the
    // all-runs lock admit the run by that review's pinned check.
    explicit RetirementLocks(const std::filesystem::path& directory,
                             const std::optional<WriterLockReviewPin>& pin = std::nullopt);
    RetirementLocks(const RetirementLocks&) = delete;
    RetirementLocks& operator=(const RetirementLocks&) = delete;
    ~RetirementLocks() = default;

private:
    // Declared in locking order, so the run's lock is released first.
    SpaceWriterLock allRuns_;
    std::optional<ExclusiveLockFile> run_;
};

// Runs `body` (a callable answering an awaitable task) under the run's
// RetirementLocks and answers its value or error; the locks go however it
// ends, after the body has finished.
template <typename Body>
auto underRetirementLocks(std::filesystem::path directory, Body body) -> decltype(body()) {
    RetirementLocks locks(directory);
    co_return co_await body();
}

}  // namespace vantoro
