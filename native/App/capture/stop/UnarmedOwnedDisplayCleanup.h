#pragma once

#include <stdexcept>

namespace vantoro::UnarmedOwnedDisplayCleanup {

// The cleanup of a private display that was never observed could not cancel
// its record: the record is armed (the display may exist) or its state could
// not be read, so only a local review may settle it.
class Failure : public std::runtime_error {
public:
    enum class Case { armedOrUnknown };
    static constexpr const char* armedOrUnknownText =
        "The private display's record is armed or its state is unknown. Cleanup is held for local review.";

    explicit Failure(Case which) : std::runtime_error(armedOrUnknownText), which_(which) {}
    Case which() const { return which_; }

private:
    Case which_;
};

}  // namespace vantoro::UnarmedOwnedDisplayCleanup
