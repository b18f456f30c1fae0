#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <QTimer>

#include "tests/doubles/viewer/BrowserSession.h"
#include "tests/doubles/viewer/HidReport.h"

namespace vantoro::testing {

// Tells a person what the simulated Mac received of the input given by hand
// in the viewer's window, in the lines the demo uses: once the presses, wheel
// turns and keys have paused and any typed text has been answered, so a
// click reads as one press and release with its point and typing as its text,
// and then as more of it arrives, until all input sent can have reached the Mac.
class HandInputReport {
public:
    HandInputReport(BrowserSession& session, HidReport& report, std::function<void(const std::string&)> say);

    // How long input already sent may still reach the Mac: the application acts
    // on it within its validity from reading it, or never; a second more for the relay.
    static constexpr std::chrono::milliseconds kLanding{BrowserSession::kValidForMs + 1000};

    // A press, release, wheel turn or key was just sent.
    void inputGiven();

private:
    void reportWhenTyped();

    BrowserSession& session_;
    HidReport& report_;
    std::function<void(const std::string&)> say_;
    QTimer pause_;
    // Until when the Mac's log is read again; none before the first read
    // after the last input given.
    std::optional<std::chrono::steady_clock::time_point> readUntil_;
};

}  // namespace vantoro::testing
