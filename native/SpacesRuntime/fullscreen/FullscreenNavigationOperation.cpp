#include "native/SpacesRuntime/fullscreen/FullscreenNavigationOperation.h"

#include <algorithm>

#include "native/SpacesRuntime/fullscreen/FullscreenReadValues.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro {

Snapshot FullscreenNavigationOperation::snapshot(const RawSpaceObservation& observation, const NativeFullscreenSource& source,
                                                 uint32_t display) {
    if (!observation.twoCompletePasses) throw JournalError(JournalError::Case::invalidProof);
    Snapshot snapshot = FullscreenReadValues::snapshotOf(observation);
    const auto shown = std::count_if(snapshot.spaces.begin(), snapshot.spaces.end(), [&](const Space& space) {
        return space.id == source.space && space.display == display && !space.ordinary;
    });
    NativeSpaceFailure::require(shown == 1, NativeSpaceFailure::Case::identityChanged);
    const auto member = snapshot.membership.find(source.window);
    NativeSpaceFailure::require(member != snapshot.membership.end() && member->second == std::set<uint64_t>{source.space},
                                NativeSpaceFailure::Case::identityChanged);
    return snapshot;
}

}  // namespace vantoro
