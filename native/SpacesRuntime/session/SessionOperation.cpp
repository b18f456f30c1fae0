#include "native/SpacesRuntime/session/SessionOperation.h"

#include <stdexcept>

#include "platform/tasks/Clock.h"

namespace vantoro {

SessionOperation::SessionOperation(SessionActivity& activity, const std::filesystem::path& run, WriterLock lock,
                                   std::optional<double> budgetSeconds)
    : activity_(activity) {
    if (activity.running) throw std::logic_error("a session operation started while another one runs");
    if (lock != WriterLock::notTaken) lock_.acquire(run, lock == WriterLock::siblingsMayOweRestorations);
    activity_.running = true;
    if (budgetSeconds) setBudget(*budgetSeconds);
}

SessionOperation::~SessionOperation() { activity_.running = false; }

void SessionOperation::setBudget(double budgetSeconds) {
    activity_.deadline = platform::Clock::current().uptimeSeconds() + budgetSeconds;
}

}  // namespace vantoro
