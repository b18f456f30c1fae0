#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantoro::platform {

// The first `count` characters of UTF-8 text (never a cut inside a character);
// the whole text when it is shorter.
std::string characterPrefix(std::string_view text, size_t count);

}  // namespace vantoro::platform
