#pragma once

#include <cstddef>

namespace vantoro::shell {

// The lengths a viewer's request id may have; an id outside them is refused.
inline constexpr size_t kShortestRequestId = 22;
inline constexpr size_t kLongestRequestId = 80;

}  // namespace vantoro::shell
