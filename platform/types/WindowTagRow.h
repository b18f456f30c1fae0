#pragma once

#include <cstdint>

namespace vantoro::platform {

// One window of a window query: its number and its 64-bit tag word.
struct WindowTagRow {
    uint32_t window = 0;
    uint64_t tags = 0;

    bool operator==(const WindowTagRow&) const = default;
};

}  // namespace vantoro::platform
