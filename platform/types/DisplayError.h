#pragma once

#include <cstdint>

namespace vantoro::platform {

// The result codes of the display services. A fault rule may make an
// operation report any other code.
enum class DisplayError : int32_t {
    success = 0,
    failure = 1000,
    illegalArgument = 1001,
    cannotComplete = 1004,
};

}  // namespace vantoro::platform
