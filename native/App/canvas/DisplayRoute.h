#pragma once

#include <cstdint>

namespace vantoro {

// The display a capture shows and the scale (1 or 2) of its current mode.
struct DisplayRoute {
    uint32_t display = 0;
    int scale = 1;

    bool operator==(const DisplayRoute&) const = default;
};

}  // namespace vantoro
