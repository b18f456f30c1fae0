#pragma once

#include <cstdint>

namespace vantoro {

// The display a capture shows after an adaptation, with its scale (1 or 2).
struct AdaptedDisplay {
    uint32_t display = 0;
    int scale = 1;

    bool operator==(const AdaptedDisplay&) const = default;
};

}  // namespace vantoro
