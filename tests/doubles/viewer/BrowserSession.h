#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/doubles/viewer/ViewerLink.h"

namespace vantoro::testing {

// What the browser on the phone says to the application, through the
// helper's event lines: it connects once the helper is configured
// ("coordinator-ready", its accepted offer, then "start" with a display
// request), sends input events while the session runs and ends it with
// "stop". Every input carries "validForMs", from which the application
// stamps the deadline it checks.
class BrowserSession {
public:
    // How long an input stays valid after the helper read it; the most the
    // application accepts. The Mac acts on an input within it or never.
    static constexpr int kValidForMs = 2000;

    struct Handlers {
        // A line worth telling the person.
        std::function<void(const std::string& line)> say;
        std::function<void(std::vector<uint8_t> accessUnit, int64_t presentationTime)> video;
        // The application's "display-ready": the stream is on.
        std::function<void(const nlohmann::json& message)> displayReady;
        // The answer to a typed text.
        std::function<void(const nlohmann::json& message)> inputResult;
        std::function<void()> ended;
        // An input went to the helper: `input` is the event's "input".
        std::function<void(const nlohmann::json& input)> sent;
    };
    // How far the session got.
    enum class Stage {
        // For the helper, which the application starts once remote access is on.
        listening,
        // The helper connected: the browser asked for the display.
        asked,
        // The application's "display-ready" came.
        streaming,
        // The relay closed.
        ended,
    };
    // A point on the streamed display, each coordinate from 0 to 1.
    struct Point {
        double x = 0;
        double y = 0;
    };

    // `display`: the display request of the start ("virtual", "scale", "width", "height").
    BrowserSession(const QString& socketPath, nlohmann::json display, Handlers handlers);

    std::optional<std::string> listen() { return link_.listen(); }
    Stage stage() const { return stage_; }
    bool streaming() const { return stage_ == Stage::streaming; }
    // Whether typed text still awaits the Mac's answer, with any input given since queued behind it.
    bool typing() const { return awaitingAnswer_; }

    void move(Point to);
    void button(Point at, bool down);
    void click(Point at);
    // Presses at `from`, moves in `steps` steps over the next moments and lets go at `to`.
    void drag(Point from, Point to, int steps);
    // A scroll wheel turn at `at`, in pixels (positive: towards the end of the page).
    void scroll(Point at, double pixels);
    // Types `text` a few characters at a time, as a phone keyboard sends
    // it: each piece waits for the Mac's answer to the one before, so that
    // typing, which takes its time on the Mac, never outlives an input's
    // validity. Any input given meanwhile waits its turn behind the text.
    // Text that is not UTF-8 is refused whole, with a line said.
    void type(const std::string& text);
    // Ends the session as a browser that disconnects on purpose, so the Mac
    // stops its capture instead of keeping it for a return, then closes the link.
    void stop();

private:
    void connect(const nlohmann::json& configuration);
    void receive(uint8_t kind, int64_t presentationTime, std::vector<uint8_t> payload);
    // Sends `message` now, or queues it while typed text awaits its answer.
    void input(nlohmann::json message);
    void send(nlohmann::json message);
    // Sends what waited for the answer, up to the next typed text.
    void sendQueued();
    void say(const std::string& line) const;

    ViewerLink link_;
    nlohmann::json display_;
    Handlers handlers_;
    std::string session_;
    int64_t offerUntil_ = 0;
    int operations_ = 0;
    // Input given while typed text awaited its answer, in the order given.
    std::deque<nlohmann::json> queued_;
    bool awaitingAnswer_ = false;
    Stage stage_ = Stage::listening;
    bool stopped_ = false;
};

}  // namespace vantoro::testing
