#include "platform/mac/Accessibility.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/tasks/Clock.h"
#include "platform/sim/FinderDesktop.h"
#include "platform/sim/InterfaceTree.h"
#include "platform/sim/MissionControlTree.h"
#include "platform/machine/SimError.h"
#include "platform/sim/SimState.h"
#include "platform/sim/SimulatedMac.h"
#include "platform/sim/SimulatedOperation.h"

namespace vantoro::platform::Accessibility {
namespace {

constexpr double kDefaultMessagingTimeout = 6.0;

AXAnswer status(int32_t code) { return AXAnswer{code, {}}; }

std::chrono::nanoseconds seconds(double value) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(value));
}

AXValue text(const std::string& value) {
    if (value.empty()) return std::monostate{};
    return value;
}

// A named element of `app`: the Dock draws its nodes in instances, other
// apps keep theirs for as long as they exist.
AXUIElement interfaceNode(const sim::SimState& state, const sim::RunningApp& app, const std::string& node) {
    const uint64_t instance = sim::MissionControlTree::isDock(app) ? sim::MissionControlTree::instance(state, node) : 0;
    return AXUIElement::node(app.pid, app.birth, node, instance);
}

// One element of a JSON answer: a window number, or {"node": name} for a
// named element of the app (in the instance the app draws now).
std::optional<AXUIElement> elementFrom(const nlohmann::json& json, const sim::SimState& state, const sim::RunningApp& app) {
    if (json.is_number_unsigned()) return AXUIElement::window(app.pid, app.birth, json.get<uint32_t>());
    if (json.is_object() && json.contains("node") && json["node"].is_string()) {
        const auto node = json["node"].get<std::string>();
        return interfaceNode(state, app, node);
    }
    return std::nullopt;
}

// A list of texts, or of elements; a list of anything else is no value.
AXValue listFrom(const nlohmann::json& json, const sim::SimState& state, const sim::RunningApp& app) {
    if (!json.empty() && std::all_of(json.begin(), json.end(), [](const auto& item) { return item.is_string(); })) {
        return json.get<std::vector<std::string>>();
    }
    std::vector<AXUIElement> elements;
    for (const auto& item : json) {
        auto element = elementFrom(item, state, app);
        if (!element) return std::monostate{};
        elements.push_back(std::move(*element));
    }
    return elements;
}

// A JSON answer as an attribute value of `app`'s elements.
AXValue valueFrom(const nlohmann::json& json, const sim::SimState& state, const sim::RunningApp& app) {
    if (json.is_boolean()) return json.get<bool>();
    if (json.is_number()) return json.get<double>();
    if (json.is_string()) return json.get<std::string>();
    if (json.is_array()) return listFrom(json, state, app);
    if (json.is_object() && json.contains("node")) {
        auto element = elementFrom(json, state, app);
        if (element) return std::move(*element);
        return std::monostate{};
    }
    if (json.is_object() && json.contains("x")) return Point{json.at("x").get<double>(), json.at("y").get<double>()};
    if (json.is_object() && json.contains("window") && json["window"].is_number_unsigned()) {
        return AXUIElement::window(app.pid, app.birth, json["window"].get<uint32_t>());
    }
    if (json.is_object() && json.contains("width")) {
        return Size{json.at("width").get<double>(), json.at("height").get<double>()};
    }
    return std::monostate{};
}

bool onCurrentSpace(const sim::SimState& state, const sim::Window& window) {
    return std::any_of(window.spaces.begin(), window.spaces.end(), [&](uint64_t space) {
        const sim::Display* display = state.displayOfSpace(space);
        return display && display->currentSpace == space;
    });
}

