#include "native/App/activelayout/ActiveCanvasLayoutProbe.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "native/App/activelayout/CanvasAccessibilityReads.h"
#include "native/App/activelayout/CanvasGeometryRequirement.h"
#include "native/App/activelayout/CanvasWindowList.h"
#include "native/App/activelayout/CanvasWindowMembership.h"
#include "native/App/activelayout/NativeCanvasProbeFailure.h"
#include "native/App/canvas/NativeCapCutCanvasPlan.h"
#include "native/SpacesRuntime/fullscreen/NativeCanonicalTransientForeground.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/Accessibility.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/mac/RunningApplication.h"
#include "platform/mac/WindowInfo.h"
#include "platform/tasks/Clock.h"

namespace vantoro::ActiveCanvasLayoutProbe {

namespace {

// Processes of the system's own interface, never sampled in front.
constexpr std::array<std::string_view, 5> kSystemInterface{"com.apple.dock", "com.apple.WindowManager",
                                                           "com.apple.systemuiserver", "com.apple.controlcenter",
                                                           "com.apple.notificationcenterui"};

[[noreturn]] void unavailable() { throw NativeCanvasProbeFailure(NativeCanvasProbeFailure::Case::unavailable); }
[[noreturn]] void changed() { throw NativeCanvasProbeFailure(NativeCanvasProbeFailure::Case::changed); }

double uptime() { return platform::Clock::current().uptimeSeconds(); }

// The app in front and its birth at the start of the sample.
struct Front {
    int32_t pid = 0;
    std::optional<std::string> bundle;
    std::optional<std::string> executable;
    uint64_t birth = 0;
};

// The app whose windows are read, and the notice it stands behind.
struct Target {
    int32_t pid = 0;
    std::optional<std::string> bundle;
    std::optional<std::string> executable;
    std::optional<NativeFullscreenStartupPresentation> presentation;
    bool behindNotice = false;
};

// The largest examined window so far.
struct Largest {
    uint32_t window = 0;
    platform::Rect cg;
    platform::Rect ax;
};

// What the Accessibility pass gathers.
struct Pass {
    std::optional<Largest> largest;
    bool contained = true;
    double requiredWidth = 0;
    double requiredHeight = 0;
    std::vector<ActiveCanvasObservedGeometry> examined;
};

Front frontApp() {
    const auto front = platform::FrontmostApplication::current();
    if (!front || !front->pid || front->bundleIdentifier == platform::FrontmostApplication::kLoginWindow) unavailable();
    const auto started = birth(*front->pid);
    if (!started) unavailable();
    return Front{*front->pid, front->bundleIdentifier, front->executablePath, *started};
}

platform::Rect viewportOf(uint32_t display) {
    const auto bounds = platform::DisplayServices::bounds(display);
    if (!bounds || !(bounds->width > 0) || !(bounds->height > 0)) unavailable();
    return *bounds;
}

Target targetBehindNotice(const std::optional<NativeFullscreenSource>& source, uint32_t display) {
    if (!source) unavailable();
    const auto app = platform::RunningApplication::withPid(source->window.pid);
    if (!app) unavailable();
    if (birth(app->pid) != std::optional<uint64_t>(source->window.processEpoch)) unavailable();
    auto presentation = NativeFullscreenCaptureSource::startupPresentation(*source, display);
    if (!presentation) changed();
    return Target{app->pid, app->bundleIdentifier, app->executablePath, std::move(presentation), true};
}

Target targetOf(const Front& front, const std::optional<NativeFullscreenSource>& source, uint32_t display) {
    if (!NativeCanonicalTransientForeground::systemNotice(front.bundle, front.executable)) {
        return Target{front.pid, front.bundle, front.executable, std::nullopt, false};
    }
    return targetBehindNotice(source, display);
}

void requireSampledFront(const Front& front) {
    if (systemOverlay(front.bundle, front.executable)) unavailable();
    if (front.bundle && std::find(kSystemInterface.begin(), kSystemInterface.end(), *front.bundle) != kSystemInterface.end()) {
        unavailable();
    }
}

uint64_t currentSpace(uint32_t display) { return VTNativeSpaceBridge::currentSpace(display); }

// Every on-screen entry of the target must be whole; those that meet the
// viewport are what the display shows of it.
std::vector<CanvasVisibleGeometry> visibleGeometryOf(const nlohmann::json& entries, const platform::Rect& viewport) {
    std::vector<CanvasVisibleGeometry> visible;
    for (const auto& entry : entries) {
        const auto number = platform::WindowInfo::number(entry);
        const auto layer = platform::WindowInfo::layer(entry);
        const auto bounds = platform::WindowInfo::bounds(entry);
        if (!number || !layer || !bounds || !CanvasCoordinates::usable(*bounds)) unavailable();
        if (CanvasCoordinates::standardized(*bounds).intersects(viewport)) visible.push_back({*number, *layer, *bounds});
    }
    return visible;
}

const nlohmann::json* entryOf(const nlohmann::json& entries, uint32_t number) {
    for (const auto& entry : entries) {
        if (platform::WindowInfo::number(entry) == number) return &entry;
    }
    return nullptr;
}

ActiveCanvasObservedGeometry observed(const platform::AXUIElement& element, uint32_t number, int64_t layer,
                                      const platform::Rect& cg, const platform::Rect& ax) {
    using CanvasAccessibilityReads::boolean;
    ActiveCanvasObservedGeometry geometry{number, layer, cg, ax};
    geometry.subrole = ActiveCanvasObservedGeometry::subroleCode(CanvasAccessibilityReads::text(element, "AXSubrole"));
    geometry.main = boolean(element, "AXMain");
    geometry.focused = boolean(element, "AXFocused");
    geometry.modal = boolean(element, "AXModal");
    geometry.minimized = boolean(element, "AXMinimized");
    return geometry;
}

void account(Pass& pass, const platform::AXUIElement& element, uint32_t number, int64_t layer, const platform::Rect& cg,
             const platform::Rect& ax, const platform::Rect& viewport) {
    const auto area = [](const platform::Rect& rect) { return rect.width * rect.height; };
    if (!pass.largest || area(cg) > area(pass.largest->cg)) pass.largest = Largest{number, cg, ax};
    pass.examined.push_back(observed(element, number, layer, cg, ax));
    const auto required = CanvasGeometryRequirement::overflow(cg, ax, viewport);
    pass.requiredWidth = std::max(pass.requiredWidth, required.width);
    pass.requiredHeight = std::max(pass.requiredHeight, required.height);
    const auto slack = CanvasCoordinates::grown(viewport, 1);
    pass.contained = pass.contained && CanvasCoordinates::within(cg, slack) && CanvasCoordinates::within(ax, slack);
}

// One Accessibility window: skipped unless it is a window the display
// shows with a readable frame.
void examine(Pass& pass, const platform::AXUIElement& element, const nlohmann::json& entries, const platform::Rect& viewport) {
    const uint32_t number = VTNativeSpaceBridge::windowIdentifier(element);
    if (number == 0) return;
    const auto* entry = entryOf(entries, number);
    if (!entry) return;
    const auto bounds = platform::WindowInfo::bounds(*entry);
    if (!bounds) return;
    const platform::Rect cg = CanvasCoordinates::standardized(*bounds);
    if (!cg.intersects(viewport)) return;
    if (CanvasAccessibilityReads::text(element, "AXRole") != std::optional<std::string>("AXWindow")) return;
    const auto ax = CanvasAccessibilityReads::frame(element);
    if (!ax) return;
    const auto layer = platform::WindowInfo::layer(*entry);
    if (!layer) unavailable();
    account(pass, element, number, *layer, cg, *ax, viewport);
}

Pass accessibilityPass(const std::vector<platform::AXUIElement>& windows, const nlohmann::json& entries,
                       const platform::Rect& viewport, double deadline) {
    Pass pass;
    for (const auto& element : windows) {
        if (uptime() >= deadline) unavailable();
        examine(pass, element, entries, viewport);
    }
    return pass;
}

void attachSpaces(Pass& pass, int32_t pid, uint64_t birth, const std::vector<CanvasVisibleGeometry>& visible,
                  std::vector<uint32_t>& known) {
    CanvasWindowMembershipProof::Result proof;
    try {
        proof = CanvasWindowMembership::read(pid, birth, visible);
    } catch (const CanvasWindowMembershipProof::Failure&) {
        unavailable();
    }
    for (auto& window : pass.examined) {
        const auto spaces = proof.spacesByWindow.find(window.window);
        if (spaces == proof.spacesByWindow.end()) unavailable();
        window.spaces = spaces->second;
    }
    known = std::move(proof.windowIDs);
}

void requireStillFront(const Front& front) {
    const auto now = platform::FrontmostApplication::current();
    if (!now || now->pid != front.pid || birth(front.pid) != std::optional<uint64_t>(front.birth)) changed();
}

void requireNoticeSourceHolds(const Target& target, const std::optional<NativeFullscreenSource>& source, uint32_t display,
                              uint32_t largest, uint64_t birth) {
    if (!target.behindNotice) return;
    if (!source || source->window.id != largest || source->window.processEpoch != birth ||
        !NativeFullscreenCaptureSource::startupNumericMatches(*source, display, target.presentation)) {
        changed();
    }
}

// The process, the app in front and the display's Space are those the
// sample started with.
void requireUnchanged(const ActiveCanvasLayout& layout, const Front& front, uint32_t display) {
    if (birth(layout.pid) != std::optional<uint64_t>(layout.birth)) changed();
    requireStillFront(front);
    if (currentSpace(display) != layout.space) changed();
}

template <typename Entry, typename Key>
void sortByWindow(std::vector<Entry>& entries, Key key) {
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) { return key(a) < key(b); });
}

