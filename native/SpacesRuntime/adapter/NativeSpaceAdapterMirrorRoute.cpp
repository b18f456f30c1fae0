#include <set>

#include "native/SpacesRuntime/adapter/AdapterReadValues.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "platform/mac/DisplayServices.h"

namespace vantoro {
namespace {

using AdapterReadValues::kMaximumDisplays;

[[noreturn]] void unsupported() { throw NativeSpaceFailure(NativeSpaceFailure::Case::unsupported); }

// The online displays in the window server's order, read into a list of
// exactly the size first reported: a display that comes or goes between the
// two calls refuses the reading instead of leaving a partial list.
std::vector<uint32_t> onlineDisplays() {
    const auto count = platform::DisplayServices::onlineDisplayList(0);
    if (count.error != platform::DisplayError::success || count.count < 1 || count.count > kMaximumDisplays) unsupported();
    const auto list = platform::DisplayServices::onlineDisplayList(count.count);
    if (list.error != platform::DisplayError::success || list.count != count.count || list.ids.size() != count.count) {
        unsupported();
    }
    std::set<uint32_t> seen;
    for (uint32_t display : list.ids) {
        if (display == 0 || !seen.insert(display).second) unsupported();
    }
    return list.ids;
}

}  // namespace

NativeMirrorRouteObservation NativeSpaceAdapter::mirrorRouteObservation() const {
    NativeMirrorRouteObservation observation;
    observation.spaces = rawSpaces();
    const auto displays = onlineDisplays();
    observation.online.insert(displays.begin(), displays.end());
    for (uint32_t display : displays) observation.mirrors[display] = platform::DisplayServices::mirrorsDisplay(display);
    for (uint32_t display : displays) observation.current[display] = currentSpace(display);
    return observation;
}

NativeMirrorRouteReadback NativeSpaceAdapter::mirrorRouteReadback(uint32_t physical, uint32_t virtualDisplay, uint32_t captured) const {
    NativeMirrorRouteReadback readback{physical, virtualDisplay, captured, {}, {}};
    readback.first = mirrorRouteObservation();
    readback.second = mirrorRouteObservation();
    return readback;
}

}  // namespace vantoro