std::vector<AXUIElement> listedWindows(const sim::SimState& state, const sim::RunningApp& app,
                                       const sim::AppAccessibility* answers) {
    std::vector<AXUIElement> elements;
    for (const auto& window : state.windows) {
        if (window.ownerPid != app.pid || window.ownerBirth != app.birth) continue;
        if (answers && answers->unlisted.count(window.number)) continue;
        if (window.minimized || onCurrentSpace(state, window)) {
            elements.push_back(AXUIElement::window(app.pid, app.birth, window.number));
        }
    }
    if (sim::FinderDesktop::isFinder(app) && sim::FinderDesktop::listed(state, app)) {
        elements.push_back(AXUIElement::node(app.pid, app.birth, sim::FinderDesktop::kNode, 0));
    }
    return elements;
}

// The app's front window on screen, the one that has the keyboard focus.
AXAnswer focusedWindow(const sim::SimState& state, const sim::RunningApp& app) {
    for (const auto& window : state.windows) {
        if (window.ownerPid == app.pid && window.ownerBirth == app.birth && window.onScreen) {
            return AXAnswer{AXError::success, AXUIElement::window(app.pid, app.birth, window.number)};
        }
    }
    return status(AXError::noValue);
}

// The app's main window: its front standard window on screen, else its
// front standard window in native full screen, which stays its main window
// while the user shows another Space.
AXAnswer mainWindow(const sim::SimState& state, const sim::RunningApp& app) {
    for (const bool onScreen : {true, false}) {
        for (const auto& window : state.windows) {
            if (window.ownerPid != app.pid || window.ownerBirth != app.birth || window.subrole != "AXStandardWindow") continue;
            if (onScreen ? !window.onScreen : !window.fullscreen) continue;
            return AXAnswer{AXError::success, AXUIElement::window(app.pid, app.birth, window.number)};
        }
    }
    return status(AXError::noValue);
}

AXAnswer applicationAttribute(const sim::SimState& state, const sim::RunningApp& app, const sim::AppAccessibility* answers,
                              const std::string& attribute) {
    if (attribute == "AXWindows") return AXAnswer{AXError::success, listedWindows(state, app, answers)};
    if (attribute == "AXFocusedWindow") return focusedWindow(state, app);
    if (attribute == "AXMainWindow") return mainWindow(state, app);
    if (attribute == "AXRole") return AXAnswer{AXError::success, std::string("AXApplication")};
    if (attribute == "AXTitle") return AXAnswer{AXError::success, text(app.name)};
    if (attribute == "AXFocusedUIElement") {
        if (!answers || !answers->element(answers->focused)) return status(AXError::noValue);
        return AXAnswer{AXError::success, interfaceNode(state, app, answers->focused)};
    }
    if (answers) {
        const auto flag = answers->appAttributes.find(attribute);
        if (flag != answers->appAttributes.end()) return AXAnswer{AXError::success, flag->second};
    }
    return status(AXError::attributeUnsupported);
}

// The element that contains an interface element: its parent node, else its
// window, else the application.
AXUIElement container(const sim::SimState& state, const sim::RunningApp& app, const sim::InterfaceElement& element) {
    if (!element.parent.empty()) return interfaceNode(state, app, element.parent);
    if (element.window != 0) return AXUIElement::window(app.pid, app.birth, element.window);
    return AXUIElement::application(app.pid);
}

std::vector<AXUIElement> childrenOf(const sim::SimState& state, const sim::RunningApp& app, const sim::AppAccessibility& answers,
                                    const std::string& node) {
    std::vector<AXUIElement> children;
    for (const auto& element : answers.elements) {
        if (element.parent == node) children.push_back(interfaceNode(state, app, element.node));
    }
    return children;
}

