#include "native/SpacesRuntime/adapter/NativeWindowDispatchProof.h"

#include "native/SpacesRuntime/model/DesktopSelectionIdentity.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"

namespace vantoro {

void NativeWindowDispatchProof::validate(const NativeWindowDispatchObservation& observation) const {
    const auto stage = [&](int64_t number) { throw NativeSpaceFailure::windowIdentity(number, window.id, window.pid); };
    if (!observation.owner || *observation.owner != window) stage(9);
    if (!observation.membership || *observation.membership != std::vector<uint64_t>{source}) stage(10);
    if (!DesktopSelectionIdentity::sameDescriptors(spaces, observation.spaces)) stage(11);
    if (observation.current != current) stage(12);
    if (observation.bounds != bounds || observation.mode != mode) stage(13);
    if (!frame.finite() || observation.frame != frame) stage(14);
}

}  // namespace vantoro
