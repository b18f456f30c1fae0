#pragma once

#include <exception>
#include <stdexcept>

namespace vantoro {

// Thrown by a readiness sample (or its confirmation or pause) when the target
// is not ready yet and may be read again: the start stage it waits at, and
// the failure to report if the read ends still waiting. Only the reader
// catches it.
class CaptureStartupWaiting : public std::runtime_error {
public:
    CaptureStartupWaiting(int stage, std::exception_ptr original)
        : std::runtime_error("Capture startup is waiting."), stage_(stage), original_(std::move(original)) {}

    template <typename Error>
    static CaptureStartupWaiting on(int stage, Error error) {
        return CaptureStartupWaiting(stage, std::make_exception_ptr(std::move(error)));
    }

    int stage() const { return stage_; }
    const std::exception_ptr& original() const { return original_; }

private:
    int stage_;
    std::exception_ptr original_;
};

}  // namespace vantoro
