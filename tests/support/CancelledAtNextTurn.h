#pragma once

#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/MainQueue.h"

namespace vantoro::testing {

// A token the main queue cancels at its next turn: a task started right
// after this call is cancelled while it first waits.
inline platform::CancellationToken cancelledAtNextTurn() {
    platform::CancellationToken token;
    platform::MainQueue::async([token] { token.cancel(); });
    return token;
}

}  // namespace vantoro::testing