AXAnswer interfaceAttribute(const sim::SimState& state, const sim::RunningApp& app, const AXUIElement& reference,
                            const std::string& attribute) {
    const sim::AppAccessibility* answers = state.appAccessibility(app.pid);
    const sim::InterfaceElement* element = answers ? answers->element(reference.node()) : nullptr;
    if (!element || reference.instance() != 0) return status(AXError::invalidUIElement);
    if (attribute == "AXRole") return AXAnswer{AXError::success, text(element->role)};
    if (attribute == "AXSubrole") return AXAnswer{AXError::success, text(element->subrole)};
    if (attribute == "AXParent") return AXAnswer{AXError::success, container(state, app, *element)};
    if (attribute == "AXChildren") return AXAnswer{AXError::success, childrenOf(state, app, *answers, element->node)};
    if (attribute == "AXWindow" && element->window != 0) {
        return AXAnswer{AXError::success, AXUIElement::window(app.pid, app.birth, element->window)};
    }
    if (attribute == "AXPosition") return AXAnswer{AXError::success, Point{element->frame.x, element->frame.y}};
    if (attribute == "AXSize") return AXAnswer{AXError::success, Size{element->frame.width, element->frame.height}};
    if (attribute == "AXFocused") return AXAnswer{AXError::success, answers->focused == element->node};
    if (attribute == "AXValue") return element->secure ? status(AXError::noValue) : AXAnswer{AXError::success, element->value};
    return status(AXError::attributeUnsupported);
}

// The system-wide element's answers: the keyboard focus, wherever it is.
AXAnswer systemWideAttribute(const std::optional<sim::SimCall>& call, const std::string& attribute) {
    if (!call) return status(AXError::cannotComplete);
    if (sim::SimulatedOperation::failed(*call)) return status(sim::SimulatedOperation::errorCode(*call, AXError::cannotComplete));
    const sim::SimState& state = *call->state;
    if (!state.permissions.accessibility) return status(AXError::apiDisabled);
    const auto focus = sim::InterfaceTree::focused(state);
    if (const auto* value = sim::SimulatedOperation::returned(*call)) {
        const sim::RunningApp* app = focus ? state.app(focus->pid) : nullptr;
        return app ? AXAnswer{AXError::success, valueFrom(*value, state, *app)} : status(AXError::noValue);
    }
    if (attribute == "AXRole") return AXAnswer{AXError::success, std::string("AXSystemWide")};
    if (attribute == "AXFocusedApplication") {
        const auto front = std::find_if(state.apps.begin(), state.apps.end(), [](const auto& app) { return app.frontmost; });
        if (front == state.apps.end()) return status(AXError::noValue);
        return AXAnswer{AXError::success, AXUIElement::application(front->pid)};
    }
    if (attribute != "AXFocusedUIElement") return status(AXError::attributeUnsupported);
    if (!focus) return status(AXError::noValue);
    return AXAnswer{AXError::success, interfaceNode(state, *state.app(focus->pid), focus->element->node)};
}

AXAnswer windowAttribute(const sim::Window& window, const std::string& attribute) {
    if (attribute == "AXRole") return AXAnswer{AXError::success, text(window.role)};
    if (attribute == "AXSubrole") return AXAnswer{AXError::success, text(window.subrole)};
    if (attribute == "AXTitle") return AXAnswer{AXError::success, text(window.title)};
    if (attribute == "AXMinimized") return AXAnswer{AXError::success, window.minimized};
    if (attribute == "AXFullScreen") return AXAnswer{AXError::success, window.fullscreen};
    if (attribute == "AXPosition") return AXAnswer{AXError::success, Point{window.frame.x, window.frame.y}};
    if (attribute == "AXSize") return AXAnswer{AXError::success, Size{window.frame.width, window.frame.height}};
    if (attribute == "AXDescription") return status(AXError::noValue);
    if (attribute == "AXParent") return AXAnswer{AXError::success, AXUIElement::application(window.ownerPid)};
    return status(AXError::attributeUnsupported);
}

