#pragma once

#include <cstdint>
#include <string>

namespace vantoro::platform {

// An error of the screen-capture framework: its domain and code.
struct CaptureStreamError {
    static constexpr const char* streamDomain = "SCStreamErrorDomain";
    // The system stopped the stream.
    static constexpr int64_t systemStopped = -3821;
    static constexpr int64_t failedToStart = -3802;
    // Stopping a stream that is not running.
    static constexpr int64_t failedToStop = -3808;

    std::string domain = streamDomain;
    int64_t code = 0;

    bool operator==(const CaptureStreamError&) const = default;
    std::string description() const { return domain + " error " + std::to_string(code); }
};

}  // namespace vantoro::platform
