#pragma once

#include <cstdint>
#include <vector>

#include "platform/types/DisplayError.h"

namespace vantoro::platform {

// One read of the online display list: the ids that fit the caller's
// capacity, and how many were reported (all of them when asked for none).
struct DisplayList {
    DisplayError error = DisplayError::success;
    std::vector<uint32_t> ids;
    uint32_t count = 0;
};

}  // namespace vantoro::platform