// A window's standing in its app: the focused window is the app's front
// window on screen, the main window its front standard window on screen; no
// window of the machine is modal.
std::optional<AXAnswer> windowStanding(const sim::SimState& state, const sim::Window& window, const std::string& attribute) {
    if (attribute == "AXModal") return AXAnswer{AXError::success, false};
    if (attribute != "AXMain" && attribute != "AXFocused") return std::nullopt;
    const bool main = attribute == "AXMain";
    for (const auto& other : state.windows) {
        if (other.ownerPid != window.ownerPid || other.ownerBirth != window.ownerBirth || !other.onScreen) continue;
        if (main && other.subrole != "AXStandardWindow") continue;
        return AXAnswer{AXError::success, other.number == window.number};
    }
    return AXAnswer{AXError::success, false};
}

// The Finder's desktop element; its parent is the Finder's application element.
AXAnswer desktopAttribute(const sim::RunningApp& app, const AXUIElement& element, const std::string& attribute) {
    if (element.instance() != 0) return status(AXError::invalidUIElement);
    const auto answer = sim::FinderDesktop::attribute(attribute);
    if (!answer) return AXAnswer{AXError::success, AXUIElement::application(app.pid)};
    if (answer->status != AXError::success) return status(answer->status);
    return AXAnswer{AXError::success, answer->value.get<std::string>()};
}

// The app takes its time to answer; past the caller's time-out the message fails.
bool answersInTime(const AXUIElement& element, const sim::AppAccessibility* answers) {
    if (!answers || answers->responseSeconds <= 0) return true;
    const double timeout = element.messagingTimeout() > 0 ? element.messagingTimeout() : kDefaultMessagingTimeout;
    const bool inTime = answers->responseSeconds < timeout;
    Clock::current().block(seconds(inTime ? answers->responseSeconds : timeout));
    return inTime;
}

// Whether a message reaches the element's app and is answered in time.
int32_t reach(const sim::SimState& state, const AXUIElement& element) {
    if (!state.permissions.accessibility) return AXError::apiDisabled;
    const sim::RunningApp* app = state.app(element.pid());
    if (!app) return element.isApplication() ? AXError::cannotComplete : AXError::invalidUIElement;
    if (!element.isApplication() && app->birth != element.processBirth()) return AXError::invalidUIElement;
    if (!answersInTime(element, state.appAccessibility(app->pid))) return AXError::cannotComplete;
    return AXError::success;
}

// The element's window, when it is still the window of the element's process.
const sim::Window* windowOf(const sim::SimState& state, const AXUIElement& element) {
    if (element.isApplication()) return nullptr;
    const sim::Window* window = state.window(element.windowNumber());
    if (!window || window->ownerPid != element.pid() || window->ownerBirth != element.processBirth()) return nullptr;
    return window;
}

bool settable(const sim::Window& window, const std::string& attribute) {
    if (attribute == "AXPosition") return window.positionSettable;
    if (attribute == "AXSize") return window.sizeSettable;
    return attribute == "AXMinimized" || attribute == "AXFullScreen";
}

// Writes "AXMinimized"; a value that is not a Boolean is an illegal argument.
int32_t writeMinimized(sim::SimState& state, const sim::Window& window, const AXValue& value) {
    const auto* minimized = std::get_if<bool>(&value);
    if (!minimized) return AXError::illegalArgument;
    state.setMinimized(window.number, *minimized);
    return AXError::success;
}

// Writes "AXFullScreen": the window server starts the animation; a window
// still animating or minimized cannot complete it.
int32_t writeFullScreen(sim::SimState& state, const sim::Window& window, const AXValue& value) {
    const auto* on = std::get_if<bool>(&value);
    if (!on) return AXError::illegalArgument;
    ++state.fullScreenRequests;
    const sim::AppAccessibility* answers = state.appAccessibility(window.ownerPid);
    const auto writes = answers ? answers->fullScreenWrites : sim::FullScreenWrites::follow;
    if (writes == sim::FullScreenWrites::refuse) return AXError::cannotComplete;
    if (writes == sim::FullScreenWrites::ignore) return AXError::success;
    if (state.animatingFullScreen(window.number) || window.minimized) return AXError::cannotComplete;
    state.requestNativeFullScreen(window.number, *on, Clock::current().wallMilliseconds(),
                                  answers ? answers->fullScreenReads : 0);
    return AXError::success;
}

