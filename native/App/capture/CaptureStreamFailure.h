#pragma once

#include <stdexcept>

#include "platform/screencapture/CaptureStreamError.h"

namespace vantoro {

// A screen-capture stream refused an operation (its stop, at cleanup) with
// the framework's own error.
class CaptureStreamFailure : public std::runtime_error {
public:
    explicit CaptureStreamFailure(platform::CaptureStreamError error)
        : std::runtime_error(error.description()), error_(std::move(error)) {}

    const platform::CaptureStreamError& error() const { return error_; }

private:
    platform::CaptureStreamError error_;
};

}  // namespace vantoro
