#include "native/SpacesRuntime/fullscreen/NativeBeforeAdaptRoute.h"

#include <algorithm>

#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"

namespace vantoro {
namespace {

template <typename Value>
bool keyedByOnline(const std::map<uint32_t, Value>& map, const std::set<uint32_t>& online) {
    return map.size() == online.size() &&
           std::all_of(online.begin(), online.end(), [&](uint32_t display) { return map.count(display) == 1; });
}

bool admits(const NativeFullscreenSource& source, uint32_t display, const NativeMirrorRouteReadback& readback) {
    const NativeMirrorRouteObservation& route = readback.first;
    if (display == 0 || readback.physical != display || readback.captured != display || readback.virtualDisplay != 0)
        return false;
    if (!(readback.first == readback.second) || route.online != std::set<uint32_t>{display}) return false;
    if (!keyedByOnline(route.mirrors, route.online) || !keyedByOnline(route.current, route.online)) return false;
    const bool mirrorsNothing =
        std::all_of(route.mirrors.begin(), route.mirrors.end(), [](const auto& entry) { return entry.second == 0; });
    const auto sourceSpaces = std::count_if(route.spaces.begin(), route.spaces.end(), [&](const Space& space) {
        return space.id == source.space && space.display == display && !space.ordinary;
    });
    const auto sameId =
        std::count_if(route.spaces.begin(), route.spaces.end(), [&](const Space& space) { return space.id == source.space; });
    return mirrorsNothing && route.current.at(display) == source.space && sourceSpaces == 1 && sameId == 1;
}

}  // namespace

void NativeBeforeAdaptRoute::admit(const NativeFullscreenSource& source, uint32_t display,
                                   const std::function<NativeMirrorRouteReadback()>& read) {
    if (!admits(source, display, read())) throw NativeFullscreenSourceFailure(NativeFullscreenSourceFailure::Case::changed);
}

}  // namespace vantoro
