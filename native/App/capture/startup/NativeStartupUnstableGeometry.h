#pragma once

#include <stdexcept>

namespace vantoro {

// The capture geometry never read the same twice within the startup bound.
class NativeStartupUnstableGeometry : public std::runtime_error {
public:
    static constexpr const char* text =
        "The complete capture geometry did not settle within the bounded read-only readiness check. No capture started.";
    NativeStartupUnstableGeometry() : std::runtime_error(text) {}
};

}  // namespace vantoro
