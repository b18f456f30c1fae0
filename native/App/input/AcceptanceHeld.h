#pragma once

#include <exception>

namespace vantoro::input {

// Why the input acceptance self-test stopped; the result's error text is the
// bare case name.
class AcceptanceHeld : public std::exception {
public:
    enum class Case { unsafe, timeout, clipboardChanged, clipboardUnavailable };

    explicit AcceptanceHeld(Case reason) : reason_(reason) {}
    Case reason() const { return reason_; }
    const char* what() const noexcept override;

private:
    Case reason_;
};

}  // namespace vantoro::input
