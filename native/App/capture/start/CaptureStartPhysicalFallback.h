#pragma once

#include <exception>

namespace vantoro {

// How the application's capture task tells a start that gave way to the
// owner's local input from one that failed.
struct CaptureStartPhysicalFallback {
    CaptureStartPhysicalFallback() = delete;

    // The task-cancellation error or the Spaces adapter's `cancelled`; every
    // other error, other adapter failures included, is a failure.
    static bool cancelledByLocalInput(const std::exception_ptr& error);
};

}  // namespace vantoro
