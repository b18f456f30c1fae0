#include "tests/doubles/viewer/ViewerDemo.h"

#include <vector>

#include <QTimer>

namespace vantoro::testing {
namespace {

// Long enough to see the pointer's square move in the picture.
constexpr int kWatchMilliseconds = 1500;
constexpr const char* kTyped = "Hello from the phone";

struct Step {
    const char* saying;
    std::function<void(BrowserSession&)> act;
};

const std::vector<Step>& steps() {
    static const std::vector<Step> all{
        {"click at the middle of the screen",
         [](BrowserSession& session) {
             session.click({0.5, 0.5});
         }},
        {"drag from the upper left to the lower right",
         [](BrowserSession& session) {
             session.drag({0.25, 0.3}, {0.65, 0.7}, 12);
         }},
        {"scroll down at the middle",
         [](BrowserSession& session) {
             session.scroll({0.5, 0.5}, 300);
         }},
        {"type \"Hello from the phone\"", [](BrowserSession& session) { session.type(kTyped); }},
    };
    return all;
}

}  // namespace

ViewerDemo::ViewerDemo(BrowserSession& session, HidReport& report, std::function<void(const std::string&)> say,
                       std::function<void()> finished)
    : session_(session), report_(report), say_(std::move(say)), finished_(std::move(finished)) {}

void ViewerDemo::play() {
    if (playing_ || !session_.streaming()) return;
    playing_ = true;
    say_("playing the demo");
    step(0);
}

void ViewerDemo::step(size_t index) {
    if (!session_.streaming()) {
        finish();
        return;
    }
    if (index == steps().size()) {
        say_("done: click, drag, turn the wheel and type in this window, or close it to end the session");
        finish();
        return;
    }
    say_("the browser sends: " + std::string(steps()[index].saying));
    steps()[index].act(session_);
    QTimer::singleShot(kWatchMilliseconds, [this, index] { reportWhenTyped(index + 1); });
}

void ViewerDemo::reportWhenTyped(size_t next) {
    if (session_.typing()) {
        QTimer::singleShot(kWatchMilliseconds / 3, [this, next] { reportWhenTyped(next); });
        return;
    }
    report();
    step(next);
}

void ViewerDemo::finish() {
    playing_ = false;
    if (finished_) finished_();
}

void ViewerDemo::report() {
    const auto lines = HidReport::describe(report_.newEvents());
    if (lines.empty()) say_("the simulated Mac received nothing yet");
    for (const auto& line : lines) say_("the simulated Mac received: " + line);
}

}  // namespace vantoro::testing
