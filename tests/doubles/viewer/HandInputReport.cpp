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

void HandInputReport::inputGiven() { pause_.start(kPauseMilliseconds); }

void HandInputReport::reportWhenTyped() {
    if (session_.typing()) {
        pause_.start(kPauseMilliseconds / 2);
        return;
    }
    for (const auto& line : HidReport::describe(report_.newEvents())) say_("the simulated Mac received: " + line);
}

}  // namespace vantoro::testing
