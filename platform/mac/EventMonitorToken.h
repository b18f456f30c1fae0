#pragma once

#include <cstdint>

namespace vantoro::platform {

// What an installed event monitor is removed by; never reused in a process.
struct EventMonitorToken {
    uint64_t id = 0;

    bool operator==(const EventMonitorToken&) const = default;
};

}  // namespace vantoro::platform
