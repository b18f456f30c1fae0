#pragma once

#include <stdexcept>

namespace vantoro {

// A read-only startup read saw the captured source or the owned display change.
class NativeStartupIdentityChanged : public std::runtime_error {
public:
    static constexpr const char* text = "The capture source or owned display identity changed. No capture started.";
    NativeStartupIdentityChanged() : std::runtime_error(text) {}
};

}  // namespace vantoro
