#include "native/App/layout/NativeLayoutWindows.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "native/App/layout/WindowLayoutPlan.h"
#include "native/bridge/VTWindowIdentifier.h"
#include "platform/types/AXError.h"
#include "platform/types/PropertyNumbers.h"
#include "platform/mac/Accessibility.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/mac/RunningApplication.h"
#include "platform/mac/Screens.h"
#include "platform/mac/WindowInfo.h"
#include "platform/mac/WindowServer.h"

namespace vantoro::NativeLayoutWindows {
namespace {

namespace Accessibility = platform::Accessibility;
using platform::AXUIElement;

// On-screen windows only, without desktop elements.
constexpr uint32_t kListOptions = platform::WindowServer::kListOnScreenOnly | platform::WindowServer::kListExcludeDesktopElements;
constexpr double kMinimumWidth = 160;
constexpr double kMinimumHeight = 120;

// One qualifying row of the window list.
struct Row {
    int32_t pid = 0;
    uint32_t number = 0;
    platform::Rect bounds;
};

std::vector<Row> qualifyingRows(uint32_t display) {
    const auto list = platform::WindowServer::copyWindowInfo(kListOptions, 0);
    if (!list || !list->is_array()) return {};
    const platform::Rect area = platform::DisplayServices::bounds(display).value_or(platform::Rect{});
    const int32_t self = static_cast<int32_t>(getpid());
    std::vector<Row> rows;
    for (const auto& item : *list) {
        if (platform::WindowInfo::layer(item) != 0) continue;
        const auto pid = platform::WindowInfo::ownerPid(item);
        if (!pid || *pid == self) continue;
        const auto number = platform::WindowInfo::number(item);
        const auto bounds = platform::WindowInfo::bounds(item);
        if (!number || !bounds) continue;
        if (!(bounds->width > kMinimumWidth) || !(bounds->height > kMinimumHeight) || !bounds->intersects(area)) continue;
        rows.push_back({*pid, *number, *bounds});
    }
    return rows;
}

std::optional<bool> booleanAttribute(const AXUIElement& element, const std::string& attribute) {
    const auto answer = Accessibility::copyAttributeValue(element, attribute);
    const auto* value = std::get_if<bool>(&answer.value);
    if (answer.status != platform::AXError::success || !value) return std::nullopt;
    return *value;
}

bool reads(const AXUIElement& element, const std::string& attribute, const std::string& expected) {
    const auto answer = Accessibility::copyAttributeValue(element, attribute);
    const auto* value = std::get_if<std::string>(&answer.value);
    return answer.status == platform::AXError::success && value && *value == expected;
}

bool settable(const AXUIElement& element, const std::string& attribute) {
    const auto answer = Accessibility::isAttributeSettable(element, attribute);
    const auto* value = std::get_if<bool>(&answer.value);
    return answer.status == platform::AXError::success && value && *value;
}

std::vector<AXUIElement> windowsOf(int32_t pid) {
    const AXUIElement application = Accessibility::createApplication(pid);
    Accessibility::setMessagingTimeout(application, kMessagingTimeout);
    const auto answer = Accessibility::copyAttributeValue(application, "AXWindows");
    const auto* elements = std::get_if<std::vector<AXUIElement>>(&answer.value);
    if (answer.status != platform::AXError::success || !elements) return {};
    return *elements;
}

bool isCandidate(const AXUIElement& element, const Row& row) {
    if (!reads(element, "AXSubrole", "AXStandardWindow") && booleanAttribute(element, "AXFullScreen") != true) return false;
    if (booleanAttribute(element, "AXMinimized") == true) return false;
    const auto current = frame(element);
    if (!current) return false;
    const uint32_t number = VTWindowIdentifier(element);
    if (number != row.number && !(number == 0 && WindowLayoutPlan::same(*current, row.bounds))) return false;
    Accessibility::setMessagingTimeout(element, kMessagingTimeout);
    return booleanAttribute(element, "AXFullScreen") == true || (settable(element, "AXSize") && settable(element, "AXPosition"));
}

void activate(int32_t pid) {
    if (const auto application = platform::RunningApplication::withPid(pid)) application->activate();
}

bool writeOrigin(const AXUIElement& element, const platform::Point& origin) {
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y)) return false;
    return Accessibility::setAttributeValue(element, "AXPosition", origin) == platform::AXError::success;
}

LayoutWindow bind(const Row& row, const AXUIElement& element) {
    LayoutWindow window;
    window.id = LayoutWindow::identifier(row.pid, row.number);
    window.frame = [element] { return frame(element); };
    window.setFrame = [element](const platform::Rect& target) { set(element, target); };
    window.minimized = [element] { return booleanAttribute(element, "AXMinimized"); };
    window.setMinimized = [element](bool value) {
        return Accessibility::setAttributeValue(element, "AXMinimized", value) == platform::AXError::success;
    };
    window.fullScreen = [element] { return booleanAttribute(element, "AXFullScreen"); };
    window.setFullScreen = [element](bool value) {
        return Accessibility::setAttributeValue(element, "AXFullScreen", value) == platform::AXError::success;
    };
    window.raise = [element, pid = row.pid] {
        activate(pid);
        Accessibility::performAction(element, "AXRaise");
    };
    window.diagnosticFrame = [element] { return diagnosticFrame(element); };
    window.setOrigin = [element](const platform::Point& origin) { return writeOrigin(element, origin); };
    return window;
}

