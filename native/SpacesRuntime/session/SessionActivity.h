#pragma once

#include <functional>
#include <limits>

#include "native/SpacesRuntime/model/Authority.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {

// What a session knows of its own operations: whether one is in progress and
// the end of the current operation's time budget, in seconds of system
// uptime. `running` is a plain flag, not a lock: operations run on the main
// thread and suspend, and a second one started meanwhile is refused, never
// queued. The deadline is never reset; a session that has run nothing has
// +infinity, one that has run has a deadline at or near the past.
struct SessionActivity {
    bool running = false;
    double deadline = std::numeric_limits<double>::infinity();

    // Throws NativeSpaceFailure(`refusal`) while an operation runs.
    void refuseWhileRunning(NativeSpaceFailure::Case refusal) const;
    // The effect gate under this activity's deadline.
    bool allows(const Authority& initial, const std::function<Authority()>& current,
                const platform::CancellationToken& cancellation) const;
};

}  // namespace vantoro
