#include "native/App/input/EditableFocus.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "native/App/input/ChromiumAccessibility.h"
#include "platform/types/AXError.h"
#include "platform/types/Rect.h"
#include "platform/mac/Accessibility.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/mac/RunningApplication.h"
#include "platform/mac/WindowInfo.h"
#include "platform/mac/WindowServer.h"

namespace vantoro::input::EditableFocus {

const std::vector<std::string> editableRoles{"AXTextField", "AXTextArea", "AXComboBox"};
const std::vector<std::string> boundaries{"AXWindow", "AXApplication", "AXSystemWide"};
const std::vector<std::string> negativeLeaves{"AXButton",     "AXCheckBox",          "AXRadioButton", "AXPopUpButton",
                                              "AXMenuButton", "AXMenuItem",          "AXLink",        "AXSlider",
                                              "AXScrollBar",  "AXDisclosureTriangle"};
const std::vector<std::string> containerRoles{
    "AXGroup",       "AXToolbar",    "AXScrollArea", "AXSplitGroup", "AXTabGroup",   "AXList",    "AXTable", "AXRow",
    "AXColumn",      "AXOutline",    "AXCell",       "AXSheet",      "AXDrawer",     "AXPopover", "AXMenu",  "AXMenuBar",
    "AXMenuBarItem", "AXLayoutArea", "AXLayoutItem", "AXWebArea",    "AXStaticText", "AXImage"};

namespace {

using platform::AXUIElement;
namespace AX = platform::Accessibility;

constexpr int kChainLength = 8;
constexpr int kWebAncestors = 16;
constexpr const char* kUniversalControl = "com.apple.universalcontrol";

std::atomic<int64_t> missOffset{0};

bool among(const std::vector<std::string>& roles, const std::string& role) {
    return std::find(roles.begin(), roles.end(), role) != roles.end();
}

AXUIElement systemWide(float timeout) {
    AXUIElement element = AX::createSystemWide();
    AX::setMessagingTimeout(element, timeout);
    return element;
}

template <typename T>
std::optional<T> read(const AXUIElement& element, const std::string& attribute) {
    auto answer = AX::copyAttributeValue(element, attribute);
    if (answer.status != platform::AXError::success) return std::nullopt;
    if (auto* value = std::get_if<T>(&answer.value)) return std::move(*value);
    return std::nullopt;
}

// An attribute that is there: readable and holding some value.
bool present(const AXUIElement& element, const std::string& attribute) {
    const auto answer = AX::copyAttributeValue(element, attribute);
    return answer.status == platform::AXError::success && !std::holds_alternative<std::monostate>(answer.value);
}

std::optional<AXUIElement> focusedElement(float timeout) { return read<AXUIElement>(systemWide(timeout), "AXFocusedUIElement"); }

platform::Rect displayBounds(uint32_t display) { return platform::DisplayServices::bounds(display).value_or(platform::Rect{}); }

// The same rule as the input controller's pointer mapping.
platform::Point displayPoint(uint32_t display, double x, double y) {
    const platform::Rect bounds = displayBounds(display);
    const auto span = [](double extent) { return extent - 1 > 0 ? extent - 1 : 0; };
    return {bounds.x + x * span(bounds.width), bounds.y + y * span(bounds.height)};
}

std::optional<platform::Rect> intersection(const platform::Rect& a, const platform::Rect& b) {
    const double left = std::max(a.x, b.x);
    const double top = std::max(a.y, b.y);
    const double right = std::min(a.x + a.width, b.x + b.width);
    const double bottom = std::min(a.y + a.height, b.y + b.height);
    if (!(right > left) || !(bottom > top)) return std::nullopt;
    return platform::Rect{left, top, right - left, bottom - top};
}

// The element's frame on the display, as fractions of the display's bounds.
std::optional<nlohmann::json> displayRect(uint32_t display, const AXUIElement& element) {
    const auto position = read<platform::Point>(element, "AXPosition");
    const auto size = read<platform::Size>(element, "AXSize");
    if (!position || !size) return std::nullopt;
    const platform::Rect bounds = displayBounds(display);
    if (!(bounds.width > 0) || !(bounds.height > 0)) return std::nullopt;
    const auto visible = intersection({position->x, position->y, size->width, size->height}, bounds);
    if (!visible) return std::nullopt;
    return nlohmann::json{{"x", (visible->x - bounds.x) / bounds.width},
                          {"y", (visible->y - bounds.y) / bounds.height},
                          {"width", visible->width / bounds.width},
                          {"height", visible->height / bounds.height}};
}

bool unit(const std::optional<double>& value) { return value && std::isfinite(*value) && *value >= 0 && *value <= 1; }

std::optional<AXUIElement> elementAt(uint32_t display, double x, double y, float timeout) {
    const platform::Point point = displayPoint(display, x, y);
    auto answer = AX::copyElementAtPosition(systemWide(timeout), point.x, point.y);
    if (answer.status != platform::AXError::success) return std::nullopt;
    if (auto* element = std::get_if<AXUIElement>(&answer.value)) return *element;
    return std::nullopt;
}

std::optional<int32_t> processOf(const AXUIElement& element) {
    if (element.pid() <= 0) return std::nullopt;
    return element.pid();
}

struct RoleChain {
    std::vector<std::string> roles;
    std::vector<AXUIElement> elements;
    RoleChainEnd end = RoleChainEnd::readFailed;
};

RoleChain chainFrom(std::optional<AXUIElement> element) {
    RoleChain chain;
    for (int step = 0; element && step < kChainLength; ++step) {
        const auto role = read<std::string>(*element, "AXRole");
        if (!role) return chain;
        chain.roles.push_back(*role);
        chain.elements.push_back(*element);
        if (among(editableRoles, *role)) {
            chain.end = RoleChainEnd::lengthLimit;
            return chain;
        }
        if (among(boundaries, *role)) {
            chain.end = RoleChainEnd::boundary;
            return chain;
        }
        element = read<AXUIElement>(*element, "AXParent");
    }
    if (element) chain.end = RoleChainEnd::lengthLimit;
    return chain;
}

// Whether the keyboard focus lies in `editable`: it is the focused element
// or one of the focused element's seven nearest ancestors.
bool focusLiesIn(const AXUIElement& editable, float timeout) {
    std::optional<AXUIElement> element = focusedElement(timeout);
    for (int step = 0; element && step < kChainLength; ++step) {
        if (*element == editable) return true;
        const auto role = read<std::string>(*element, "AXRole");
        if (!role || among(boundaries, *role)) return false;
        element = read<AXUIElement>(*element, "AXParent");
    }
    return false;
}

bool hasWebAreaAncestor(AXUIElement element, bool includeSelf) {
    if (includeSelf && read<std::string>(element, "AXRole") == "AXWebArea") return true;
    for (int step = 0; step < kWebAncestors; ++step) {
        const auto parent = read<AXUIElement>(element, "AXParent");
        if (!parent) return false;
        if (read<std::string>(*parent, "AXRole") == "AXWebArea") return true;
        element = *parent;
    }
    return false;
}

int64_t bundleClass(const std::optional<platform::FrontmostApplication>& front) {
    const std::string bundle = front && front->bundleIdentifier ? *front->bundleIdentifier : "";
    if (bundle.empty()) return 900;
    if (bundle.rfind("com.anthropic.", 0) == 0) return 100;
    if (bundle.rfind("com.openai.", 0) == 0) return 200;
    if (bundle == "com.google.Chrome" || bundle == "com.brave.Browser" || bundle == "com.microsoft.edgemac") return 300;
    if (bundle == "com.apple.Safari") return 400;
    if (bundle == kUniversalControl) return 500;
    return 900;
}

}  // namespace

int64_t lastMissOffset() { return missOffset.load(); }

nlohmann::json focusedField(uint32_t display, float timeout) {
    const nlohmann::json notEditable{{"editable", false}};
    if (!AX::isProcessTrusted()) return notEditable;
    const auto focused = focusedElement(timeout);
    const auto role = focused ? read<std::string>(*focused, "AXRole") : std::nullopt;
    if (!role || !among(editableRoles, *role)) return notEditable;
    const auto rect = displayRect(display, *focused);
    if (!rect) return notEditable;
    return nlohmann::json{{"editable", true}, {"rect", *rect}};
}

std::optional<nlohmann::json> focusedFieldContaining(uint32_t display, double x, double y, float timeout) {
    nlohmann::json answer = focusedField(display, timeout);
    if (answer.value("editable", false) != true || !answer.contains("rect")) return std::nullopt;
    const nlohmann::json& rect = answer["rect"];
    const double top = rect.contains("y") && rect["y"].is_number() ? rect["y"].get<double>() : 0;
    missOffset = static_cast<int64_t>(std::round((top - y) * 1000));
    for (const char* key : {"x", "y", "width", "height"}) {
        if (!rect.contains(key) || !rect[key].is_number()) return std::nullopt;
    }
    const double left = rect["x"], width = rect["width"], height = rect["height"];
    if (x < left - 0.2 || x > left + width + 0.2 || y < top - 0.12 || y > top + height + 0.12) return std::nullopt;
    answer["known"] = true;
    return answer;
}

std::optional<nlohmann::json> focusedWebField(uint32_t display, std::optional<double> x, std::optional<double> y, float timeout) {
    const auto front = platform::FrontmostApplication::current();
    if (!AX::isProcessTrusted() || !front || !front->pid) return std::nullopt;
    const auto focused = focusedElement(timeout);
    const auto pid = focused ? processOf(*focused) : std::nullopt;
    if (!pid) return std::nullopt;
    if (*pid != *front->pid && front->bundleIdentifier != kUniversalControl) return std::nullopt;
    const auto role = read<std::string>(*focused, "AXRole");
    if (!role) return std::nullopt;
    if (!among(editableRoles, *role) && !present(*focused, "AXEditableAncestor")) return std::nullopt;
    if (x && y) {
        const auto hit = elementAt(display, *x, *y, timeout);
        const auto hitPid = hit ? processOf(*hit) : std::nullopt;
        if (hitPid && *hitPid != *pid) return std::nullopt;
    }
    if (!hasWebAreaAncestor(*focused, false)) return std::nullopt;
    nlohmann::json answer{{"editable", true}, {"known", true}};
    if (x && y) {
        answer["rect"] = {{"x", std::max(*x - 0.15, 0.0)}, {"y", std::max(*y - 0.03, 0.0)}, {"width", 0.3}, {"height", 0.06}};
    }
    return answer;
}

nlohmann::json inspect(uint32_t display, std::optional<double> x, std::optional<double> y, InspectMode mode, float timeout) {
    const nlohmann::json unknown{{"editable", false}, {"known", false}};
    if (!AX::isProcessTrusted()) return unknown;
    std::optional<AXUIElement> hit;
    if (unit(x) && unit(y)) hit = elementAt(display, *x, *y, timeout);
    if (hit) {
        if (const auto pid = processOf(*hit)) ChromiumAccessibility::shared().enableInBackground(*pid);
    }
    const RoleChain chain = chainFrom(hit);
    const EditableClassification classification = classify(chain.roles, chain.end);
    nlohmann::json answer{{"editable", classification.editable}, {"known", classification.known}};
    if (!classification.index) return answer;
    const AXUIElement& editable = chain.elements[*classification.index];
    if (mode == InspectMode::focusMustContain && !focusLiesIn(editable, timeout)) return unknown;
    if (const auto rect = displayRect(display, editable)) answer["rect"] = *rect;
    return answer;
}

EditableClassification classify(const std::vector<std::string>& roles, RoleChainEnd end) {
    const auto editable =
        std::find_if(roles.begin(), roles.end(), [](const std::string& role) { return among(editableRoles, role); });
    if (editable != roles.end()) return {true, true, static_cast<size_t>(editable - roles.begin())};
    if (end != RoleChainEnd::boundary || roles.empty()) return {false, false, std::nullopt};
    const bool onlyKnown = std::all_of(roles.begin(), roles.end(), [](const std::string& role) {
        return among(containerRoles, role) || among(negativeLeaves, role) || among(boundaries, role);
    });
    if (among(negativeLeaves, roles.front()) && onlyKnown) return {false, true, std::nullopt};
    return {false, false, std::nullopt};
}

bool dockAt(uint32_t display, double x, double y) {
    const auto rows = platform::WindowServer::copyWindowInfo(
        platform::WindowServer::kListOnScreenOnly | platform::WindowServer::kListExcludeDesktopElements, 0);
    if (!rows || !rows->is_array()) return false;
    const platform::Point point = displayPoint(display, x, y);
    for (const auto& row : *rows) {
        const auto layer = platform::WindowInfo::layer(row);
        if (!layer || *layer < 0) continue;
        if (row.contains("kCGWindowAlpha") && row["kCGWindowAlpha"].is_number() && !(row["kCGWindowAlpha"].get<double>() > 0)) {
            continue;
        }
        const auto bounds = platform::WindowInfo::bounds(row);
        if (!bounds) continue;
        if (point.x < bounds->x || point.x >= bounds->x + bounds->width || point.y < bounds->y ||
            point.y >= bounds->y + bounds->height) {
            continue;
        }
        return row.contains("kCGWindowOwnerName") && row["kCGWindowOwnerName"] == "Dock";
    }
    return false;
}

int64_t roleCode(const std::optional<std::string>& role) {
    if (!role) return 0;
    static const std::vector<std::string> coded{"AXTextField", "AXTextArea",   "AXComboBox",   "AXWebArea",
                                                "AXGroup",     "AXStaticText", "AXSearchField"};
    const auto found = std::find(coded.begin(), coded.end(), *role);
    return found == coded.end() ? 8 : (found - coded.begin()) + 1;
}

int64_t missTrace(uint32_t display, double x, double y, float timeout) {
    const auto focusAnswer = AX::copyAttributeValue(systemWide(timeout), "AXFocusedUIElement");
    const auto* focused = std::get_if<AXUIElement>(&focusAnswer.value);
    int64_t code = focusAnswer.status != platform::AXError::success ? 1000 : 0;
    if (focused) code += 100 * roleCode(read<std::string>(*focused, "AXRole"));
    const auto hit = elementAt(display, x, y, timeout);
    code += hit ? 10 * roleCode(read<std::string>(*hit, "AXRole")) : 1;
    return code;
}

int64_t missEvidence(float timeout) {
    const auto front = platform::FrontmostApplication::current();
    int64_t code = bundleClass(front);
    if (front && front->pid) {
        AXUIElement app = AX::createApplication(*front->pid);
        AX::setMessagingTimeout(app, timeout);
        if (read<bool>(app, "AXManualAccessibility") == true) code += 16;
        if (read<bool>(app, "AXEnhancedUserInterface") == true) code += 32;
    }
    const auto focused = focusedElement(timeout);
    if (!focused) return code;
    if (present(*focused, "AXEditableAncestor")) code += 1;
    if (present(*focused, "AXSelectedTextRange")) code += 2;
    const auto settable = AX::isAttributeSettable(*focused, "AXValue");
    if (settable.status == platform::AXError::success && std::get_if<bool>(&settable.value) && std::get<bool>(settable.value)) {
        code += 4;
    }
    if (hasWebAreaAncestor(*focused, true)) code += 8;
    return code;
}

}  // namespace vantoro::input::EditableFocus
