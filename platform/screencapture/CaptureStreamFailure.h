#pragma once

#include <stdexcept>

#include "platform/screencapture/CaptureStreamError.h"

namespace vantoro::platform {

// A screen-capture stream refused an operation (its stop, at cleanup) with
// the framework's own error.
class CaptureStreamFailure : public std::runtime_error {
public:
    explicit CaptureStreamFailure(CaptureStreamError error) : std::runtime_error(error.description()), error_(std::move(error)) {}

    const CaptureStreamError& error() const { return error_; }

private:
    CaptureStreamError error_;
};

}  // namespace vantoro::platform
