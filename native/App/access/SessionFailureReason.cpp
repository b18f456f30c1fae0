#include "native/App/access/SessionFailureReason.h"

namespace vantoro {

std::optional<SessionFailureReason> sessionFailureReason(int64_t rawValue) {
    if (rawValue < 0 || rawValue > static_cast<int64_t>(SessionFailureReason::captureSystemStopped)) return std::nullopt;
    return static_cast<SessionFailureReason>(rawValue);
}

}  // namespace vantoro
