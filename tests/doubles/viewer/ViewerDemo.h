#pragma once

#include <functional>
#include <string>

#include "tests/doubles/viewer/BrowserSession.h"
#include "tests/doubles/viewer/HidReport.h"

namespace vantoro::testing {

// What the viewer shows a person who asks for it once the stream is on: a
// click, a drag, a wheel turn and typed text sent as the browser's input,
// one step at a time with time to watch the picture between them, each
// followed by what the simulated Mac received.
class ViewerDemo {
public:
    ViewerDemo(BrowserSession& session, HidReport& report, std::function<void(const std::string&)> say,
               std::function<void()> finished);

    // Runs the steps; a call while they run does nothing. `finished` is
    // called once they ended, whether done or cut short by the session's end.
    void play();
    bool playing() const { return playing_; }

private:
    void step(size_t index);
    void report();
    // Reports once the typing has ended, then goes on.
    void reportWhenTyped(size_t next);
    void finish();

    BrowserSession& session_;
    HidReport& report_;
    std::function<void(const std::string&)> say_;
    std::function<void()> finished_;
    bool playing_ = false;
};

}  // namespace vantoro::testing
