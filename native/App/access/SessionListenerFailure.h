#pragma once

#include <stdexcept>

namespace vantoro {

// The website's update policy is temporarily unavailable (HTTP 429 or 5xx);
// the listener start retries later instead of failing for good.
class SessionListenerFailure : public std::runtime_error {
public:
    enum class Case { temporarilyUnavailablePolicy };

    explicit SessionListenerFailure(Case which = Case::temporarilyUnavailablePolicy)
        : std::runtime_error("temporarilyUnavailablePolicy"), which_(which) {}
    Case which() const { return which_; }

private:
    Case which_;
};

}  // namespace vantoro
