#pragma once

#include <cstdint>

namespace vantoro {

// The window server's 64-bit tag word of one window, read in two passes, with
// the identity it was asked for.
struct VTWindowTag {
    uint32_t windowID = 0;
    int32_t pid = 0;
    uint64_t epoch = 0;
    uint64_t first = 0;
    uint64_t second = 0;

    bool operator==(const VTWindowTag&) const = default;
};

}  // namespace vantoro
