#pragma once

#include <exception>

namespace vantoro {

// The fullscreen source of a capture could not be proven, or is no longer the
// one the capture started from. Each case has one fixed sentence, which is
// what the owner sees; callers decide on the case, never on the text.
class NativeFullscreenSourceFailure : public std::exception {
public:
    enum class Case { unavailable, changed };

    explicit NativeFullscreenSourceFailure(Case value) : value_(value) {}

    Case value() const { return value_; }
    const char* what() const noexcept override { return sentence(value_); }
    bool operator==(Case other) const { return value_ == other; }

    static const char* sentence(Case value);
    // The stored failure is this one with the case `changed`: the only case
    // a later read of the same source may clear.
    static bool isChanged(const std::exception_ptr& failure);

private:
    Case value_;
};

}  // namespace vantoro
