#pragma once

#include <cstdint>

namespace vantoro::platform {

// The result codes of accessibility calls (0 is success).
namespace AXError {

inline constexpr int32_t success = 0;
inline constexpr int32_t failure = -25200;
inline constexpr int32_t illegalArgument = -25201;
inline constexpr int32_t invalidUIElement = -25202;
inline constexpr int32_t cannotComplete = -25204;
inline constexpr int32_t attributeUnsupported = -25205;
inline constexpr int32_t actionUnsupported = -25206;
inline constexpr int32_t apiDisabled = -25211;
inline constexpr int32_t noValue = -25212;

}  // namespace AXError
}  // namespace vantoro::platform
