#pragma once

#include <cstdint>
#include <optional>

namespace vantoro {

// The network's frame-rate cap: two consecutive intervals in which the
// encoder produced more than the network's estimate lower it one ladder step
// below the rate in force; every 4 seconds of ample headroom (produced below
// 70 % of the estimate) raise it one step. Times are seconds of uptime.
struct NetworkRateControl {
    int64_t cap = 120;
    int64_t over = 0;
    std::optional<double> clearSince;

    bool operator==(const NetworkRateControl&) const = default;

    // True when `cap` changed.
    bool observe(int64_t encodedBps, int64_t estimate, int64_t current, double now);
};

}  // namespace vantoro
