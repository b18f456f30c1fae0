#pragma once

#include <string>
#include <variant>
#include <vector>

#include "platform/types/AXUIElement.h"
#include "platform/types/Point.h"
#include "platform/types/Size.h"

namespace vantoro::platform {

// The value of an accessibility attribute: none, a Boolean, a number, a text,
// a point, a size, a list of elements, a list of texts (action names) or one
// element (a focused window).
using AXValue = std::variant<std::monostate, bool, double, std::string, Point, Size, std::vector<AXUIElement>,
                             std::vector<std::string>, AXUIElement>;

}  // namespace vantoro::platform
