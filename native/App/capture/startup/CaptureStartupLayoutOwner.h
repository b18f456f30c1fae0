#pragma once

#include <cstdint>

namespace vantoro {

// The app and window whose layout a capture start needs kept whole: the
// readiness stage proves it is still the one in front, of the same process
// start, on the same Space.
struct CaptureStartupLayoutOwner {
    int32_t pid = 0;
    uint64_t birth = 0;
    uint32_t window = 0;
    uint64_t space = 0;

    bool operator==(const CaptureStartupLayoutOwner&) const = default;
};

}  // namespace vantoro
