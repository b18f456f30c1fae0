#pragma once

#include <cstdint>

namespace vantoro::platform {

// The integer fields of an input event that this system reads or sets, by number.
namespace EventField {

inline constexpr uint32_t clickState = 1;
inline constexpr uint32_t sourceUserData = 42;
inline constexpr uint32_t scrollPhase = 99;
inline constexpr uint32_t momentumPhase = 123;

}  // namespace EventField
}  // namespace vantoro::platform
