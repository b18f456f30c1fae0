#include <algorithm>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/display/NativeMirrorDisplayRoute.h"
#include "native/SpacesRuntime/fullscreen/FullscreenCleanupRules.h"
#include "native/SpacesRuntime/fullscreen/FullscreenReadValues.h"
#include "native/SpacesRuntime/fullscreen/NativeDisplayOnlyCleanupIdentity.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/mac/WindowInfo.h"
#include "platform/mac/WindowServer.h"

namespace vantoro {
namespace {

using namespace FullscreenReadValues;
using Identity = NativeDisplayOnlyCleanupIdentity;
using Navigation = NativeFullscreenCleanupNavigation;

bool sameSourceProcess(const NativeFullscreenSource& source) {
    return VTNativeSpaceBridge::processEpoch(source.window.pid) == source.window.processEpoch;
}

// The layer-0 windows of the on-screen list, each with its owner's start time.
std::vector<Identity::VisibleWindow> visibleWindows() {
    const auto rows = platform::WindowServer::copyWindowInfo(platform::WindowServer::kListOnScreenOnly, 0);
    if (!boundedRows(rows)) unavailable();
    std::vector<Identity::VisibleWindow> visible;
    for (const auto& row : *rows) {
        if (row.empty() || platform::WindowInfo::layer(row) != 0) continue;
        const auto bounds = platform::WindowInfo::bounds(row);
        const auto number = platform::WindowInfo::number(row);
        const auto pid = platform::WindowInfo::ownerPid(row);
        if (!bounds || !number || *number == 0 || !pid || *pid < 1) unavailable();
        const uint64_t birth = VTNativeSpaceBridge::processEpoch(*pid);
        if (birth == 0) changed();
        visible.push_back({Window{*number, *pid, birth}, Rect{bounds->x, bounds->y, bounds->width, bounds->height}});
    }
    return visible;
}

}  // namespace

Navigation NativeFullscreenCaptureSource::captureCleanupNavigation(const NativeFullscreenSource& source, uint32_t physical,
                                                                   uint32_t virtualDisplay) {
    const auto route = FullscreenCleanupRules::readback(physical, virtualDisplay);
    const uint32_t display =
        NativeMirrorDisplayRoute::resolve(physical, virtualDisplay, virtualDisplay, route.first, route.second, std::nullopt);
    const auto current = route.first.current.find(display);
    if (current == route.first.current.end() || current->second == 0) changed();
    const uint64_t space = current->second;

    const auto front = platform::FrontmostApplication::current();
    if (!front || front->bundleIdentifier == platform::FrontmostApplication::kLoginWindow) changed();
    const int32_t pid = front->pid.value_or(0);
    const uint64_t epoch = VTNativeSpaceBridge::processEpoch(pid);
    if (pid < 1 || epoch == 0) changed();
    if (!frontmostIs(pid)) changed();
    return Navigation{space, pid, epoch, space == source.space && pid == source.window.pid};
}

void NativeFullscreenCaptureSource::checkDisplayOnlyNavigation(const NativeFullscreenSource&, const Navigation& navigation,
                                                               uint32_t physical, uint32_t virtualDisplay) {
    if (navigation.returnsOriginalSource) changed();
    const auto route = FullscreenCleanupRules::readback(physical, virtualDisplay);
    if (!(route.first == route.second)) changed();
    FullscreenCleanupRules::requireFront(route.first, navigation, FullscreenCleanupRules::admitted(physical, virtualDisplay));
}

void NativeFullscreenCaptureSource::requireUnoccupiedCleanupSurface(const NativeFullscreenSource& source,
                                                                    const Navigation& navigation, uint32_t physical,
                                                                    uint32_t virtualDisplay) {
    checkDisplayOnlyNavigation(source, navigation, physical, virtualDisplay);
    const NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    const auto first = adapter.rawObservation({});
    const auto standing = std::count_if(first.spaces.begin(), first.spaces.end(), [&](const Space& space) {
        return space.id == navigation.space && space.display == physical;
    });
    if (standing != 1) changed();
    const auto visible = visibleWindows();
    const auto surface = displayBounds(virtualDisplay);
    if (!surface || !(surface->width > 0) || !(surface->height > 0)) changed();
    Identity::requireUnoccupiedSurface(first, physical, virtualDisplay, *surface, visible);
    if (!(adapter.rawObservation({}) == first)) changed();
    for (const auto& window : visible) {
        if (VTNativeSpaceBridge::processEpoch(window.window.pid) != window.window.processEpoch) changed();
    }
    checkDisplayOnlyNavigation(source, navigation, physical, virtualDisplay);
}

Navigation NativeFullscreenCaptureSource::normalizedSourceLossNavigation(const NativeFullscreenSource& source, uint32_t physical,
                                                                         uint32_t virtualDisplay) {
    const auto routeBefore = FullscreenCleanupRules::readback(physical, virtualDisplay);
    if (!(routeBefore.first == routeBefore.second) || !sameSourceProcess(source)) changed();
    const Navigation navigation = captureCleanupNavigation(source, physical, virtualDisplay);
    const Snapshot before = observedSnapshot();
    const Snapshot after = observedSnapshot();
    Identity::admitNormalizedSourceLoss(source, navigation, before, after);
    const auto routeAfter = FullscreenCleanupRules::readback(physical, virtualDisplay);
    if (!(routeAfter.first == routeBefore.first) || !(routeAfter.second == routeBefore.second)) changed();
    if (!(captureCleanupNavigation(source, physical, virtualDisplay) == navigation) || !sameSourceProcess(source)) changed();
    return navigation;
}

Rect NativeFullscreenCaptureSource::displayOnlyCleanupFrame(const NativeFullscreenSource& source, const Navigation& navigation) {
    const Snapshot before = observedSnapshot();
    const FrameBox frame = numericSourceFrame(source, before, FrameStability::stable, SpaceSharing::ownProcess);
    const Snapshot after = observedSnapshot();
    if (source.space == navigation.space) {
        Identity::admitSameSpaceForeground(source, navigation, before, after);
    } else {
        Identity::admit(source, navigation, before, after);
    }
    return frame.rect();
}

NativeFullscreenObservation NativeFullscreenCaptureSource::vanishedSourceDisplayObservation(const NativeFullscreenSource& source,
                                                                                            const Navigation& navigation,
                                                                                            uint32_t display) {
    const Snapshot before = observedSnapshot();
    const Snapshot after = observedSnapshot();
    Identity::admitVanishedSourceSpace(source, navigation, before, after);
    const auto bounds = usableDisplayBounds(display);
    if (!bounds) unavailable();
    return NativeFullscreenObservation{source, Rect{}, *bounds, false, false};
}

}  // namespace vantoro
