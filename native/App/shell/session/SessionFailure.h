#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "native/App/access/SessionFailureReason.h"

namespace vantoro::shell {

// One request to end the browser session while access stays on.
struct SessionFailure {
    // Whether the listener is restarted afterwards for a fresh browser.
    enum class Retry { no, yes };
    // Whether the status line adds what a failure leaves behind.
    enum class Wording { withAccessSuffix, plain };

    static constexpr const char* accessSuffix =
        " Access remains enabled. Input and video are stopped; a fresh browser connection is required.";
    static constexpr const char* updateBeforeConnectingText = "Update Vantoro before connecting. Access remains enabled.";

    // Ends the session of a version a stored update policy forbids; its sentence is the whole status.
    static SessionFailure updateRequired() {
        return {updateBeforeConnectingText, SessionFailureReason::other, std::nullopt, std::nullopt, Retry::no, Wording::plain};
    }

    std::string message;
    SessionFailureReason reason = SessionFailureReason::other;
    // The call applies only while these still name the current operation and session.
    std::optional<int64_t> expectedOperation;
    std::optional<std::string> expectedSession;
    Retry retry = Retry::no;
    Wording wording = Wording::withAccessSuffix;
};

}  // namespace vantoro::shell