// The first of the owner's elements, in the app's order, that stands for the
// row and is not taken by an earlier row.
std::optional<AXUIElement> matchingElement(const Row& row, const std::vector<AXUIElement>& elements,
                                           const std::vector<AXUIElement>& taken) {
    for (const auto& element : elements) {
        if (std::find(taken.begin(), taken.end(), element) != taken.end()) continue;
        if (isCandidate(element, row)) return element;
    }
    return std::nullopt;
}

}  // namespace

std::vector<LayoutWindow> visible(uint32_t display) {
    if (!Accessibility::isProcessTrusted()) return {};
    std::map<int32_t, std::vector<AXUIElement>> elementsByOwner;
    std::vector<AXUIElement> taken;
    std::vector<LayoutWindow> windows;
    for (const auto& row : qualifyingRows(display)) {
        if (windows.size() >= kMaxWindows) continue;
        auto owner = elementsByOwner.find(row.pid);
        if (owner == elementsByOwner.end()) owner = elementsByOwner.emplace(row.pid, windowsOf(row.pid)).first;
        const auto element = matchingElement(row, owner->second, taken);
        if (!element) continue;
        taken.push_back(*element);
        windows.push_back(bind(row, *element));
    }
    return windows;
}

std::set<std::string> identifiers(uint32_t display) {
    std::set<std::string> ids;
    for (const auto& row : qualifyingRows(display)) ids.insert(LayoutWindow::identifier(row.pid, row.number));
    return ids;
}

std::optional<std::string> focusedIdentifier(uint32_t display) {
    if (!Accessibility::isProcessTrusted()) return std::nullopt;
    const auto front = platform::FrontmostApplication::current();
    if (!front || !front->pid || *front->pid == static_cast<int32_t>(getpid())) return std::nullopt;
    const AXUIElement application = Accessibility::createApplication(*front->pid);
    Accessibility::setMessagingTimeout(application, kMessagingTimeout);
    const auto answer = Accessibility::copyAttributeValue(application, "AXFocusedWindow");
    const auto* focused = std::get_if<AXUIElement>(&answer.value);
    if (answer.status != platform::AXError::success || !focused) return std::nullopt;
    const AXUIElement& window = *focused;
    if (!reads(window, "AXSubrole", "AXStandardWindow") || booleanAttribute(window, "AXMinimized") == true) return std::nullopt;
    const auto current = frame(window);
    const auto area = platform::DisplayServices::bounds(display);
    if (!current || !area || !current->intersects(*area)) return std::nullopt;
    const uint32_t number = VTWindowIdentifier(window);
    if (number == 0) return std::nullopt;
    return LayoutWindow::identifier(*front->pid, number);
}

platform::Rect visibleBounds(uint32_t display) {
    const platform::Rect bounds = platform::DisplayServices::bounds(display).value_or(platform::Rect{});
    for (const auto& screen : platform::Screens::screens()) {
        using platform::PropertyNumbers::field;
        if (field(screen.deviceDescription, "NSScreenNumber", platform::PropertyNumbers::uint32) != display) continue;
        const platform::Rect& full = screen.frame;
        const platform::Rect& usable = screen.visibleFrame;
        const double top = (full.y + full.height) - (usable.y + usable.height);
        const double bottom = usable.y - full.y;
        const double left = usable.x - full.x;
        return platform::Rect{bounds.x + left, bounds.y + top, usable.width, bounds.height - (top + bottom)};
    }
    return bounds;
}

std::optional<platform::Rect> frame(const AXUIElement& element) {
    const auto [result, status] = diagnosticFrame(element);
    return result;
}

void set(const AXUIElement& element, const platform::Rect& target) {
    const platform::Size size{target.width, target.height};
    Accessibility::setAttributeValue(element, "AXSize", size);
    Accessibility::setAttributeValue(element, "AXPosition", platform::Point{target.x, target.y});
    Accessibility::setAttributeValue(element, "AXSize", size);
}

LayoutWindow::DiagnosticRead diagnosticFrame(const AXUIElement& element) {
    const auto position = Accessibility::copyAttributeValue(element, "AXPosition");
    if (position.status != platform::AXError::success) return {std::nullopt, position.status};
    const auto size = Accessibility::copyAttributeValue(element, "AXSize");
    if (size.status != platform::AXError::success) return {std::nullopt, size.status};
    const auto* origin = std::get_if<platform::Point>(&position.value);
    const auto* extent = std::get_if<platform::Size>(&size.value);
    if (!origin || !extent) return {std::nullopt, platform::AXError::illegalArgument};
    return {platform::Rect{origin->x, origin->y, extent->width, extent->height}, platform::AXError::success};
}

}  // namespace vantoro::NativeLayoutWindows
