#pragma once

#include <cstddef>
#include <exception>
#include <functional>

namespace vantoro {

// Why a capture may not adapt the displays for a connection. The sentence
// (`what()`) is what the user sees; callers decide on the case.
class NativeCaptureConnectionFailure : public std::exception {
public:
    enum class Case { recoveryHeld };

    explicit NativeCaptureConnectionFailure(Case value) : value_(value) {}

    Case value() const { return value_; }
    const char* what() const noexcept override;

    bool operator==(const NativeCaptureConnectionFailure& other) const { return value_ == other.value_; }

private:
    Case value_;
};

}  // namespace vantoro

template <>
struct std::hash<vantoro::NativeCaptureConnectionFailure> {
    size_t operator()(const vantoro::NativeCaptureConnectionFailure& failure) const noexcept {
        return std::hash<int>()(static_cast<int>(failure.value()));
    }
};
