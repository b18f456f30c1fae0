#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "native/App/input/CommitResult.h"
#include "native/App/input/LastClick.h"
#include "native/App/input/NativeVideoContentMapping.h"
#include "native/App/input/ScrollState.h"
#include "native/App/input/SystemAction.h"
#include "platform/types/EventType.h"
#include "platform/types/MouseButton.h"
#include "platform/types/Point.h"
#include "platform/types/SyntheticEvent.h"

namespace vantoro::input {

// Turns the viewer's input messages into synthetic input events on the
// streamed display: pointer moves and drags, button presses with multi-click
// counting, keys with held modifiers, text typed character by character,
// clipboard paste, two system actions, scrolls with phases and pinches, and
// the release of everything held. Every event leaves through `post`, which by
// default marks it as this application's own and posts it at the HID event
// tap, so the capture's local-input monitors can tell it from the user's.
// Main thread only; a message that breaks a rule is ignored without answer.
class InputController {
public:
    // The value the default `post` writes into every event's source user data.
    static constexpr int64_t kMarker = 0x56544D414331;

    // What the controller asks of the system; each defaults to the system's own.
    struct Operations {
        // Whether events may be posted now (Accessibility trust).
        std::function<bool()> authorized;
        // The only way an event leaves the controller.
        std::function<void(platform::SyntheticEvent)> post;
        // Seconds of system uptime, the clock of click counting.
        std::function<double()> uptime;
        std::function<double()> doubleClickInterval;
        // One text key event carrying these UTF-16 units.
        std::function<std::optional<platform::SyntheticEvent>(const std::u16string& units, bool down)> makeTextEvent;
        // Replaces the clipboard's text; whether that worked.
        std::function<bool(const std::string& text)> writeClipboard;
        std::function<void(SystemAction)> systemAction;
    };

    explicit InputController(Operations operations = {});
    ~InputController();
    InputController(const InputController&) = delete;
    InputController& operator=(const InputController&) = delete;

    // Applies one input message (a JSON object keyed by "type").
    void apply(const nlohmann::json& message);
    // Lets go of every held key and button and ends an open pinch and scroll
    // gesture; with `resetClicks` click counting starts again too.
    void release(bool resetClicks);
    // Pastes `text` through the clipboard (Command-V).
    CommitResult commitClipboard(const std::string& text, const std::function<bool()>& stillValid);
    // Types `text` character by character.
    CommitResult commitText(const std::string& text, const std::function<bool()>& stillValid);
    // Opens the system application of `action` when it is installed.
    static void openSystemApplication(SystemAction action);

    // Display whose bounds receive pointer coordinates; starts as the main display.
    uint32_t displayID;
    std::optional<NativeVideoContentMapping> captureMapping;
    // Told about every valid "button" message: button, down, posted.
    std::function<void(int64_t button, bool down, bool posted)> buttonDiagnostic;

    // Read-outs of the held state, for the application's checks.
    const std::set<uint16_t>& heldKeys() const { return keys_; }
    const std::set<int64_t>& heldButtons() const { return buttons_; }
    platform::Point location() const { return location_; }
    const std::optional<LastClick>& lastClick() const { return lastClick_; }
    ScrollState scrollState() const { return scrollState_; }
    bool pinchOpen() const { return magnifyLocation_.has_value(); }

private:
    void updateLocation(const nlohmann::json& message);
    platform::Point displayPoint(double x, double y) const;
    void move();
    void button(const nlohmann::json& message);
    int64_t clickCount(int64_t button, double now) const;
    void key(const nlohmann::json& message);
    void text(const nlohmann::json& message);
    void system(const nlohmann::json& message);
    // Moves the pointer to the top middle of the display once Mission Control
    // has had time to show, unless the controller is gone by then.
    static QCoro::Task<void> missionControlFollowUp(InputController* controller, std::weak_ptr<bool> alive);
    void pointAtMissionControl();
    bool mouse(platform::EventType type, platform::MouseButton button, int64_t clicks);
    void postKeyUp(uint16_t key);
    void postButtonUp(int64_t button);
    // Posts the down and up event of one character; false when either cannot be made.
    bool typeCharacter(const std::u16string& units);

    // Scrolls and pinches.
    void scroll(const nlohmann::json& message);
    void wheel(double dx, double dy, int64_t phase, int64_t momentum);
    void endScrollGesture();
    void magnify(const nlohmann::json& message);
    void closePinch();
    void postPinch(uint32_t phase, double delta, platform::Point at);

    std::set<uint16_t> keys_;
    std::set<int64_t> buttons_;
    platform::Point location_;
    std::optional<LastClick> lastClick_;
    std::map<int64_t, int64_t> clickCounts_;
    std::optional<platform::Point> magnifyLocation_;
    double wheelX_ = 0;
    double wheelY_ = 0;
    ScrollState scrollState_ = ScrollState::idle;
    platform::Point scrollLocation_;
    Operations operations_;
    const std::map<std::string, uint16_t>& map_;
    // Lets a delayed follow-up find out that the controller is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantoro::input
