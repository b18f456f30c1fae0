#include "native/SpacesRuntime/adapter/RawBoundWindowReadback.h"

#include <algorithm>
#include <cmath>

#include "native/SpacesRuntime/model/NativeSpaceFailure.h"

namespace vantoro::RawBoundWindowReadback {

bool include(uint32_t id, const Rect& frame, const std::set<uint32_t>& retainingIDs) {
    if (frame.width > 160 && frame.height > 120) return true;
    return retainingIDs.count(id) != 0;
}

void admit(const Window& window, const Rect& frame, const std::set<Window>& retaining) {
    const auto retained = std::find_if(retaining.begin(), retaining.end(),
                                       [&](const Window& candidate) { return candidate.id == window.id; });
    if (retained == retaining.end()) return;
    const bool sameOwner = retained->pid == window.pid && retained->processEpoch == window.processEpoch;
    const bool finite = std::isfinite(frame.x) && std::isfinite(frame.y) && std::isfinite(frame.width) &&
                        std::isfinite(frame.height) && frame.width > 0 && frame.height > 0;
    if (!sameOwner || !finite) throw NativeSpaceFailure(NativeSpaceFailure::Case::identityChanged);
}

}  // namespace vantoro::RawBoundWindowReadback
