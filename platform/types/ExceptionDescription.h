#pragma once

#include <exception>
#include <string>

namespace vantoro::platform {

// The sentence a caught failure carries (its what()), or `otherwise` for a
// thrown value that is not a standard exception and so has none.
std::string exceptionDescription(const std::exception_ptr& failure, const char* otherwise);

}  // namespace vantoro::platform
