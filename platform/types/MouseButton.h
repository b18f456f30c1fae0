#pragma once

#include <cstdint>

namespace vantoro::platform {

// The button a mouse event names, by its system number.
enum class MouseButton : uint32_t { left = 0, right = 1, center = 2 };

}  // namespace vantoro::platform
