#pragma once

#include <string>
#include <variant>
#include <vector>

#include "platform/AXUIElement.h"
#include "platform/Point.h"
#include "platform/Size.h"

namespace vantoro::platform {

// The value of an accessibility attribute: none, a Boolean, a number, a text,
// a point, a size or a list of elements.
using AXValue = std::variant<std::monostate, bool, double, std::string, Point, Size, std::vector<AXUIElement>>;

}  // namespace vantoro::platform
