#pragma once

#include <string>
#include <variant>
#include <vector>

#include "platform/AXUIElement.h"
#include "platform/Point.h"
#include "platform/Size.h"

namespace vantoro::platform {

// The value of an accessibility attribute: none, a Boolean, a number, a text,
// a point, a size, a list of elements, a list of texts (action names) or one
// element.
using AXValue = std::variant<std::monostate, bool, double, std::string, Point, Size, std::vector<AXUIElement>,
                             std::vector<std::string>, AXUIElement>;

}  // namespace vantoro::platform