// "AXRaise" brings a window in front of the others.
int32_t raise(const AXUIElement& element) {
    try {
        return sim::SimulatedMac::open().transact([&](sim::SimState& state) -> int32_t {
            const sim::Window* window = windowOf(state, element);
            if (!window) return AXError::invalidUIElement;
            state.raiseWindow(window->number);
            return AXError::success;
        });
    } catch (const sim::SimError&) {
        return AXError::cannotComplete;
    }
}

// The frame the window takes when `value` is written to `attribute`; nothing
// for a value of the wrong kind.
std::optional<Rect> written(const sim::Window& window, const std::string& attribute, const AXValue& value) {
    Rect frame = window.frame;
    if (attribute == "AXPosition") {
        const auto* point = std::get_if<Point>(&value);
        if (!point) return std::nullopt;
        frame.x = point->x;
        frame.y = point->y;
        return frame;
    }
    const auto* size = std::get_if<Size>(&value);
    if (!size || !(size->width > 0) || !(size->height > 0)) return std::nullopt;
    frame.width = window.maximumWidth > 0 ? std::min(size->width, window.maximumWidth) : size->width;
    frame.height = window.maximumHeight > 0 ? std::min(size->height, window.maximumHeight) : size->height;
    return frame;
}

// Writes a Boolean attribute the app's record lists.
int32_t writeApplicationAttribute(sim::SimState& state, int32_t pid, const std::string& attribute, const AXValue& value) {
    const sim::AppAccessibility* answers = state.appAccessibility(pid);
    if (!answers || !answers->appAttributes.count(attribute)) return AXError::attributeUnsupported;
    const auto* flag = std::get_if<bool>(&value);
    if (!flag) return AXError::illegalArgument;
    sim::InterfaceTree::record(state, pid).appAttributes[attribute] = *flag;
    return AXError::success;
}

// Writes the text of an editable element, or gives it the focus of its app.
int32_t writeInterfaceAttribute(sim::SimState& state, const AXUIElement& reference, const std::string& attribute,
                                const AXValue& value) {
    sim::AppAccessibility& answers = sim::InterfaceTree::record(state, reference.pid());
    const auto element = std::find_if(answers.elements.begin(), answers.elements.end(),
                                      [&](const sim::InterfaceElement& e) { return e.node == reference.node(); });
    if (element == answers.elements.end() || reference.instance() != 0) return AXError::invalidUIElement;
    if (!element->editable || (attribute != "AXValue" && attribute != "AXFocused")) return AXError::attributeUnsupported;
    if (attribute == "AXValue") {
        const auto* text = std::get_if<std::string>(&value);
        if (!text) return AXError::illegalArgument;
        element->value = *text;
        return AXError::success;
    }
    const auto* focus = std::get_if<bool>(&value);
    if (!focus || !*focus) return AXError::illegalArgument;
    answers.focused = element->node;
    return AXError::success;
}

// A node element the Dock still draws, in the same instance.
bool drawnNow(const sim::SimState& state, const AXUIElement& element) {
    return sim::MissionControlTree::exists(state, element.node()) &&
           sim::MissionControlTree::instance(state, element.node()) == element.instance();
}

AXAnswer treeAnswer(const sim::SimState& state, const sim::RunningApp& app, const std::string& node,
                    const std::string& attribute) {
    const auto answer = sim::MissionControlTree::attribute(state, node, attribute);
    if (!answer) return status(AXError::attributeUnsupported);
    if (answer->status != AXError::success) return status(answer->status);
    return AXAnswer{AXError::success, valueFrom(answer->value, state, app)};
}

