#pragma once

#include <cstdint>

namespace vantoro::platform {

// Bits of an input event's flags.
namespace EventFlags {

inline constexpr uint64_t nonCoalesced = 0x100;
inline constexpr uint64_t shift = 0x20000;
inline constexpr uint64_t control = 0x40000;
inline constexpr uint64_t option = 0x80000;
inline constexpr uint64_t command = 0x100000;
inline constexpr uint64_t numericPad = 0x200000;
inline constexpr uint64_t secondaryFunction = 0x800000;

}  // namespace EventFlags
}  // namespace vantoro::platform
