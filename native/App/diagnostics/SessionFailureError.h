#pragma once

#include <stdexcept>

#include "native/App/access/SessionFailureReason.h"

namespace vantoro {

// A browser session's end seen as an error of its own, so the session's
// failure takes the same numeric road as a capture's: domain
// "VantoroSession", code the reason's raw value.
class SessionFailureError : public std::runtime_error {
public:
    explicit SessionFailureError(SessionFailureReason reason);
    SessionFailureReason reason() const { return reason_; }

private:
    SessionFailureReason reason_;
};

}  // namespace vantoro
