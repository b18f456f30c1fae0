#pragma once

#include <filesystem>
#include <optional>

#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/session/SessionActivity.h"

namespace vantoro {

// One effect operation of a session, from the moment it passed its entry
// checks to its every exit. Constructing it takes the writer lock over all
// runs when asked (its error is thrown and nothing is set), then marks the
// session running with a deadline of uptime plus `budgetSeconds` (without a
// budget the deadline stays as it was: the operation has none of its own);
// destroying it, on success or error alike, clears `running` and releases
// the lock.
// The caller refuses a busy session first (SessionActivity::refuseWhileRunning
// or its own quiet return), since each operation refuses in its own way.
class SessionOperation {
public:
    // Whether the operation takes the writer lock, and whether other runs
    // may still owe restorations while it holds it.
    enum class WriterLock { notTaken, siblingsSettled, siblingsMayOweRestorations };

    SessionOperation(SessionActivity& activity, const std::filesystem::path& run, WriterLock lock,
                     std::optional<double> budgetSeconds);
    SessionOperation(const SessionOperation&) = delete;
    SessionOperation& operator=(const SessionOperation&) = delete;
    ~SessionOperation();

    // A later phase's budget (allocation after its admission, restore per phase).
    void setBudget(double budgetSeconds);

private:
    SessionActivity& activity_;
    SpaceWriterLock lock_;
};

}  // namespace vantoro