// The Dock's tree. Reading children can change what the Dock draws (an
// overview that shows late, elements drawn anew), so such a read is a change
// of the machine and its answer comes from the changed machine.
AXAnswer dockAttribute(const sim::SimState& state, const sim::RunningApp& app, const AXUIElement& element,
                       const std::string& attribute) {
    if (element.isNode() && !drawnNow(state, element)) return status(AXError::invalidUIElement);
    const std::string& node = element.node();
    if (attribute != "AXChildren" || !sim::MissionControlTree::childrenReadChangesMachine(state, node)) {
        return treeAnswer(state, app, node, attribute);
    }
    try {
        return sim::SimulatedMac::open().transact([&](sim::SimState& changed) {
            if (element.isNode() && !drawnNow(changed, element)) return status(AXError::invalidUIElement);
            sim::MissionControlTree::readChildren(changed, node);
            return treeAnswer(changed, app, node, attribute);
        });
    } catch (const sim::SimError&) {
        return status(AXError::cannotComplete);
    }
}

// A read of "AXFullScreen" of a window that animates by reads moves the
// animation one step on, so it is a change of the machine and its answer
// comes from the changed machine.
AXAnswer fullScreenAdvancingOnRead(const AXUIElement& element) {
    try {
        return sim::SimulatedMac::open().transact([&](sim::SimState& changed) {
            const sim::Window* window = windowOf(changed, element);
            if (!window) return status(AXError::invalidUIElement);
            changed.advanceNativeFullScreenOnRead(window->number);
            return windowAttribute(*changed.window(window->number), "AXFullScreen");
        });
    } catch (const sim::SimError&) {
        return status(AXError::cannotComplete);
    }
}

// What every read shares: the call's fault, whether the element's app answers
// in time, and what a "return" rule or the app's own answers say for `key`.
// Nothing when the model itself must answer.
std::optional<AXAnswer> givenAnswer(const std::optional<sim::SimCall>& call, const AXUIElement& element,
                                    const std::string& key) {
    if (!call) return status(AXError::cannotComplete);
    if (sim::SimulatedOperation::failed(*call)) return status(sim::SimulatedOperation::errorCode(*call, AXError::cannotComplete));
    const sim::SimState& state = *call->state;
    const int32_t reached = reach(state, element);
    if (reached != AXError::success) return status(reached);
    const sim::RunningApp* app = state.app(element.pid());
    if (const auto* value = sim::SimulatedOperation::returned(*call))
        return AXAnswer{AXError::success, valueFrom(*value, state, *app)};
    const sim::AppAccessibility* answers = state.appAccessibility(app->pid);
    if (const auto* answer = answers ? answers->answer(element.windowNumber(), element.node(), key) : nullptr) {
        if (answer->status != AXError::success) return status(answer->status);
        return AXAnswer{AXError::success, valueFrom(answer->value, state, *app)};
    }
    return std::nullopt;
}

}  // namespace

bool isProcessTrusted() {
    const auto call = sim::SimulatedOperation::call("axIsProcessTrusted");
    if (!call || sim::SimulatedOperation::failed(*call)) return false;
    if (const auto* value = sim::SimulatedOperation::returned(*call)) return value->is_boolean() && value->get<bool>();
    return call->state->permissions.accessibility;
}

bool isProcessTrustedWithPrompt() {
    const auto call = sim::SimulatedOperation::call("axIsProcessTrustedWithPrompt");
    if (!call || sim::SimulatedOperation::failed(*call)) return false;
    return call->state->permissions.accessibility;
}

AXUIElement createApplication(int32_t pid) { return AXUIElement::application(pid); }

int32_t setMessagingTimeout(const AXUIElement& element, double seconds) {
    if (!(seconds >= 0)) return AXError::illegalArgument;
    element.setMessagingTimeout(seconds);
    return AXError::success;
}

AXUIElement createSystemWide() { return AXUIElement::systemWide(); }

