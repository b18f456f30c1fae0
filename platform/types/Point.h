#pragma once

namespace vantoro::platform {

// A point in the global display space, in points.
struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
};

}  // namespace vantoro::platform
