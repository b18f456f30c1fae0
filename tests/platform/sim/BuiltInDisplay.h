#pragma once

#include <cstdint>

namespace vantoro::testing {

// The display the simulated Mac starts with.
inline constexpr uint32_t kBuiltIn = 1;

}  // namespace vantoro::testing
