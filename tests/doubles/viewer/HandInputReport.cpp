#include "tests/doubles/viewer/HandInputReport.h"

namespace vantoro::testing {
namespace {

// A pause in a person's input long enough that it has reached the Mac.
constexpr int kPauseMilliseconds = 800;

}  // namespace

HandInputReport::HandInputReport(BrowserSession& session, HidReport& report, std::function<void(const std::string&)> say)
    : session_(session), report_(report), say_(std::move(say)) {
    pause_.setSingleShot(true);
    QObject::connect(&pause_, &QTimer::timeout, [this] { reportWhenTyped(); });
}

void HandInputReport::inputGiven() {
    readUntil_.reset();
    pause_.start(kPauseMilliseconds);
}

void HandInputReport::reportWhenTyped() {
    if (session_.typing()) {
        pause_.start(kPauseMilliseconds / 2);
        return;
    }
    // Input given while the text went out was sent as its typing ended, just
    // before this read perhaps, and reaches the Mac's log after it.
    const auto now = std::chrono::steady_clock::now();
    if (!readUntil_) readUntil_ = now + kLanding;
    for (const auto& line : HidReport::describe(report_.newEvents())) say_("the simulated Mac received: " + line);
    if (now < *readUntil_) pause_.start(kPauseMilliseconds / 2);
}

}  // namespace vantoro::testing
