#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace vantoro {

// The status line after a failed listener restart: the pairing text when the
// website refused this Mac, otherwise a reassurance that grows calmer once
// the loop has tried for a while.
struct ConnectionNotice {
    static constexpr const char* refusedText =
        "The Vantoro website no longer accepts this Mac's pairing. Choose Log out, then connect your phone again.";
    static constexpr const char* reconnectingText = "Reconnecting to Vantoro…";
    static constexpr const char* keepTryingText =
        "Vantoro can't reach its service right now. It will keep trying — no action needed.";
    static constexpr int64_t calmAfterAttempts = 10;

    // `failure` may be empty (no error known).
    static std::string text(const std::exception_ptr& failure, int64_t attempt);
    // Whether `failure` is the website's refusal of this pairing.
    static bool refusesPairing(const std::exception_ptr& failure);
};

}  // namespace vantoro
