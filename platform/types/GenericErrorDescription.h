#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantoro::platform {

// The description the system gives an error that has no sentence of its own:
// "The operation could not be completed. (<type> error <code>.)". Diagnostics
// read the type and code back out of it.
std::string genericErrorDescription(std::string_view type, int64_t code);

}  // namespace vantoro::platform
