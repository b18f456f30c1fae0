#pragma once

#include <cstdint>

#include "platform/types/AXError.h"
#include "platform/types/AXValue.h"

namespace vantoro::platform {

// One attribute read: its status (AXError) and, on success, its value (which
// may be none).
struct AXAnswer {
    int32_t status = AXError::success;
    AXValue value;
};

}  // namespace vantoro::platform
