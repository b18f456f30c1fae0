#include "native/SpacesRuntime/fullscreen/FullscreenCleanupRules.h"

#include <algorithm>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/fullscreen/FullscreenReadValues.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/FrontmostApplication.h"

namespace vantoro::FullscreenCleanupRules {
namespace {

using namespace FullscreenReadValues;

const Space* firstSpace(const NativeMirrorRouteObservation& route, uint64_t id) {
    const auto found = std::find_if(route.spaces.begin(), route.spaces.end(), [&](const Space& space) { return space.id == id; });
    return found == route.spaces.end() ? nullptr : &*found;
}

uint64_t currentOf(const NativeMirrorRouteObservation& route, uint32_t display) {
    const auto current = route.current.find(display);
    return current == route.current.end() ? 0 : current->second;
}

}  // namespace

NativeMirrorRouteReadback readback(uint32_t physical, uint32_t virtualDisplay) {
    const NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    return adapter.mirrorRouteReadback(physical, virtualDisplay, virtualDisplay);
}

std::set<uint32_t> admitted(uint32_t physical, uint32_t virtualDisplay) {
    if (virtualDisplay == 0) return {physical};
    return {physical, virtualDisplay};
}

void requireSplit(const NativeMirrorRouteObservation& route, const std::set<uint32_t>& admitted) {
    const bool mirrorsNothing =
        std::all_of(route.mirrors.begin(), route.mirrors.end(), [](const auto& entry) { return entry.second == 0; });
    if (route.online != admitted || !mirrorsNothing) changed();
}

void requireFront(const NativeMirrorRouteObservation& route, const NativeFullscreenCleanupNavigation& navigation,
                  const std::set<uint32_t>& admitted) {
    if (loginWindowInFront()) changed();
    const Space* space = firstSpace(route, navigation.space);
    if (!space || admitted.count(space->display) == 0 || currentOf(route, space->display) != navigation.space) changed();
    if (!frontmostIs(navigation.pid) || VTNativeSpaceBridge::processEpoch(navigation.pid) != navigation.epoch) changed();
}

void requireOrdinaryFront() {
    const auto front = platform::FrontmostApplication::current();
    if (!front || !front->pid || *front->pid < 1 || VTNativeSpaceBridge::processEpoch(*front->pid) == 0) changed();
    if (front->bundleIdentifier == platform::FrontmostApplication::kLoginWindow) changed();
}

uint32_t requirePendingSpace(const NativeMirrorRouteObservation& route, const NativeFullscreenCleanupNavigation& navigation,
                             const std::set<uint32_t>& admitted) {
    const Space* space = firstSpace(route, navigation.space);
    if (!space || space->ordinary || admitted.count(space->display) == 0) changed();
    const uint32_t display = space->display;
    const uint64_t current = currentOf(route, display);
    const bool listed = std::any_of(route.spaces.begin(), route.spaces.end(), [&](const Space& candidate) {
        return candidate.id == current && candidate.display == display;
    });
    if (current == 0 || !listed) changed();
    return display;
}

uint32_t requirePending(const NativeMirrorRouteObservation& route, const NativeFullscreenSource& source,
                        const NativeFullscreenCleanupNavigation& navigation, const std::set<uint32_t>& admitted) {
    requireOrdinaryFront();
    const bool namesSource = navigation.returnsOriginalSource && navigation.space == source.space &&
                             navigation.pid == source.window.pid && navigation.epoch == source.window.processEpoch;
    if (!namesSource) changed();
    return requirePendingSpace(route, navigation, admitted);
}

}  // namespace vantoro::FullscreenCleanupRules