std::vector<uint32_t> onScreenNumbers(const nlohmann::json& entries) {
    std::vector<uint32_t> numbers;
    for (const auto& entry : entries) numbers.push_back(*platform::WindowInfo::number(entry));
    std::stable_sort(numbers.begin(), numbers.end());
    return numbers;
}

// The reading with what the Accessibility pass found, in window order.
ActiveCanvasLayout completed(ActiveCanvasLayout layout, Pass pass) {
    layout.window = pass.largest->window;
    layout.contained = pass.contained;
    layout.cgWidth = pass.largest->cg.width;
    layout.axWidth = pass.largest->ax.width;
    layout.requiredWidth = pass.requiredWidth;
    layout.requiredHeight = pass.requiredHeight;
    layout.examinedFrames = std::move(pass.examined);
    sortByWindow(layout.examinedFrames, [](const ActiveCanvasObservedGeometry& g) { return g.window; });
    sortByWindow(layout.visibleGeometry, [](const CanvasVisibleGeometry& g) { return g.window; });
    return layout;
}

}  // namespace

ActiveCanvasLayout sample(uint32_t display, double /*readableWidth*/, double /*readableHeight*/,
                          const std::optional<NativeFullscreenSource>& startupSource) {
    if (!platform::Accessibility::isProcessTrusted()) unavailable();
    const Front front = frontApp();
    const auto rows = CanvasWindowList::read(CanvasWindowList::kOnScreenOptions);
    if (!rows) unavailable();
    const platform::Rect viewport = viewportOf(display);
    const Target target = targetOf(front, startupSource, display);
    requireSampledFront(front);
    const uint64_t space = currentSpace(display);
    if (space == 0) unavailable();
    const auto targetBirth = birth(target.pid);
    if (!targetBirth) changed();
    ActiveCanvasLayout layout{target.pid, *targetBirth};
    layout.compatible = NativeCapCutCanvasPlan::isCompatibilityApp(target.bundle, target.executable);
    layout.space = space;
    const auto entries = CanvasWindowList::onScreenEntriesOf(*rows, target.pid);
    if (entries.empty()) unavailable();
    const auto windows = CanvasAccessibilityReads::windows(target.pid, kMaximumAccessibilityWindows);
    if (!windows) unavailable();
    layout.visibleGeometry = visibleGeometryOf(entries, viewport);
    const double deadline = uptime() + kBudgetSeconds;
    Pass pass = accessibilityPass(*windows, entries, viewport, deadline);
    attachSpaces(pass, target.pid, layout.birth, layout.visibleGeometry, layout.knownWindowIDs);
    if (!(uptime() < deadline) || !pass.largest) changed();
    requireUnchanged(layout, front, display);
    requireNoticeSourceHolds(target, startupSource, display, pass.largest->window, layout.birth);
    layout.visibleWindowIDs = onScreenNumbers(entries);
    layout.startupPresentation = target.presentation;
    return completed(std::move(layout), std::move(pass));
}

}  // namespace vantoro::ActiveCanvasLayoutProbe
