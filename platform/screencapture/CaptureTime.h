#pragma once

#include <cstdint>

namespace vantoro::platform {

// A media time as the capture stream states it: `value` / `timescale`
// seconds; a timescale of 0 or less is an invalid time.
struct CaptureTime {
    int64_t value = 0;
    int32_t timescale = 0;
    bool operator==(const CaptureTime&) const = default;
};

}  // namespace vantoro::platform
