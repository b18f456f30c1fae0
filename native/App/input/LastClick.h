#pragma once

#include <cstdint>

#include "platform/types/Point.h"

namespace vantoro::input {

// The last button press, against which the next one is counted as a double
// or triple click.
struct LastClick {
    // Seconds of the controller's uptime clock.
    double time = 0;
    platform::Point point;
    int64_t button = 0;
    int64_t count = 0;

    bool operator==(const LastClick&) const = default;
};

}  // namespace vantoro::input
