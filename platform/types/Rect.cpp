#include "platform/types/Rect.h"

#include <cmath>

namespace vantoro::platform {

bool Rect::isValid() const {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height) && width >= 0 && height >= 0;
}

bool Rect::intersects(const Rect& other) const {
    return x < other.x + other.width && other.x < x + width && y < other.y + other.height && other.y < y + height;
}

}  // namespace vantoro::platform
