#include "native/App/input/InputController.h"

#include <chrono>
#include <cmath>

#include <QGuiApplication>
#include <QStyleHints>

#include "native/App/input/BrowserKeyTable.h"
#include "native/App/input/InputMessageFields.h"
#include "native/App/input/InputText.h"
#include "native/App/input/ModifierFlags.h"
#include "platform/tasks/Clock.h"
#include "platform/types/EventField.h"
#include "platform/types/EventFlags.h"
#include "platform/mac/Accessibility.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/SyntheticEvents.h"
#include "platform/mac/SystemPasteboard.h"
#include "platform/mac/Workspace.h"

namespace vantoro::input {
namespace {

namespace Fields = InputMessageFields;
using platform::EventType;
using platform::MouseButton;
using platform::SyntheticEvent;

constexpr size_t kLongestText = 4096;
constexpr size_t kLargestClipboardBytes = 11000;
constexpr double kClickSlop = 5;
constexpr int64_t kMostClicks = 3;
constexpr uint16_t kKeyV = 9;
constexpr double kFallbackDoubleClickInterval = 0.5;

double distance(platform::Point a, platform::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A display extent minus one, as the span a normalised coordinate covers;
// a negative or undefined span counts as 0.
double span(double extent) {
    const double value = extent - 1;
    return value > 0 ? value : 0;
}

platform::Rect boundsOf(uint32_t display) { return platform::DisplayServices::bounds(display).value_or(platform::Rect{}); }

bool unitInterval(const std::optional<double>& value) { return value && std::isfinite(*value) && *value >= 0 && *value <= 1; }

double systemDoubleClickInterval() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return kFallbackDoubleClickInterval;
    return QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
}

// Replaces the general pasteboard's contents with one plain-text item; true
// only when the pasteboard then reads back exactly that text.
bool writeGeneralPasteboard(const std::string& text) {
    platform::SystemPasteboard::clearContents();
    const platform::PasteboardItem item{{{platform::SystemPasteboard::plainTextType, {text.begin(), text.end()}}}};
    return platform::SystemPasteboard::writeObjects({item}) && platform::SystemPasteboard::string() == text;
}

std::optional<SyntheticEvent> unicodeKeyEvent(const std::u16string& units, bool down) {
    const auto source = platform::SyntheticEvents::createSource(platform::EventSourceState::privateState);
    if (!source) return std::nullopt;
    auto event = platform::SyntheticEvents::createKeyboardEvent(source, 0, down);
    if (event) event->text = units;
    return event;
}

void postMarked(SyntheticEvent event) {
    event.setIntegerField(platform::EventField::sourceUserData, InputController::kMarker);
    platform::SyntheticEvents::post(event);
}

InputController::Operations withDefaults(InputController::Operations operations) {
    if (!operations.authorized) operations.authorized = [] { return platform::Accessibility::isProcessTrusted(); };
    if (!operations.post) operations.post = postMarked;
    if (!operations.uptime) operations.uptime = [] { return platform::Clock::current().uptimeSeconds(); };
    if (!operations.doubleClickInterval) operations.doubleClickInterval = systemDoubleClickInterval;
    if (!operations.makeTextEvent) operations.makeTextEvent = unicodeKeyEvent;
    if (!operations.writeClipboard) operations.writeClipboard = writeGeneralPasteboard;
    if (!operations.systemAction) operations.systemAction = InputController::openSystemApplication;
    return operations;
}

// Starts the open and lets it finish on its own; the workspace's refusal has
// no one to go to.
QCoro::Task<void> openDetached(std::string path) {
    try {
        co_await platform::Workspace::openApplication(std::move(path), platform::OpenConfiguration{true});
    } catch (const platform::WorkspaceError&) {
    }
}

}  // namespace

InputController::InputController(Operations operations)
    : displayID(platform::DisplayServices::mainDisplayID()),
      operations_(withDefaults(std::move(operations))),
      map_(browserKeyTable()) {}

InputController::~InputController() = default;

void InputController::apply(const nlohmann::json& message) {
    const auto type = Fields::text(message, "type");
    if (!operations_.authorized()) {
        const auto button = Fields::integer(message, "button");
        const auto down = Fields::boolean(message, "down");
        if (type == "button" && button && *button >= 0 && *button <= 2 && down && buttonDiagnostic) {
            buttonDiagnostic(*button, *down, false);
        }
        return;
    }
    if (!type) return;
    if (*type != "magnify" && magnifyLocation_) closePinch();
    updateLocation(message);
    if (*type == "move") move();
    if (*type == "button") button(message);
    if (*type == "magnify") magnify(message);
    if (*type == "wheel") scroll(message);
    if (*type == "key") key(message);
    if (*type == "text") text(message);
    if (*type == "system") system(message);
    if (*type == "release") release(Fields::boolean(message, "preserveClicks") != true);
}

void InputController::updateLocation(const nlohmann::json& message) {
    const auto x = Fields::number(message, "x");
    const auto y = Fields::number(message, "y");
    if (!unitInterval(x) || !unitInterval(y)) return;
    platform::Point point{*x, *y};
    if (captureMapping) point = captureMapping->sourcePoint(*x, *y).value_or(point);
    location_ = displayPoint(point.x, point.y);
}

platform::Point InputController::displayPoint(double x, double y) const {
    const platform::Rect bounds = boundsOf(displayID);
    return {bounds.x + x * span(bounds.width), bounds.y + y * span(bounds.height)};
}

void InputController::move() {
    if (!buttons_.empty() && lastClick_ && distance(location_, lastClick_->point) > kClickSlop) lastClick_.reset();
    const EventType type = buttons_.count(0)   ? EventType::leftMouseDragged
                           : buttons_.count(2) ? EventType::rightMouseDragged
                                               : EventType::mouseMoved;
    mouse(type, buttons_.count(2) ? MouseButton::right : MouseButton::left, 0);
}

void InputController::button(const nlohmann::json& message) {
    const auto number = Fields::integer(message, "button");
    const auto down = Fields::boolean(message, "down");
    if (!number || *number < 0 || *number > 2 || !down) return;
    if (*down) {
        const double now = operations_.uptime();
        const int64_t count = clickCount(*number, now);
        clickCounts_[*number] = count;
        lastClick_ = LastClick{now, location_, *number, count};
        buttons_.insert(*number);
    } else {
        buttons_.erase(*number);
    }
    const auto counted = clickCounts_.find(*number);
    const int64_t clicks = counted == clickCounts_.end() ? 1 : counted->second;
    bool posted = false;
    if (*number == 0) posted = mouse(*down ? EventType::leftMouseDown : EventType::leftMouseUp, MouseButton::left, clicks);
    if (*number == 2) posted = mouse(*down ? EventType::rightMouseDown : EventType::rightMouseUp, MouseButton::right, clicks);
    if (*number == 1) posted = mouse(*down ? EventType::otherMouseDown : EventType::otherMouseUp, MouseButton::center, clicks);
    if (buttonDiagnostic) buttonDiagnostic(*number, *down, posted);
}

int64_t InputController::clickCount(int64_t button, double now) const {
    if (!lastClick_ || lastClick_->button != button || now < lastClick_->time) return 1;
    if (now - lastClick_->time > operations_.doubleClickInterval()) return 1;
    if (distance(location_, lastClick_->point) > kClickSlop) return 1;
    return std::min(lastClick_->count + 1, kMostClicks);
}

void InputController::key(const nlohmann::json& message) {
    const auto code = Fields::text(message, "code");
    const auto found = code ? map_.find(*code) : map_.end();
    const auto down = Fields::boolean(message, "down");
    if (found == map_.end() || !down) return;
    if (*down) {
        keys_.insert(found->second);
    } else {
        keys_.erase(found->second);
    }
    const auto source = platform::SyntheticEvents::createSource(platform::EventSourceState::privateState);
    auto event = platform::SyntheticEvents::createKeyboardEvent(source, found->second, *down);
    if (!event) return;
    event->flags = keyEventFlags(keys_, event->flags);
    operations_.post(*event);
}

void InputController::text(const nlohmann::json& message) {
    const auto text = Fields::text(message, "text");
    if (!text || InputText::utf16Length(*text) > kLongestText || !operations_.authorized()) return;
    for (const auto& character : InputText::characters(*text)) {
        if (!operations_.authorized() || !typeCharacter(character)) return;
    }
}

bool InputController::typeCharacter(const std::u16string& units) {
    auto down = operations_.makeTextEvent(units, true);
    auto up = operations_.makeTextEvent(units, false);
    if (!down || !up) return false;
    down->flags = 0;
    up->flags = 0;
    operations_.post(*down);
    operations_.post(*up);
    return true;
}

void InputController::system(const nlohmann::json& message) {
    const auto name = Fields::text(message, "action");
    const auto action = name ? systemActionNamed(*name) : std::nullopt;
    if (!action) return;
    release(true);
    if (!operations_.authorized()) return;
    operations_.systemAction(*action);
    if (*action == SystemAction::missionControl) missionControlFollowUp(this, alive_);
}

QCoro::Task<void> InputController::missionControlFollowUp(InputController* controller, std::weak_ptr<bool> alive) {
    co_await platform::Clock::current().pause(std::chrono::milliseconds(600));
    if (alive.expired()) co_return;
    controller->pointAtMissionControl();
}

void InputController::pointAtMissionControl() {
    if (!operations_.authorized()) return;
    const platform::Rect bounds = boundsOf(displayID);
    if (!(bounds.width > 0) || !(bounds.height > 0)) return;
    location_ = {bounds.x + bounds.width / 2, bounds.y + std::max(bounds.height * 0.03, 4.0)};
    mouse(EventType::mouseMoved, MouseButton::left, 0);
}

bool InputController::mouse(EventType type, MouseButton button, int64_t clicks) {
    auto event = platform::SyntheticEvents::createMouseEvent(type, location_, button);
    if (!event) return false;
    event->flags = heldModifierFlags(keys_);
    if (clicks > 0) event->setIntegerField(platform::EventField::clickState, clicks);
    operations_.post(*event);
    return true;
}

void InputController::release(bool resetClicks) {
    if (magnifyLocation_) closePinch();
    endScrollGesture();
    scrollState_ = ScrollState::idle;
    while (!keys_.empty()) {
        const uint16_t key = *keys_.begin();
        keys_.erase(keys_.begin());
        postKeyUp(key);
    }
    for (const int64_t button : buttons_) postButtonUp(button);
    buttons_.clear();
    if (resetClicks) {
        lastClick_.reset();
        clickCounts_.clear();
    }
    wheelX_ = 0;
    wheelY_ = 0;
}

void InputController::postKeyUp(uint16_t key) {
    const auto source = platform::SyntheticEvents::createSource(platform::EventSourceState::privateState);
    auto event = platform::SyntheticEvents::createKeyboardEvent(source, key, false);
    if (!event) return;
    event->flags = keyEventFlags(keys_, event->flags);
    operations_.post(*event);
}

void InputController::postButtonUp(int64_t button) {
    if (button == 0)
        mouse(EventType::leftMouseUp, MouseButton::left, 0);
    else if (button == 2)
        mouse(EventType::rightMouseUp, MouseButton::right, 0);
    else
        mouse(EventType::otherMouseUp, MouseButton::center, 0);
}

CommitResult InputController::commitClipboard(const std::string& text, const std::function<bool()>& stillValid) {
    if (text.empty() || InputText::utf16Length(text) > kLongestText || text.size() > kLargestClipboardBytes ||
        !operations_.authorized() || !stillValid()) {
        return CommitResult::refused;
    }
    release(true);
    if (!operations_.writeClipboard(text) || !operations_.authorized() || !stillValid()) return CommitResult::unknown;
    auto down = platform::SyntheticEvents::createKeyboardEvent(std::nullopt, kKeyV, true);
    auto up = platform::SyntheticEvents::createKeyboardEvent(std::nullopt, kKeyV, false);
    if (!down || !up) return CommitResult::unknown;
    down->flags = platform::EventFlags::command;
    up->flags = 0;
    operations_.post(*down);
    operations_.post(*up);
    return CommitResult::injected;
}

CommitResult InputController::commitText(const std::string& text, const std::function<bool()>& stillValid) {
    if (InputText::utf16Length(text) > kLongestText || !operations_.authorized() || !stillValid()) return CommitResult::refused;
    CommitResult result = CommitResult::refused;
    for (const auto& character : InputText::characters(text)) {
        if (!operations_.authorized() || !stillValid()) return result;
        if (!typeCharacter(character)) return result;
        result = CommitResult::unknown;
    }
    return CommitResult::injected;
}

void InputController::openSystemApplication(SystemAction action) {
    const std::vector<std::string> candidates =
        action == SystemAction::applications
            ? std::vector<std::string>{"/System/Applications/Apps.app", "/System/Applications/Launchpad.app"}
            : std::vector<std::string>{"/System/Applications/Mission Control.app"};
    for (const auto& path : candidates) {
        if (!platform::Workspace::applicationExists(path)) continue;
        openDetached(path);
        return;
    }
}

}  // namespace vantoro::input
