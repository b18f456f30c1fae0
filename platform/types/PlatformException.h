#pragma once

#include <stdexcept>

namespace vantoro::platform {

// What the system's private classes raise (an undefined key, a refused
// argument, a failure inside the class). Callers that use private classes
// catch it; nothing else in the platform layer throws it.
class PlatformException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace vantoro::platform