AXAnswer copyAttributeValue(const AXUIElement& element, const std::string& attribute) {
    const auto call = sim::SimulatedOperation::call("axAttribute");
    if (element.isSystemWide()) return systemWideAttribute(call, attribute);
    if (auto given = givenAnswer(call, element, attribute)) return std::move(*given);
    const sim::SimState& state = *call->state;
    const sim::RunningApp* app = state.app(element.pid());
    if (element.isNode() && sim::FinderDesktop::isDesktop(*app, element.node()))
        return desktopAttribute(*app, element, attribute);
    if (element.isNode() && !sim::MissionControlTree::isDock(*app)) return interfaceAttribute(state, *app, element, attribute);
    if (element.isNode() || (sim::MissionControlTree::isDock(*app) && attribute == "AXChildren")) {
        return dockAttribute(state, *app, element, attribute);
    }

    const sim::Window* window = windowOf(state, element);
    if (!element.isApplication() && !window) return status(AXError::invalidUIElement);
    if (window && attribute == "AXFullScreen" && state.fullScreenAdvancesOnRead(window->number)) {
        return fullScreenAdvancingOnRead(element);
    }
    if (window) {
        if (auto standing = windowStanding(state, *window, attribute)) return std::move(*standing);
    }
    return window ? windowAttribute(*window, attribute)
                  : applicationAttribute(state, *app, state.appAccessibility(app->pid), attribute);
}

AXAnswer copyElementAtPosition(const AXUIElement& element, double x, double y) {
    const auto call = sim::SimulatedOperation::call("axElementAtPosition");
    if (!call) return status(AXError::cannotComplete);
    if (sim::SimulatedOperation::failed(*call)) return status(sim::SimulatedOperation::errorCode(*call, AXError::cannotComplete));
    const sim::SimState& state = *call->state;
    if (!state.permissions.accessibility) return status(AXError::apiDisabled);
    if (!element.isSystemWide()) return status(AXError::illegalArgument);
    const auto hit = sim::InterfaceTree::at(state, Point{x, y});
    if (!hit) return status(AXError::noValue);
    const sim::RunningApp& app = *state.app(hit->pid);
    if (hit->element) return AXAnswer{AXError::success, interfaceNode(state, app, hit->element->node)};
    return AXAnswer{AXError::success, AXUIElement::window(app.pid, app.birth, hit->window)};
}

AXAnswer copyActionNames(const AXUIElement& element) {
    const auto call = sim::SimulatedOperation::call("axActionNames");
    if (auto given = givenAnswer(call, element, "AXActionNames")) return std::move(*given);
    const sim::SimState& state = *call->state;
    if (element.isNode()) {
        if (!drawnNow(state, element)) return status(AXError::invalidUIElement);
        return AXAnswer{AXError::success, sim::MissionControlTree::actions(state, element.node())};
    }
    if (!element.isApplication() && !windowOf(state, element)) return status(AXError::invalidUIElement);
    if (!element.isApplication()) return AXAnswer{AXError::success, std::vector<std::string>{"AXRaise"}};
    return AXAnswer{AXError::success, std::vector<std::string>{}};
}

int32_t performAction(const AXUIElement& element, const std::string& action) {
    const auto call = sim::SimulatedOperation::call("axPerformAction");
    if (!call) return AXError::cannotComplete;
    if (sim::SimulatedOperation::failed(*call)) return sim::SimulatedOperation::errorCode(*call, AXError::cannotComplete);
    const int32_t reached = reach(*call->state, element);
    if (reached != AXError::success) return reached;
    if (sim::SimulatedOperation::returned(*call)) return AXError::success;
    if (!element.isNode() && !element.isApplication() && action == "AXRaise") return raise(element);
    if (!element.isNode()) return AXError::actionUnsupported;
    try {
        return sim::SimulatedMac::open().transact([&](sim::SimState& state) -> int32_t {
            if (!drawnNow(state, element)) return AXError::invalidUIElement;
            const auto actions = sim::MissionControlTree::actions(state, element.node());
            if (std::find(actions.begin(), actions.end(), action) == actions.end()) return AXError::actionUnsupported;
            return sim::MissionControlTree::press(state, element.node());
        });
    } catch (const sim::SimError&) {
        return AXError::cannotComplete;
    }
}

