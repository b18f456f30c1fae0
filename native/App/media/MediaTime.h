#pragma once

#include <cstdint>

namespace vantoro {

// A presentation time as a rational number of seconds: `value` / `timescale`.
// A timescale of 0 or less marks an invalid time.
struct MediaTime {
    int64_t value = 0;
    int32_t timescale = 0;

    bool operator==(const MediaTime&) const = default;

    bool valid() const { return timescale > 0; }
    double seconds() const;
    // The time in microseconds, rounded half away from zero (0 for an invalid time).
    int64_t microseconds() const;
};

}  // namespace vantoro
