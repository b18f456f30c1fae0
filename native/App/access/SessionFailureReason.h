#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace vantoro {

// Why a browser session ended. The raw values are the codes of the session's
// numeric primary failure, so they never change.
enum class SessionFailureReason : int64_t {
    other = 0,
    browserStop = 1,
    transportStatus = 2,
    transportExit = 3,
    transportInterrupted = 4,
    canvasContainment = 5,
    canvasTransition = 6,
    captureFailure = 7,
    captureStart = 8,
    captureSystemStopped = 9,
};

// The reason with this raw value; nothing for any other value.
std::optional<SessionFailureReason> sessionFailureReason(int64_t rawValue);

}  // namespace vantoro
