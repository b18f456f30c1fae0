#pragma once

#include <nlohmann/json.hpp>

namespace vantoro::platform {

// A rectangle in points, origin at the top left of the main display.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const Rect&) const = default;
    // Finite numbers and a size that is not negative.
    bool isValid() const;
    // The two share some area; touching edges do not count.
    bool intersects(const Rect& other) const;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Rect, x, y, width, height)

}  // namespace vantoro::platform
