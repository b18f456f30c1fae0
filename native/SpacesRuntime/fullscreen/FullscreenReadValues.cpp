#include "native/SpacesRuntime/fullscreen/FullscreenReadValues.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"
#include "platform/tasks/Clock.h"
#include "platform/mac/Accessibility.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/mac/WindowInfo.h"

namespace vantoro::FullscreenReadValues {

double uptime() { return platform::Clock::current().uptimeSeconds(); }

int32_t selfPid() { return static_cast<int32_t>(::getpid()); }

void changed() { throw NativeFullscreenSourceFailure(NativeFullscreenSourceFailure::Case::changed); }

void requireUnchanged(bool condition) {
    if (!condition) changed();
}

void unavailable() { throw NativeFullscreenSourceFailure(NativeFullscreenSourceFailure::Case::unavailable); }

void unavailable(NativeFullscreenResolverDiagnostic::Site site) {
    NativeFullscreenResolverDiagnostic::unavailable(site);
    unavailable();
}

std::optional<Rect> usable(const Rect& rect) {
    const bool finite = std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
    if (!finite || !(rect.width > 0) || !(rect.height > 0)) return std::nullopt;
    return rect;
}

std::optional<Rect> usableBounds(const nlohmann::json& row) {
    const auto bounds = platform::WindowInfo::bounds(row);
    if (!bounds) return std::nullopt;
    return usable(Rect{bounds->x, bounds->y, bounds->width, bounds->height});
}

bool rowOf(const nlohmann::json& row, uint32_t window, int32_t pid) {
    return platform::WindowInfo::number(row) == window && platform::WindowInfo::ownerPid(row) == pid &&
           platform::WindowInfo::layer(row) == 0;
}

bool boundedRows(const std::optional<nlohmann::json>& rows) {
    return rows && rows->is_array() && rows->size() <= NativeFullscreenCaptureSource::kMaximumRows &&
           std::all_of(rows->begin(), rows->end(), [](const nlohmann::json& row) { return row.is_object(); });
}

void limitMessaging(const platform::AXUIElement& element) {
    platform::Accessibility::setMessagingTimeout(element, NativeFullscreenCaptureSource::kMessagingTimeoutSeconds);
}

bool frontmostIs(int32_t pid) {
    const auto front = platform::FrontmostApplication::current();
    return front && front->pid == pid;
}

bool loginWindowInFront() {
    const auto front = platform::FrontmostApplication::current();
    return front && front->bundleIdentifier == platform::FrontmostApplication::kLoginWindow;
}

bool intersects(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::optional<Rect> displayBounds(uint32_t display) {
    const auto bounds = platform::DisplayServices::bounds(display);
    if (!bounds) return std::nullopt;
    return Rect{bounds->x, bounds->y, bounds->width, bounds->height};
}

std::optional<Rect> usableDisplayBounds(uint32_t display) {
    const auto bounds = displayBounds(display);
    return bounds ? usable(*bounds) : std::nullopt;
}

Snapshot snapshotOf(const RawSpaceObservation& observation) {
    Membership membership = observation.validated();
    std::erase_if(membership, [](const auto& entry) { return entry.second.empty(); });
    return Snapshot{observation.spaces, std::move(membership)};
}

Snapshot observedSnapshot() {
    const NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    return snapshotOf(adapter.rawObservation({}));
}

}  // namespace vantoro::FullscreenReadValues
