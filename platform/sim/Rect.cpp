#include "platform/sim/Rect.h"

#include <cmath>

namespace vantoro::sim {

bool Rect::isValid() const {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height) && width >= 0 &&
           height >= 0;
}

}  // namespace vantoro::sim
