#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vantoro::testing {

// The bytes of `text`, valid while `text` is.
inline std::span<const uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace vantoro::testing
