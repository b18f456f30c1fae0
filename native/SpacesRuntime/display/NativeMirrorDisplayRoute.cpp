#include "native/SpacesRuntime/display/NativeMirrorDisplayRoute.h"

#include <algorithm>
#include <set>

#include "native/SpacesRuntime/model/NativeSpaceFailure.h"

namespace vantoro::NativeMirrorDisplayRoute {
namespace {

void require(bool condition) {
    if (!condition) throw NativeSpaceFailure(NativeSpaceFailure::Case::unsupported);
}

template <typename Value>
std::set<uint32_t> keys(const std::map<uint32_t, Value>& map) {
    std::set<uint32_t> out;
    for (const auto& [key, value] : map) out.insert(key);
    return out;
}

// Physical mirrors the virtual display and nothing else mirrors it; the
// virtual display mirrors nothing.
void requireMirrorPair(const NativeMirrorRouteObservation& route, uint32_t physical, uint32_t virtualDisplay) {
    require(route.mirrors.at(physical) == virtualDisplay && route.mirrors.at(virtualDisplay) == 0);
    for (const auto& [display, mirrored] : route.mirrors) require(display == physical || mirrored != virtualDisplay);
}

void requireSpacesOnline(const NativeMirrorRouteObservation& route) {
    require(!route.spaces.empty() && route.spaces.size() <= 128);
    std::set<uint64_t> ids;
    for (const auto& space : route.spaces) require(ids.insert(space.id).second && route.online.count(space.display) != 0);
}

// The one display of the pair that holds the pair's Spaces.
uint32_t pairDisplay(const NativeMirrorRouteObservation& route, uint32_t physical, uint32_t virtualDisplay) {
    std::set<uint32_t> displays;
    bool ordinary = false;
    for (const auto& space : route.spaces) {
        if (space.display != physical && space.display != virtualDisplay) continue;
        displays.insert(space.display);
        ordinary = ordinary || space.ordinary;
    }
    require(displays.size() == 1 && ordinary);
    const uint32_t display = *displays.begin();
    const uint64_t current = route.current.at(display);
    require(current != 0 && std::any_of(route.spaces.begin(), route.spaces.end(), [&](const Space& space) {
                return space.id == current && space.display == display;
            }));
    return display;
}

}  // namespace

uint32_t resolve(uint32_t physical, uint32_t virtualDisplay, uint32_t captured, const NativeMirrorRouteObservation& first,
                 const NativeMirrorRouteObservation& second, std::optional<uint32_t> retaining) {
    require(first == second);
    require(physical != 0 && virtualDisplay != 0 && physical != virtualDisplay && captured == virtualDisplay);
    require(first.online.count(physical) != 0 && first.online.count(virtualDisplay) != 0);
    require(keys(first.mirrors) == first.online && keys(first.current) == first.online);
    requireMirrorPair(first, physical, virtualDisplay);
    requireSpacesOnline(first);
    const uint32_t display = pairDisplay(first, physical, virtualDisplay);
    require(!retaining || *retaining == display);
    return display;
}

}  // namespace vantoro::NativeMirrorDisplayRoute
