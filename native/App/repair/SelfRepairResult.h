#pragma once

#include <cstdint>

namespace vantoro::SelfRepair {

// What one launch-time repair did.
struct Result {
    // The number of held records when the archive was made; 0 when archiving failed.
    int64_t archived = 0;
    // The recorded display mode was found in place or set.
    bool displayRestored = false;

    bool operator==(const Result&) const = default;
};

}  // namespace vantoro::SelfRepair
