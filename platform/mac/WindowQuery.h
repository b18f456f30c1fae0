#pragma once

#include <vector>

#include "platform/types/WindowTagRow.h"

namespace vantoro::platform {

// The result of one window query: the asked windows the window server knows,
// in the order asked.
struct WindowQuery {
    std::vector<WindowTagRow> rows;
};

}  // namespace vantoro::platform