AXAnswer isAttributeSettable(const AXUIElement& element, const std::string& attribute) {
    const auto call = sim::SimulatedOperation::call("axAttributeSettable");
    if (!call) return status(AXError::cannotComplete);
    if (sim::SimulatedOperation::failed(*call)) return status(sim::SimulatedOperation::errorCode(*call, AXError::cannotComplete));
    const sim::SimState& state = *call->state;
    const int32_t reached = reach(state, element);
    if (reached != AXError::success) return status(reached);
    if (const auto* value = sim::SimulatedOperation::returned(*call))
        return AXAnswer{AXError::success, value->is_boolean() && value->get<bool>()};
    const sim::AppAccessibility* answers = state.appAccessibility(element.pid());
    if (element.isApplication()) return AXAnswer{AXError::success, answers && answers->appAttributes.count(attribute) > 0};
    if (element.isNode() && !sim::MissionControlTree::isDock(*state.app(element.pid()))) {
        const sim::InterfaceElement* node = answers ? answers->element(element.node()) : nullptr;
        if (!node) return status(AXError::invalidUIElement);
        return AXAnswer{AXError::success, node->editable && (attribute == "AXValue" || attribute == "AXFocused")};
    }
    const sim::Window* window = windowOf(state, element);
    if (!window) return status(AXError::invalidUIElement);
    return AXAnswer{AXError::success, settable(*window, attribute)};
}

int32_t setAttributeValue(const AXUIElement& element, const std::string& attribute, const AXValue& value) {
    const auto call = sim::SimulatedOperation::call("axSetAttribute");
    if (!call) return AXError::cannotComplete;
    if (sim::SimulatedOperation::failed(*call)) return sim::SimulatedOperation::errorCode(*call, AXError::cannotComplete);
    const int32_t reached = reach(*call->state, element);
    if (reached != AXError::success) return reached;
    if (sim::SimulatedOperation::returned(*call)) return AXError::success;
    try {
        return sim::SimulatedMac::open().transact([&](sim::SimState& state) -> int32_t {
            if (element.isApplication()) return writeApplicationAttribute(state, element.pid(), attribute, value);
            if (element.isNode()) return writeInterfaceAttribute(state, element, attribute, value);
            const sim::Window* window = windowOf(state, element);
            if (!window) return AXError::invalidUIElement;
            if (!settable(*window, attribute)) return AXError::attributeUnsupported;
            if (attribute == "AXMinimized") return writeMinimized(state, *window, value);
            if (attribute == "AXFullScreen") return writeFullScreen(state, *window, value);
            const auto frame = written(*window, attribute, value);
            if (!frame) return AXError::illegalArgument;
            state.moveWindow(window->number, *frame);
            state.holdFullScreenFrame(window->number);
            return AXError::success;
        });
    } catch (const sim::SimError&) {
        return AXError::cannotComplete;
    }
}

int32_t getPid(const AXUIElement& element, int32_t& pid) {
    const auto call = sim::SimulatedOperation::call("axElementPid");
    if (!call) return AXError::cannotComplete;
    if (sim::SimulatedOperation::failed(*call)) return sim::SimulatedOperation::errorCode(*call, AXError::failure);
    if (const auto* value = sim::SimulatedOperation::returned(*call)) {
        if (!value->is_number_integer()) return AXError::failure;
        pid = value->get<int32_t>();
        return AXError::success;
    }
    if (!element.isApplication() && !element.isSystemWide() && !element.isNode() && !windowOf(*call->state, element)) {
        return AXError::invalidUIElement;
    }
    pid = element.pid();
    return AXError::success;
}

}  // namespace vantoro::platform::Accessibility
