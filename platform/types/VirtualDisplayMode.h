#pragma once

#include <cstdint>

namespace vantoro::platform {

// One mode offered by a private virtual display: its size in points and its
// refresh rate in hertz (the private mode class's initWithWidth:height:refreshRate:).
struct VirtualDisplayMode {
    uint64_t width = 0;
    uint64_t height = 0;
    double refreshRate = 0;

    bool operator==(const VirtualDisplayMode&) const = default;
};

}  // namespace vantoro::platform
