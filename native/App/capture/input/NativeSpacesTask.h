#pragma once

#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/TaskCompletion.h"

namespace vantoro {

// A desktop arrangement the capture runs: its cancellation, and its end,
// which a stop awaits so that it restores no desktop the arrangement is
// still changing.
struct NativeSpacesTask {
    platform::CancellationToken token;
    platform::TaskCompletion ended;
};

}  // namespace vantoro
